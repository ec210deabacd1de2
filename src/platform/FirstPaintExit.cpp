/*
 * An event filter that waits for the first Paint on any widget whose top-level window is the one
 * the callback returns. On a zero-delay timer it then prints the process CPU time and ends the
 * event loop with 0.
 */
#include "platform/FirstPaintExit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

FirstPaintExit::FirstPaintExit(std::function<QWidget *()> window, QObject *parent)
    : QObject(parent), m_window(std::move(window))
{
}

bool FirstPaintExit::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == m_window()) {
        m_seen = true;
        // After this paint, once the window has reached the screen.
        QTimer::singleShot(0, qApp, [] {
            timespec cpu{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
            // Seconds and nanoseconds are joined into milliseconds, e.g. 1 s and 250000000 ns
            // prints 1250.0.
            std::printf("first-paint cpu-ms=%.1f\n", double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    return QObject::eventFilter(watched, event);
}
