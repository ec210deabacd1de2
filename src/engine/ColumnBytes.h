#pragma once

#include "engine/Statement.h"

#include <QByteArrayView>
#include <sqlite3.h>

namespace engine {

/// The UTF-8 bytes of text column `column` of the row `statement` stands
/// on, as stored, without making a string of them: for readers that compare
/// or hash many rows. Valid until the next step or reset; empty for NULL.
inline QByteArrayView columnBytes(const Statement &statement, int column)
{
    sqlite3_stmt *handle = statement.handle();
    if (!handle)
        return statement.bytes(column);
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(handle, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(handle, column)) : QByteArrayView();
}

} // namespace engine
