/*
 * Exceptions become message boxes at two levels. runGuarded wraps one action and shows its failure
 * at once. GuardedApplication::notify catches whatever escapes an event and defers its box to a
 * zero-delay timer. Both build the text with failureMessage, which gives engine errors the words
 * set by setFailureWords and gives other exceptions their what() text.
 */
#include "platform/FailureGuard.h"

#include "engine/Error.h"
#include "platform/Platform.h"
#include "platform/StorageNotice.h"

#include <QTimer>

namespace {

std::function<QString(const QString &)> &failureWords()
{
    // A function-local static, so it exists before any setter runs; it stays an empty
    // std::function until setFailureWords is called.
    static std::function<QString(const QString &)> word;
    return word;
}

} // namespace

void setFailureWords(std::function<QString(const QString &key)> word)
{
    failureWords() = std::move(word);
}

QString failureMessage(const std::exception &error)
{
    // The dynamic_cast picks engine errors out of any std::exception; everything else falls to
    // what(), read as UTF-8.
    if (const auto *engineError = dynamic_cast<const engine::Error *>(&error))
        return failureText(*engineError, failureWords());
    return QString::fromUtf8(error.what());
}

void showFailure(const std::exception &error)
{
    platform().msgBox(failureMessage(error), MsgStyle::OkOnly);
}

bool runGuarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        // The pointer is reset first, so the box is not shown under a busy pointer left by the
        // failed action.
        platform().setBusyPointer(false);
        showFailure(error);
    }
    return false;
}

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        // Counted even when sayLater drops the message because one is already pending.
        ++m_caught;
        sayLater(failureMessage(error));
    } catch (...) {
        ++m_caught;
        sayLater(QStringLiteral("Unexpected failure."));
    }
    return false;
}

void GuardedApplication::sayLater(const QString &text)
{
    // A message box shown from inside a paint or a model's read would paint
    // and read again, and fail again: the event is left first.
    if (m_pending)
        return;
    // Cleared only after msgBox returns, so failures met while the box is up are counted but not
    // shown.
    m_pending = true;
    QTimer::singleShot(0, this, [this, text] {
        platform().setBusyPointer(false);
        platform().msgBox(text, MsgStyle::OkOnly);
        m_pending = false;
    });
}
