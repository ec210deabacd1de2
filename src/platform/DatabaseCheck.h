#pragma once

#include <QObject>
#include <QString>

#include <memory>

/// The check of the database file that its open left for later (a large file
/// that changed since a check last found it sound: reading it through takes
/// seconds). It reads the file on a connection and a thread of its own while
/// the window is up and answering; the program holds back every write until
/// it has finished.
class DatabaseCheck : public QObject {
    Q_OBJECT

public:
    enum class Verdict {
        Sound,   ///< no damage; `stamp` vouches for the file as it was read (empty when it changed meanwhile)
        Damaged, ///< the file must be repaired
        Failed,  ///< the check could not run to its end (the file busy, unreadable): nothing is known
    };

    explicit DatabaseCheck(QObject *parent = nullptr);
    /// A check still running is stopped (within 50 ms) and waited for.
    ~DatabaseCheck() override;

    /// Starts the check of the file at `path`, opened with `password`.
    void start(const QString &path, const QString &password);
    bool running() const { return m_run != nullptr; }

signals:
    /// On the thread that started the check. `errorNumber` and `description`:
    /// the engine's, for Failed.
    void finished(DatabaseCheck::Verdict verdict, const QString &stamp, int errorNumber, const QString &description);

private:
    struct Run;
    void stop();
    std::shared_ptr<Run> m_run;
};
