// A start of the program that meets a damaged file and is killed (SIGKILL)
// just before the given step of the repair (6: once the repaired copy is in
// place, before anything is said). Arguments: the settings folder, the
// database, the step. The messages go to the scripted platform.
#include "engine/DefaultPassword.h"
#include "platform/DatabaseFile.h"
#include "platform/ProgramState.h"
#include "support/ScriptedPlatform.h"

#include <QApplication>
#include <QSettings>

#include <csignal>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString settings = QString::fromLocal8Bit(argv[1]);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    testsupport::ScriptedPlatform platform;
    gcDatabasePath = QString::fromLocal8Bit(argv[2]);
    gcPassword = QString::fromUtf8(engine::kDefaultPasswordUtf8);
    const int killAt = QByteArray(argv[3]).toInt();
    setRepairStepHook([killAt](int step) {
        if (step == killAt)
            std::raise(SIGKILL);
    });
    return OpenDatabaseFile() ? 0 : 1;
}
