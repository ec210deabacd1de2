/*
 * Works out the enabled record commands from one CommandInput. The flags give a base state for
 * New, Save, Restore, Correct and Delete. The first table row whose mode word matches exactly then
 * sets each of these off, on, or to that base. Navigation and the recurring commands ignore the
 * mode.
 */
#include "mainwindow/CommandStates.h"

#include <array>

namespace {

// A cell of the mode-word table: off, on, or the value the flags give.
enum class Cell { Off, On, Flag };

struct ModeRow {
    const char *mode;
    Cell addNew, save, restore, correct, del;
};

constexpr Cell F = Cell::Flag;
constexpr Cell T = Cell::On;
constexpr Cell O = Cell::Off;

constexpr std::array<ModeRow, 8> kModes{{
    {"ALLNR", T, O, O, O, O},
    {"ALL", O, O, O, O, O},
    {"SAVE", O, F, F, F, O},
    {"SAVEED", O, F, F, T, O},
    {"SAVENE", O, T, O, O, O},
    {"SAVENR", O, F, O, T, O},
    {"LOCK", O, F, F, O, O},
    {"Delete", O, O, F, O, T},
}};

// With mode SAVEED and edit set, save keeps its true base and correct is forced on.
bool apply(Cell cell, bool flag)
{
    return cell == Cell::Flag ? flag : cell == Cell::On;
}

} // namespace

CommandStates commandStates(const CommandInput &in)
{
    // bof and eof together mean no record, which turns off Delete and Correct before any mode
    // applies.
    const bool empty = in.bof && in.eof;

    CommandStates s;
    s.addNew = in.allowAddNew;
    s.del = in.allowDelete && !empty;
    s.save = in.edit || in.addNew;
    s.restore = s.save;
    s.correct = in.allowEdit && !empty;

    for (const ModeRow &row : kModes) {
        if (in.mode == QLatin1String(row.mode)) {
            s.addNew = apply(row.addNew, s.addNew);
            s.save = apply(row.save, s.save);
            s.restore = apply(row.restore, s.restore);
            s.correct = apply(row.correct, s.correct);
            s.del = apply(row.del, s.del);
            break;
        }
    }

    s.first = s.previous = !in.bof;
    s.next = s.last = !in.eof;
    s.saveRecurring = s.useRecurring = in.recur;
    return s;
}
