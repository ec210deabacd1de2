/*
 * Gives Statement its null test hook and its defaulted move and destruction. It also has run(),
 * which steps a statement to its end.
 */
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

// Any rows are discarded. A failing step throws, which ends the loop.
void Statement::run()
{
    while (step()) {
    }
}

} // namespace engine
