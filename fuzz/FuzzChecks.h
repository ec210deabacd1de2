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

/// The key of the fuzzed files: a raw key, which the storage takes as it is, so
/// that opening a file costs no key derivation (the program's own files keep
/// their password and its 64,000 rounds).
QString fuzzKey();

/// Writes `input` as a database file into `folder`, opens it with fuzzKey(),
/// reads every row of every table and compacts it into a second file.
/// Any input must end in a result or an engine Error; opening and compacting
/// never change the source file; a compaction that succeeds gives a copy that
/// opens, passes the integrity check and holds the rows it reported, among
/// them every row the storage itself can read from the input, as it was; a
/// compaction never gives up while the storage can read a row; a failed one
/// leaves no copy behind. Returns what went wrong, or an empty string.
QString checkDatabase(const QByteArray &input, const QString &folder);

/// A small healthy database in the shipped format under fuzzKey(), made in
/// `folder` and returned as bytes: the seed the database fuzzer mutates.
QByteArray seedDatabase(const QString &folder);

} // namespace fuzzing
