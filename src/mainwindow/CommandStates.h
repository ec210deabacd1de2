#pragma once

#include <QString>

/// What one command-state refresh is given: the child's mode word, its cursor
/// position, whether the recurring-entry commands apply, and its editing flags.
struct CommandInput {
    QString mode;            ///< compared exactly, case-sensitive
    bool bof = false;        ///< at the first record, or no record
    bool eof = false;        ///< at the last record, or no record
    bool recur = false;
    bool allowAddNew = false;
    bool allowDelete = false;
    bool edit = false;       ///< a correction is open
    bool addNew = false;     ///< a new record is being entered
    bool allowEdit = false;
};

/// The enabled state of each record command.
struct CommandStates {
    bool first = false;
    bool previous = false;
    bool next = false;
    bool last = false;
    bool addNew = false;
    bool save = false;
    bool restore = false;
    bool correct = false;
    bool del = false;
    bool saveRecurring = false;
    bool useRecurring = false;

    bool operator==(const CommandStates &) const = default;
};

/// The record commands' enabled states for `input`: navigation follows the
/// position alone; New, Save, Restore, Correct and Delete follow the flags,
/// overridden by the first mode word of the table that equals `input.mode`.
CommandStates commandStates(const CommandInput &input);
