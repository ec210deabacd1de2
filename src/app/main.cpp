#include "app/CommandLine.h"
#include "app/Main.h"
#include "app/PlaceCommand.h"
#include "app/ProcessGuard.h"
#include "app/RuntimeFolder.h"
#include "engine/Wipe.h"
#include "listwindow/AddressListWindow.h"
#include "mainwindow/frmMain.h"
#include "places/PlaceIndex.h"
#include "platform/DatabaseFile.h"
#include "platform/FailureGuard.h"
#include "platform/FirstPaintExit.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"
#include "zipcode/FrmZipCode.h"

#include <QApplication>
#include <exception>

int main(int argc, char *argv[])
{
    // Before anything holds a secret: no core file, no other process reading
    // this one's memory.
    processguard::keepMemoryPrivate();
    // Read before the application object: --help, --version and a bad
    // argument end here, with no display needed and no window shown.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // A password in a server's address is taken out of the command line that
    // every account may read, as soon as it is copied.
    processguard::hidePasswordsInArguments(argc, argv);
    // "velmora find ..." and "velmora check ...": on the program's database, without a display.
    if (PlaceCommand::isCommand(arguments)) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
        QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
        return PlaceCommand::run(arguments);
    }
    const CommandLine commandLine(arguments);
    for (QString &argument : arguments)
        engine::wipe(argument);
    if (commandLine.action() != CommandLine::Action::Run)
        return commandLine.finish();

    // A start outside a desktop session: the run-time folder the toolkit asks for.
    provideRuntimeFolder();
    // A failure that still reaches the event loop is said, never the end of the program.
    GuardedApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    // The desktop entry velmora.desktop names this program (its icon, its
    // window class Velmora).
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    commandLine.apply();
    if (qEnvironmentVariableIntValue("VELMORA_BENCH_EXIT_AFTER_PAINT") == 1)
        app.installEventFilter(new FirstPaintExit([] { return static_cast<QWidget *>(goMainForm); }, &app));

    frmMain::setChildFactory([] { return new FrmZipCode; });
    // File > Check a list of addresses: a window of the frame's, in its
    // language and font, reading the places through a connection of its own.
    frmMain::setListWindowFactory([](QWidget *frame) -> QWidget * {
        AddressListWindow::Services services;
        services.word = [](const QString &key) { return goMainForm ? goMainForm->GetWord(key) : QStringLiteral(" "); };
        services.font = [] { return goMainForm ? goMainForm->mvFont : QFont(); };
        services.openDatabase = places::PlaceIndex::openerFor(*goDatabase, gcPassword);
        services.showHelp = [](QWidget *owner) {
            if (goMainForm)
                platform().showHelp(goMainForm->mcHelpFile, owner);
        };
        auto *window = new AddressListWindow(std::move(services), frame);
        QObject::connect(goMainForm, &frmMain::labelsChanged, window, &AddressListWindow::retranslate);
        return window;
    });
    try {
        if (!Main())
            return 1;
    } catch (const std::exception &error) {
        // The load of the main window failed: nothing is saved.
        platform().msgBox(failureMessage(error), MsgStyle::Critical);
        return 1;
    }

    const int status = app.exec();
    delete goMainForm;
    goMainForm = nullptr;
    goDatabase.reset();
    return status;
}
