#pragma once

#include "platform/Platform.h"

#include <QFont>
#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

namespace testsupport {

/// A Platform double: answers message boxes and the font dialog from queues and
/// records everything that was shown or started. Installs itself on construction
/// and restores the Qt services on destruction.
class ScriptedPlatform : public Platform {
public:
    struct Shown {
        QString prompt;
        int style;
        QString title;
    };

    ScriptedPlatform();
    ~ScriptedPlatform() override;

    // Scripting.
    QQueue<int> answers;            ///< next msgBox answers; when empty, Yes for questions, Ok otherwise
    QQueue<QFont> fontChoices;      ///< next font dialog OK choices; when empty the dialog is cancelled
    QQueue<QString> fileChoices;    ///< next file dialog choices; when empty the dialog is cancelled
    bool startSucceeds = true;      ///< whether startDetached succeeds
    QString startError = QStringLiteral("No such file or directory");

    // Records.
    QList<Shown> messages;
    QList<QFont> fontDialogStarts;  ///< the font each dialog opened with
    QList<QPair<QString, QStringList>> started;
    QStringList helpShown;
    int beeps = 0;
    QList<bool> pointer;            ///< every setBusyPointer call, in order
    QStringList fileDialogs;        ///< the caption of each file dialog, in order

    int msgBox(const QString &prompt, int style, const QString &title) override;
    bool chooseFont(QFont &font, QWidget *parent) override;
    bool startDetached(const QString &program, const QStringList &arguments, QString *error) override;
    void showHelp(const QString &file, QWidget *owner) override;
    void Beep() override;
    void setBusyPointer(bool busy) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                         const QString &filter) override;

    /// The prompts shown so far, in order.
    QStringList prompts() const;
};

/// Points QSettings at a fresh temporary folder for the life of the object.
class TempSettings {
public:
    TempSettings();
    ~TempSettings();
    QString folder() const;

private:
    struct Impl;
    Impl *d;
};

} // namespace testsupport
