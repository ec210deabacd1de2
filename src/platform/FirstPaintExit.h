#pragma once

#include <QObject>
#include <functional>

class QWidget;

/// The start-up benchmark's hook: installed on the application, it waits for
/// the first paint of the window `window()` names, then prints
/// "first-paint cpu-ms=<process CPU time>" on standard output, once that paint
/// has reached the screen, and ends the event loop. The program installs it
/// when VELMORA_BENCH_EXIT_AFTER_PAINT=1; the benchmark's reference program
/// always does.
class FirstPaintExit : public QObject {
public:
    explicit FirstPaintExit(std::function<QWidget *()> window, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<QWidget *()> m_window;
    bool m_seen = false;
};
