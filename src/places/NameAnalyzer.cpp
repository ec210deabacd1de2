/*
 * Wraps an ICU Thai word break iterator and an ICU Thai collator, both created once in the
 * constructor. When either cannot be created, its pointer is left null and the matching method
 * falls back: word starts come from letter and digit runs, and sort keys become case-folded UTF-8.
 * Both methods pass the name to ICU as an alias of its own buffer.
 */
#include "places/NameAnalyzer.h"

#include <QString>
#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/unistr.h>

namespace places {

namespace {

icu::UnicodeString unicode(QStringView text)
{
    // A read-only alias of the text: no copy.
    return icu::UnicodeString(false, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

} // namespace

struct NameAnalyzer::Icu {
    std::unique_ptr<icu::BreakIterator> words;
    std::unique_ptr<icu::Collator> collator;
};

NameAnalyzer::NameAnalyzer() : d(std::make_unique<Icu>())
{
    UErrorCode status = U_ZERO_ERROR;
    d->words.reset(icu::BreakIterator::createWordInstance(icu::Locale("th"), status));
    if (U_FAILURE(status))
        d->words.reset();
    status = U_ZERO_ERROR;
    d->collator.reset(icu::Collator::createInstance(icu::Locale("th"), status));
    if (U_FAILURE(status))
        d->collator.reset();
}

NameAnalyzer::~NameAnalyzer() = default;

std::vector<int> NameAnalyzer::wordStarts(QStringView name)
{
    std::vector<int> starts;
    auto isWordChar = [&name](int i) { return name[i].isLetterOrNumber(); };
    if (!d->words) {
        // Example: "Pathum Wan" gives 0 and 7, the first letters after non-letter, non-digit
        // characters.
        for (int i = 0; i < int(name.size()); ++i)
            if (isWordChar(i) && (i == 0 || !isWordChar(i - 1)))
                starts.push_back(i);
        return starts;
    }
    const icu::UnicodeString text = unicode(name);
    d->words->setText(text);
    for (int32_t b = d->words->first(); b != icu::BreakIterator::DONE; b = d->words->next()) {
        // ICU also reports boundaries before blanks and punctuation and one at the end; only those
        // at a letter or digit are kept.
        if (b < int32_t(name.size()) && isWordChar(b))
            starts.push_back(int(b));
    }
    return starts;
}

QByteArray NameAnalyzer::sortKey(QStringView name)
{
    if (!d->collator)
        return name.toString().toCaseFolded().toUtf8();
    const icu::UnicodeString text = unicode(name);
    QByteArray key(64, Qt::Uninitialized);
    // getSortKey returns the length it needs, counting a final zero byte; when that is over 64,
    // the buffer is enlarged and the key is made again.
    int32_t n = d->collator->getSortKey(text, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (n > key.size()) {
        key.resize(n);
        n = d->collator->getSortKey(text, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    }
    key.resize(qMax(0, n - 1)); // without the final zero byte
    return key;
}

} // namespace places
