#include "app/CommandLine.h"
#include "app/Globals.h"
#include "app/Platform.h"
#include "app/StartUp.h"
#include "mainwindow/frmMain.h"
#include "zipcode/FrmZipCode.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <ctime>
#include <exception>

namespace {

// The start-up benchmark's hook (scripts/bench.sh): with
// VELMORA_BENCH_EXIT_AFTER_PAINT=1 in the environment, the program prints
// "first-paint cpu-ms=<process CPU time>" once the main window has painted
// for the first time (the postal-code window is loaded before it shows) and
// quits. Nothing else changes.
class FirstPaintExit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->window() == goMainForm) {
            m_seen = true;
            // After this paint, once the frame has reached the screen.
            QTimer::singleShot(0, qApp, [] {
                timespec cpu{};
                clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
                std::printf("first-paint cpu-ms=%.1f\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char *argv[])
{
    // Read before the application object: --help, --version and a bad
    // argument end here, with no display needed and no window shown.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine commandLine(arguments);
    if (commandLine.action() != CommandLine::Action::Run)
        return commandLine.finish();

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    // The desktop entry velmora.desktop names this program (its icon, its
    // window class Velmora).
    QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
    commandLine.apply();
    if (qEnvironmentVariableIntValue("VELMORA_BENCH_EXIT_AFTER_PAINT") == 1)
        app.installEventFilter(new FirstPaintExit(&app));

    frmMain::setChildFactory([] { return new FrmZipCode; });
    try {
        if (!Main())
            return 1;
    } catch (const std::exception &error) {
        // The load of the main window failed: nothing is saved.
        platform().MsgBox(QString::fromStdString(error.what()), MsgStyle::Critical);
        return 1;
    }

    const int status = app.exec();
    delete goMainForm;
    goMainForm = nullptr;
    goDatabase.reset();
    return status;
}
