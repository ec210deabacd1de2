/*
 * Builds the SQL for each query on the table of the current language and opens it through a single
 * query definition held in m_mqdQuery, which each new query replaces. The code-ordered,
 * city-ordered and state-ordered cursors go to the data control, while the distinct states and one
 * state's rows are kept apart. A progress receiver, when set, hears rows read during every open
 * and then -1 once.
 */
#include "zipcode/RecordStore.h"

#include "platform/ProgramState.h"
#include "engine/Error.h"

#include <algorithm>

QString RecordStore::tableFor(const QString &language)
{
    return language == QLatin1String("E") ? QStringLiteral("ZipCodeE") : QStringLiteral("ZipCode");
}

QString RecordStore::queryText(Query query, const QString &language)
{
    const QString table = tableFor(language);
    switch (query) {
    case Query::CodeOrder:
        return QStringLiteral("SELECT * FROM %1 order by ZipCode").arg(table);
    case Query::DistinctStates:
        return QStringLiteral("SELECT DISTINCT State FROM %1 order by State").arg(table);
    case Query::CityOrder:
        return QStringLiteral("SELECT * FROM %1 order by City, State").arg(table);
    case Query::StateOrder:
        return QStringLiteral("SELECT * FROM %1 order by State, City").arg(table);
    case Query::StateRows:
        return QStringLiteral("SELECT * FROM %1 Where State = ? order by City").arg(table);
    }
    // Reached only for a value outside the enum; an empty query text results.
    return {};
}

QString RecordStore::trimBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Only U+0020 is stripped, so "  Bangkok \t" keeps its tab, and a text of only blanks becomes
    // empty.
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

bool RecordStore::isPostalCode(const QString &code)
{
    if (code.size() != 5)
        return false;
    return std::all_of(code.begin(), code.end(), [](QChar c) {
        // Each character is checked on its own, so a mix such as "1๐234" also passes.
        return (c >= u'0' && c <= u'9') || (c.unicode() >= 0x0E50 && c.unicode() <= 0x0E59);
    });
}

RecordStore::RecordStore(engine::DataControl &data1) : m_data1(data1) {}

std::unique_ptr<engine::Recordset> RecordStore::openQuery(Query query, const QString &parameter)
{
    if (!goDatabase || !goDatabase->isOpen())
        throw engine::Error(engine::ErrInternal, QStringLiteral("No database is open."));
    auto definition = std::make_unique<engine::QueryDef>(*goDatabase, queryText(query, gcLanguage));
    // The StateRows text has exactly one "?", bound here; other queries ignore `parameter`.
    if (query == Query::StateRows)
        definition->setParameter(1, parameter);
    m_mqdQuery = std::move(definition);
    if (!m_progress)
        return m_mqdQuery->OpenRecordset();
    m_mqdQuery->setProgress(m_progress);
    // The destructor runs whether OpenRecordset returns or throws, so the receiver always gets -1.
    struct Done {
        const std::function<void(qint64)> &progress;
        ~Done() { progress(-1); }
    } done{m_progress};
    return m_mqdQuery->OpenRecordset();
}

void RecordStore::loadCursor(Query query, bool keepOnFailure)
{
    try {
        m_data1.setRecordset(openQuery(query));
    } catch (const engine::Error &) {
        // The old cursor may be on the other language's table: show none
        // rather than that. Another order of the same table keeps it.
        if (!keepOnFailure)
            m_data1.setRecordset(nullptr);
        throw;
    }
}

void RecordStore::LoadOrderByZipCode(bool keepOnFailure)
{
    // Dropped first so that a failed load leaves no states from the other language's table.
    if (!keepOnFailure)
        m_mrsStates.reset();
    loadCursor(Query::CodeOrder, keepOnFailure);
    // Not reached when loadCursor throws, so the states are then left as they were.
    reloadStates();
}

void RecordStore::reloadStates()
{
    m_mrsStates = openQuery(Query::DistinctStates);
}

void RecordStore::LoadOrderByCity()
{
    loadCursor(Query::CityOrder, true);
}

void RecordStore::LoadOrderByState()
{
    loadCursor(Query::StateOrder, true);
}

std::unique_ptr<engine::Recordset> RecordStore::openStateRows(const QString &state)
{
    // Trimmed before binding: " Chiang Mai " matches a stored "Chiang Mai".
    return openQuery(Query::StateRows, trimBlanks(state));
}

void RecordStore::release()
{
    // The states go before the definition that opened them.
    m_mrsStates.reset();
    m_mqdQuery.reset();
}
