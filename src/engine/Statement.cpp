#include "engine/Statement.h"

#include "engine/Storage.h"

namespace engine {

Statement::PrepareObserver Statement::prepareObserver = nullptr;

Statement::Statement(std::unique_ptr<StorageStatement> statement) : m_statement(std::move(statement))
{
}

Statement::~Statement() = default;
Statement::Statement(Statement &&other) noexcept = default;
Statement &Statement::operator=(Statement &&other) noexcept = default;

Statement &Statement::bind(int index, const QVariant &value)
{
    m_statement->bind(index, value);
    return *this;
}

bool Statement::step()
{
    return m_statement->step();
}

void Statement::run()
{
    while (step()) {
    }
}

void Statement::reset()
{
    m_statement->reset();
}

void Statement::clearBindings()
{
    m_statement->clearBindings();
}

int Statement::columnCount() const
{
    return m_statement->columnCount();
}

QString Statement::columnName(int column) const
{
    return m_statement->columnName(column);
}

QVariant Statement::value(int column) const
{
    return m_statement->value(column);
}

qint64 Statement::int64(int column) const
{
    return m_statement->int64(column);
}

QString Statement::text(int column) const
{
    return m_statement->text(column);
}

bool Statement::isNull(int column) const
{
    return m_statement->isNull(column);
}

QByteArrayView Statement::bytes(int column) const
{
    return m_statement->bytes(column);
}

} // namespace engine
