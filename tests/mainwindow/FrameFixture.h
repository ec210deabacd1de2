#pragma once

#include "platform/ProgramState.h"
#include "engine/Database.h"
#include "mainwindow/FakeChild.h"
#include "mainwindow/frmMain.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

/// The labels a frame test needs, with texts that tell the languages apart.
inline QList<LabelRow> frameLabels()
{
    QList<LabelRow> rows;
    for (const char *key : {"MF000", "MF100", "MF200", "MF999", "MR000", "MR100", "MR200", "MR300", "MR400", "MR500", "MR600",
                            "MR700", "MR800", "MR900", "MR950", "MH000", "MH100", "MH300", "HZ008", "T2900", "ER17"}) {
        const QString id = QString::fromLatin1(key);
        rows.append({id, QStringLiteral("en-") + id, QStringLiteral("th-") + id, {}});
    }
    return rows;
}

/// A program folder in a temporary directory with DATA/Velmora.mdb open as
/// goDatabase, settings in a temporary folder, the scripted platform, and a
/// frame made on demand. Undoes the program-wide state on destruction.
struct FrameFixture {
    TempSettings settings;
    ScriptedPlatform platform;
    QTemporaryDir dir;
    QString dbPath;
    std::unique_ptr<frmMain> frame;
    QList<QPointer<FakeChild>> children; ///< every child the factory made

    explicit FrameFixture(const QString &language = QStringLiteral("E"), const QList<LabelRow> &labels = frameLabels(),
                          const QString &fontFace = QStringLiteral("Loma"), double fontSize = 10)
    {
        resetProgramState();
        setProgramFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("DATA"));
        dbPath = makeDatabase(dir.path() + QStringLiteral("/DATA/Velmora.mdb"), {}, {}, language, labels, fontFace,
                              fontSize);
        goDatabase = engine::Database::open(dbPath, password());
        gcDatabasePath = dbPath;
        frmMain::setChildFactory({});
    }

    ~FrameFixture()
    {
        frame.reset();
        frmMain::setChildFactory({});
        frmMain::setListWindowFactory({});
        resetProgramState();
    }

    /// Makes the frame's child factory hand out FakeChild windows.
    void useFakeChildren()
    {
        frmMain::setChildFactory([this] {
            auto *child = new FakeChild;
            children.append(child);
            return child;
        });
    }

    /// Creates and shows the frame, as Main does.
    frmMain &show()
    {
        frame = std::make_unique<frmMain>();
        goMainForm = frame.get();
        giToolbarCount = 0;
        frame->show();
        return *frame;
    }
};

} // namespace testsupport
