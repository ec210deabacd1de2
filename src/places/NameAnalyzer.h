#pragma once

#include <QByteArray>
#include <QStringView>
#include <memory>
#include <vector>

namespace places {

/// What ICU knows about a name: where its words start (Thai words found by
/// ICU's dictionary, as Thai is written without blanks) and its place in
/// Thai dictionary order. Not for use by two threads at once.
class NameAnalyzer {
public:
    NameAnalyzer();
    ~NameAnalyzer();
    NameAnalyzer(const NameAnalyzer &) = delete;
    NameAnalyzer &operator=(const NameAnalyzer &) = delete;

    /// Indexes of `name` where a word starts; the first is 0 when the name
    /// starts with a letter or digit.
    std::vector<int> wordStarts(QStringView name);
    /// Bytes that compare (as QByteArray does) in Thai dictionary order;
    /// Latin names among themselves alphabetically, before Thai ones.
    QByteArray sortKey(QStringView name);

private:
    struct Icu;
    std::unique_ptr<Icu> d;
};

} // namespace places
