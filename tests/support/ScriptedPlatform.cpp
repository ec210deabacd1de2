/*
 * Implements the Platform test double declared in the header: constructing it installs it through
 * setPlatform, and destroying it installs nullptr. Each override first records its call in a
 * public list or counter, then answers from the matching queue, falling back to a fixed default
 * when that queue is empty. TempSettings points the user-scope QSettings paths at a temporary
 * folder until it is destroyed.
 */
#include "support/ScriptedPlatform.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace testsupport {

ScriptedPlatform::ScriptedPlatform()
{
    setPlatform(this);
}

ScriptedPlatform::~ScriptedPlatform()
{
    setPlatform(nullptr);
}

int ScriptedPlatform::msgBox(const QString &prompt, int style, const QString &title)
{
    messages.append({prompt, style, title});
    if (!answers.isEmpty())
        return answers.dequeue();
    // Only the low four bits of style are compared with YesNo, so flags set in higher bits don't
    // change the default.
    return (style & 0x0F) == MsgStyle::YesNo ? MsgAnswer::Yes : MsgAnswer::Ok;
}

bool ScriptedPlatform::chooseFont(QFont &font, QWidget *)
{
    fontDialogStarts.append(font);
    // An empty queue cancels the dialog and leaves font untouched.
    if (fontChoices.isEmpty())
        return false;
    font = fontChoices.dequeue();
    return true;
}

bool ScriptedPlatform::startDetached(const QString &program, const QStringList &arguments, QString *error)
{
    started.append({program, arguments});
    // startError is written only when the start fails and the caller passed an error pointer.
    if (!startSucceeds && error)
        *error = startError;
    return startSucceeds;
}

void ScriptedPlatform::showHelp(const QString &file, QWidget *)
{
    helpShown.append(file);
}

void ScriptedPlatform::Beep()
{
    ++beeps;
}

void ScriptedPlatform::setBusyPointer(bool busy)
{
    pointer.append(busy);
}

QString ScriptedPlatform::openFileName(QWidget *, const QString &caption, const QString &)
{
    fileDialogs.append(caption);
    return fileChoices.isEmpty() ? QString() : fileChoices.dequeue();
}

// Both file dialogs share fileChoices and fileDialogs, so queued answers are used in call order
// whichever kind is opened.
QString ScriptedPlatform::saveFileName(QWidget *, const QString &caption, const QString &, const QString &)
{
    fileDialogs.append(caption);
    return fileChoices.isEmpty() ? QString() : fileChoices.dequeue();
}

QStringList ScriptedPlatform::prompts() const
{
    QStringList result;
    for (const Shown &shown : messages)
        result.append(shown.prompt);
    return result;
}

struct TempSettings::Impl {
    QTemporaryDir dir;
};

TempSettings::TempSettings() : d(new Impl)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, d->dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, d->dir.path());
}

TempSettings::~TempSettings()
{
    // Qt's own default for the user scope.
    const QString standard = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, standard);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, standard);
    delete d;
}

QString TempSettings::folder() const
{
    return d->dir.path();
}

} // namespace testsupport
