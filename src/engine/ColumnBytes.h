#pragma once

#include "engine/Statement.h"

#include <QByteArrayView>

namespace engine {

/// The UTF-8 bytes of text column `column` of the row `statement` stands
/// on, as stored, without making a string of them: for readers that compare
/// or hash many rows. Valid until the next step or reset; empty for NULL.
inline QByteArrayView columnBytes(const Statement &statement, int column)
{
    return statement.bytes(column);
}

} // namespace engine
