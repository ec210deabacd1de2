#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include "engine/Storage.h"

#include <memory>

namespace engine {

/// One prepared SQL statement. Values are always bound, never spliced into
/// the text. Finalized on destruction; a Statement never outlives the work
/// that made it, so no read lock stays held on the file between events.
class Statement {
public:
    /// A statement its storage prepared (see Database::prepare).
    explicit Statement(std::unique_ptr<StorageStatement> statement);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    /// Binds a value to the 1-based parameter `index`. A null QVariant binds NULL;
    /// QString binds text, integers bind integers, double binds real, QByteArray binds a blob.
    Statement &bind(int index, const QVariant &value)
    {
        m_statement->bind(index, value);
        return *this;
    }
    /// Runs one step. True when a row is ready, false when done. Throws Error
    /// (3218 busy, 3026 disk full, 3049 damaged, 3043 i/o, 3000 other).
    bool step() { return m_statement->step(); }
    /// Steps until done (for statements that return no rows).
    void run();
    /// Resets the statement so it can run again; bindings are kept.
    void reset() { m_statement->reset(); }
    void clearBindings() { m_statement->clearBindings(); }

    int columnCount() const { return m_statement->columnCount(); }
    QString columnName(int column) const { return m_statement->columnName(column); }
    /// NULL reads as a null QVariant; text as QString; integer as qint64; real as double; blob as QByteArray.
    QVariant value(int column) const { return m_statement->value(column); }
    qint64 int64(int column) const { return m_statement->int64(column); }
    QString text(int column) const { return m_statement->text(column); }
    bool isNull(int column) const { return m_statement->isNull(column); }
    /// The UTF-8 bytes of text column `column` as stored, valid until the
    /// next step or reset; empty for NULL.
    QByteArrayView bytes(int column) const { return m_statement->bytes(column); }

    /// The storage's own statement.
    StorageStatement *storageStatement() const { return m_statement.get(); }

    /// Resets a statement kept prepared between calls when the scope ends, so
    /// it holds nothing on the file once the call is over.
    class ResetOnExit {
    public:
        explicit ResetOnExit(Statement &statement) : m_statement(statement) {}
        ~ResetOnExit() { m_statement.reset(); }
        ResetOnExit(const ResetOnExit &) = delete;
        ResetOnExit &operator=(const ResetOnExit &) = delete;

    private:
        Statement &m_statement;
    };

    /// Called with the text of every statement the engine prepares (here, in
    /// Database::execute and in the open checks); null unless a test installs
    /// one, to prove that values are bound and never spliced into the text.
    using PrepareObserver = void (*)(const QString &sql);
    static PrepareObserver prepareObserver;

private:
    std::unique_ptr<StorageStatement> m_statement;
};

} // namespace engine
