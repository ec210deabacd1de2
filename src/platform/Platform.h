#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

/// Message-box styles, as numbers the windows pass: buttons plus icon.
namespace MsgStyle {
constexpr int OkOnly = 0;
constexpr int YesNo = 4;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
/// The second button (No of Yes and No) is the default: Enter answers No.
constexpr int DefaultButton2 = 256;
} // namespace MsgStyle

/// Message-box answers.
namespace MsgAnswer {
constexpr int Ok = 1;
constexpr int Yes = 6;
constexpr int No = 7;
} // namespace MsgAnswer

/// Every service of the desktop that a window uses to talk to the user or the
/// system: message boxes, the font dialog, help, starting a program, the beep and
/// the screen's pointer. The real implementation uses Qt; tests install a
/// scripted double that answers from a queue and records what was shown.
class Platform {
public:
    virtual ~Platform() = default;

    /// Shows a message box; `style` is a sum of MsgStyle values. An empty title
    /// means the program's own title. Returns a MsgAnswer.
    virtual int msgBox(const QString &prompt, int style = MsgStyle::OkOnly, const QString &title = {}) = 0;

    /// Shows the font dialog starting at `font`. On OK returns true and sets `font`
    /// to the choice; on Cancel returns false and leaves it alone.
    virtual bool chooseFont(QFont &font, QWidget *parent) = 0;

    /// Starts `program` with `arguments` detached, no shell in between.
    /// Returns false and sets `error` to the system's description when it cannot start.
    virtual bool startDetached(const QString &program, const QStringList &arguments, QString *error) = 0;

    /// Opens the help file `file` at its contents page in the help viewer owned by `owner`.
    virtual void showHelp(const QString &file, QWidget *owner) = 0;

    virtual void Beep() = 0;

    /// The screen's pointer: true shows the busy pointer, false the default one.
    virtual void setBusyPointer(bool busy) = 0;

    /// The file dialog for opening a file: the file chosen, or empty when the
    /// user cancelled. `filter` as Qt's file dialogs take it.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &filter);
    /// The file dialog for saving, starting at `suggested`: the file chosen
    /// (the dialog asked before it names an existing file), or empty.
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                                 const QString &filter);
};

/// The platform services in use (the Qt ones unless a test installed its own).
Platform &platform();
/// Installs `services` (not owned); nullptr goes back to the Qt services.
void setPlatform(Platform *services);
