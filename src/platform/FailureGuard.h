#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

/// How a failure of a command, a slot, a timer or the start is said: an
/// engine error through its storage notice in the interface's language (the
/// label text with the engine's, the server's or the system's words beside
/// it), anything else with its own description. The frame gives the label
/// texts once its label table is open; before that the words are English.
void setFailureWords(std::function<QString(const QString &key)> word);
/// The text shown for `error`.
QString failureMessage(const std::exception &error);
/// Shows `error` in a message box, as every guard does.
void showFailure(const std::exception &error);

/// Runs `action` under the guard: whatever it throws is said (showFailure)
/// and goes no further. True when it ran through, false when it failed.
/// Every handler of a user's action runs through this, so a failure never
/// ends the program and the handler's own state stays as it left it.
bool runGuarded(const std::function<void()> &action);

/// The program's application object: the last guard, for an exception that
/// still reaches the event loop (from a paint, a model read, a slot no
/// handler wrapped). It is said once the event is over, never from inside
/// it, and one such failure at a time: the same failure met again while its
/// message is pending is not repeated.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    /// Failures caught here so far (for tests).
    int caught() const { return m_caught; }

private:
    void sayLater(const QString &text);

    int m_caught = 0;
    bool m_pending = false;
};
