#pragma once

#include "app/Globals.h"
#include "engine/Database.h"
#include "mainwindow/frmMain.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"
#include "zipcode/FrmZipCode.h"

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

/// The labels the postal-code window reads, with texts that tell the languages apart.
inline QList<LabelRow> zipLabels()
{
    QList<LabelRow> rows;
    for (const char *key : {"T2900", "FZ001", "FZ002", "FZ003", "FZ004", "FZ005", "FZ006", "HZ001", "HZ002",
                            "HZ003", "HZ004", "HZ005", "HZ006", "HZ007", "TZ001", "TZ002", "TZ003", "TZ004",
                            "TZ005", "TZ006", "ER02", "ER03", "ER04", "ER05", "ER30"}) {
        const QString id = QString::fromLatin1(key);
        rows.append({id, QStringLiteral("en-") + id, QStringLiteral("th-") + id, {}});
    }
    return rows;
}

/// A program folder with a fixture database open as goDatabase, the real
/// frame, and the postal-code window opened by the frame as it does at start.
struct ZipFixture {
    TempSettings settings;
    ScriptedPlatform platform;
    QTemporaryDir dir;
    QString dbPath;
    std::unique_ptr<frmMain> frame;

    ZipFixture(const QList<ZipRow> &thai, const QList<ZipRow> &english, const QString &language = QStringLiteral("E"),
               const QString &fontFace = QStringLiteral("Loma"), double fontSize = 10)
    {
        SetProgramFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("DATA"));
        dbPath = makeDatabase(dir.path() + QStringLiteral("/DATA/Velmora.mdb"), thai, english, language,
                              zipLabels(), fontFace, fontSize);
        goDatabase = engine::Database::open(dbPath, password());
        gcDatabasePath = dbPath;
        gcLanguage.clear();
        giToolbarCount = 0;
    }

    ~ZipFixture()
    {
        frame.reset();
        goMainForm = nullptr;
        frmMain::setChildFactory({});
        goDatabase.reset();
        giToolbarCount = 0;
        SetProgramFolder({});
    }

    /// Shows the frame, which opens the postal-code window; returns that window.
    FrmZipCode *open()
    {
        frmMain::setChildFactory([] { return new FrmZipCode; });
        frame = std::make_unique<frmMain>();
        goMainForm = frame.get();
        frame->show();
        return window();
    }

    /// The postal-code window, while it is open.
    FrmZipCode *window() const
    {
        const QList<QMdiSubWindow *> subs = frame->mdiArea()->subWindowList();
        return subs.isEmpty() ? nullptr : qobject_cast<FrmZipCode *>(subs.first()->widget());
    }

    /// A record command of the frame (toolbar button "tbr" + key, or Record-menu item).
    QAction *action(const QString &name) const { return frame->findChild<QAction *>(name); }

    /// The enabled state of the navigation and editing buttons, in toolbar order.
    QList<bool> buttons() const
    {
        QList<bool> states;
        for (const char *key : {"First", "Previous", "Next", "Last", "New", "Restore", "Save", "Correct", "Delete"})
            states << action(QStringLiteral("tbr") + QString::fromLatin1(key))->isEnabled();
        return states;
    }
};

} // namespace testsupport
