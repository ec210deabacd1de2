/*
 * Implements the platform services with Qt. msgBox turns the numeric style into a QMessageBox icon
 * and buttons, and maps the button pressed back to a MsgAnswer. startDetached checks that the
 * program can be found before it starts a detached QProcess with every stream on the null device.
 * setBusyPointer keeps at most one override cursor. The file dialogs, the font dialog, help and
 * the beep pass straight to Qt or the help viewer.
 */
#include "platform/QtPlatform.h"

#include "platform/HelpViewer.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {

// The low four bits choose the buttons and bits 0x70 the icon: style 4+32+256 = 292 gives buttons
// 4 (YesNo), icon 32 (Question), and the default-button bit set.
constexpr int kButtonMask = 0x0F;
constexpr int kIconMask = 0x70;

QString programTitle()
{
    return QStringLiteral("Velmora");
}

/// The message texts keep the carriage returns the windows put in; the label
/// of a Qt message box only breaks lines on line feeds.
QString displayText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

int QtPlatform::msgBox(const QString &prompt, int style, const QString &title)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(title.isEmpty() ? programTitle() : title);
    box.setText(displayText(prompt));
    box.setTextFormat(Qt::PlainText);
    // The icon is compared as a whole masked value, not bit by bit, because 48 shares bits with 16
    // and 32.
    switch (style & kIconMask) {
    case MsgStyle::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgStyle::Question: box.setIcon(QMessageBox::Question); break;
    case MsgStyle::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgStyle::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if ((style & kButtonMask) == MsgStyle::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Escape answers No whichever button is the default, so closing the box never reads as
        // Yes.
        box.setDefaultButton((style & MsgStyle::DefaultButton2) ? QMessageBox::No : QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    // Any result other than Yes or No, such as an OK-only box that was closed, maps to Ok.
    switch (box.exec()) {
    case QMessageBox::Yes: return MsgAnswer::Yes;
    case QMessageBox::No: return MsgAnswer::No;
    default: return MsgAnswer::Ok;
    }
}

bool QtPlatform::chooseFont(QFont &font, QWidget *parent)
{
    bool ok = false;
    // The caller's font is changed only when the dialog was accepted.
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
}

bool QtPlatform::startDetached(const QString &program, const QStringList &arguments, QString *error)
{
    // QProcess reports a missing program only vaguely; say it the way the
    // system does.
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable()) {
        // A program counts as present when it is on PATH or names an executable file; `error` is
        // optional and is filled only when given.
        if (error)
            *error = QStringLiteral("File not found: %1").arg(program);
        return false;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // The child's input, output and errors all go to the null device, so nothing it reads or
    // writes reaches this process's terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    // Reached when the program exists but cannot start; QProcess's own message is passed on.
    if (error)
        *error = process.errorString();
    return false;
}

void QtPlatform::showHelp(const QString &file, QWidget *owner)
{
    HelpViewer::open(file, owner);
}

void QtPlatform::Beep()
{
    QApplication::beep();
}

// The screen has one pointer, not a stack of them: the default pointer is
// back after one call, however often the busy pointer was asked for.
void QtPlatform::setBusyPointer(bool busy)
{
    if (busy) {
        if (QGuiApplication::overrideCursor())
            QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
        else
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
        // restoreOverrideCursor removes one level at a time, so the loop also clears cursors that
        // other code set, until none is left.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
}

QString QtPlatform::openFileName(QWidget *parent, const QString &caption, const QString &filter)
{
    // An empty start folder leaves the choice to Qt; the result is empty on Cancel.
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString QtPlatform::saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                                 const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}
