#pragma once

// The program run as a user runs its commands: no display to be had (the
// commands need none), a home of the test's own.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

struct ProgramRun {
    int status = -1; ///< -1 when it did not end normally in time
    QByteArray out;
    QString err;
};

inline ProgramRun runProgram(const QStringList &arguments, const QByteArray &input, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(VELMORA_PROGRAM), arguments);
    program.write(input);
    program.closeWriteChannel();
    ProgramRun r;
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = program.exitCode();
    r.out = program.readAllStandardOutput();
    r.err = QString::fromUtf8(program.readAllStandardError());
    return r;
}

} // namespace testsupport
