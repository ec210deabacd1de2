/*
 * Builds any number of postal-code rows for the start-up tests: row i gets code 10000+i and a
 * state cycling through seven names.
 */
#pragma once
// Postal-code rows for the start-up tests.
#include "support/TestDb.h"

inline QList<testsupport::ZipRow> manyRows(int count)
{
    QList<testsupport::ZipRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QString::number(10000 + i), QStringLiteral("City %1").arg(i), QStringLiteral("State %1").arg(i % 7),
                     QStringLiteral("Post office %1").arg(i), QStringLiteral("Note %1").arg(i)});
    return rows;
}
