#pragma once

#include "platform/Platform.h"

/// The platform services on Qt: QMessageBox, QFontDialog, a detached
/// QProcess with no shell in between, the help viewer, the application's
/// beep and its override cursor, QFileDialog.
class QtPlatform final : public Platform {
public:
    int msgBox(const QString &prompt, int style, const QString &title) override;
    bool chooseFont(QFont &font, QWidget *parent) override;
    bool startDetached(const QString &program, const QStringList &arguments, QString *error) override;
    void showHelp(const QString &file, QWidget *owner) override;
    void Beep() override;
    void setBusyPointer(bool busy) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &suggested,
                         const QString &filter) override;
};
