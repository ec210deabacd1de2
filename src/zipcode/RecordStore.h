#pragma once

#include "engine/DataControl.h"
#include "engine/QueryDef.h"
#include "engine/Recordset.h"

#include <QString>
#include <functional>
#include <memory>

/// The record store of the postal-code window: the queries on the table of the
/// current language, the record cursor handed to the data control Data1, the
/// distinct states for the tree, and the rows of one state for the list.
///
/// Every query goes through one temporary query definition, mqdQuery, which
/// each new query replaces. The table is chosen afresh for every query from
/// gcLanguage: "ZipCodeE" when it is exactly "E", else "ZipCode".
class RecordStore {
public:
    enum class Query { CodeOrder, DistinctStates, CityOrder, StateOrder, StateRows };

    /// "ZipCodeE" when `language` is exactly "E" (case-sensitive), else "ZipCode".
    static QString tableFor(const QString &language);
    /// The SQL text of `query` on the table of `language`. StateRows has one
    /// parameter, the state, which is always bound and never spliced.
    static QString queryText(Query query, const QString &language);
    /// `text` without leading and trailing blanks (spaces); other characters stay.
    static QString trimBlanks(const QString &text);

    /// True when `code` is five digits, Arabic or Thai (๐ to ๙).
    static bool isPostalCode(const QString &code);

    explicit RecordStore(engine::DataControl &data1);

    /// Opens the cursor in code order into Data1, then the distinct states into
    /// mrsStates. Engine errors (3078 missing table, 3049, ...) go to the caller;
    /// a cursor or state list that could not be opened is left empty (null),
    /// unless `keepOnFailure`: a new order of the same table keeps the cursor
    /// it had.
    void LoadOrderByZipCode(bool keepOnFailure = false);
    /// Reads mrsStates, the distinct states, again.
    void reloadStates();
    /// Opens the cursor in city-then-state order into Data1; mrsStates stays.
    /// On an engine error Data1 keeps the cursor it had and the error goes on.
    void LoadOrderByCity();
    /// Opens the cursor in state-then-city order into Data1; mrsStates stays.
    void LoadOrderByState();
    /// The rows whose State equals `state` without surrounding blanks, in City
    /// order. A state holding a quote is found like any other.
    std::unique_ptr<engine::Recordset> openStateRows(const QString &state);

    /// The distinct states of the current table, in State order; null before the
    /// first LoadOrderByZipCode.
    engine::Recordset *mrsStates() const { return m_mrsStates.get(); }
    /// The query definition created last; null before the first query.
    engine::QueryDef *mqdQuery() const { return m_mqdQuery.get(); }

    /// Releases the states and the query definition (the window unloads).
    void release();

    /// Told the rows read so far while a query opens, and -1 once it has
    /// opened or failed: a table of a million rows takes a while to open, and
    /// the window keeps painting and shows its progress meanwhile.
    void setProgress(std::function<void(qint64 rowsRead)> progress) { m_progress = std::move(progress); }

private:
    std::unique_ptr<engine::Recordset> openQuery(Query query, const QString &parameter = {});
    void loadCursor(Query query, bool keepOnFailure);

    engine::DataControl &m_data1;
    std::unique_ptr<engine::QueryDef> m_mqdQuery;
    std::unique_ptr<engine::Recordset> m_mrsStates;
    std::function<void(qint64)> m_progress;
};
