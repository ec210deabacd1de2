#pragma once
// What each fuzz target does with one input, shared by the fuzz programs and
// by the regression test that replays the inputs kept in tests/data/fuzz/.

#include <QByteArray>
#include <QString>

namespace fuzzing {

/// Parses `input` (UTF-8) as find criteria. Whatever the text, parse either
/// succeeds or throws Error 3075; a parsed criteria must come back unchanged
/// from its own text form. Returns a description of what went wrong, or an
/// empty string.
QString checkCriteria(const QByteArray &input);

/// Writes `input` as a database file into `folder`, opens it with the default
/// password, reads every row of every table and compacts it into a second file.
/// Any input must end in a result or an engine Error; opening and compacting
/// never change the source file; a compaction that succeeds gives a copy that
/// opens, passes the integrity check and holds the rows it reported; a failed
/// one leaves no copy behind. Returns what went wrong, or an empty string.
QString checkDatabase(const QByteArray &input, const QString &folder);

/// A small healthy database in the shipped format, made in `folder` and
/// returned as bytes: the seed the database fuzzer mutates.
QByteArray seedDatabase(const QString &folder);

} // namespace fuzzing
