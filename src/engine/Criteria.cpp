#include "engine/Criteria.h"

#include "engine/Error.h"

namespace engine {

namespace {

[[noreturn]] void syntaxError(const QString &text)
{
    throw Error(ErrSyntax, QStringLiteral("Syntax error in criteria expression '%1'.").arg(text));
}

bool isIdentStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isIdentPart(QChar c)
{
    return isIdentStart(c) || (c >= u'0' && c <= u'9');
}

// A small hand-written scanner: every read is bounds-checked, so any input
// (it is fuzzed) ends in a result or Error 3075.
class Scanner {
public:
    explicit Scanner(const QString &text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text.at(m_pos); }

    // Returns true when at least one blank was skipped.
    bool skipBlanks()
    {
        const qsizetype start = m_pos;
        while (!atEnd() && peek().isSpace())
            ++m_pos;
        return m_pos > start;
    }

    QString identifier()
    {
        if (atEnd() || !isIdentStart(peek()))
            syntaxError(m_text);
        const qsizetype start = m_pos;
        while (!atEnd() && isIdentPart(peek()))
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }

    void expect(QChar c)
    {
        if (peek() != c || atEnd())
            syntaxError(m_text);
        ++m_pos;
    }

    QString quoted()
    {
        expect(u'\'');
        QString value;
        for (;;) {
            if (atEnd())
                syntaxError(m_text); // unterminated value
            const QChar c = m_text.at(m_pos++);
            if (c != u'\'') {
                value.append(c);
                continue;
            }
            if (peek() == u'\'' && !atEnd()) {
                value.append(u'\'');
                ++m_pos;
                continue;
            }
            return value;
        }
    }

    // The keyword "and" followed by at least one blank.
    bool andKeyword()
    {
        if (m_pos + 3 > m_text.size())
            return false;
        if (QStringView(m_text).mid(m_pos, 3).compare(u"and", Qt::CaseInsensitive) != 0)
            return false;
        if (m_pos + 3 == m_text.size() || !m_text.at(m_pos + 3).isSpace())
            return false;
        m_pos += 3;
        return true;
    }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

} // namespace

Criteria &Criteria::eq(const QString &field, const QString &value)
{
    m_terms.append({field, value});
    return *this;
}

Criteria Criteria::parse(const QString &text)
{
    Criteria result;
    Scanner in(text);
    in.skipBlanks();
    for (;;) {
        const QString field = in.identifier();
        in.skipBlanks();
        in.expect(u'=');
        in.skipBlanks();
        const QString value = in.quoted();
        result.m_terms.append({field, value});
        in.skipBlanks();
        if (in.atEnd())
            return result;
        if (!in.andKeyword())
            syntaxError(text);
        in.skipBlanks();
    }
}

QString Criteria::toString() const
{
    QStringList parts;
    parts.reserve(m_terms.size());
    for (const Term &t : m_terms) {
        QString value = t.value;
        value.replace(u'\'', QStringLiteral("''"));
        parts.append(t.field + QStringLiteral(" = '") + value + u'\'');
    }
    return parts.join(QStringLiteral(" and "));
}

bool Criteria::operator==(const Criteria &other) const
{
    if (m_terms.size() != other.m_terms.size())
        return false;
    for (qsizetype i = 0; i < m_terms.size(); ++i) {
        const Term &a = m_terms.at(i);
        const Term &b = other.m_terms.at(i);
        if (a.field.compare(b.field, Qt::CaseInsensitive) != 0 || a.value != b.value)
            return false;
    }
    return true;
}

} // namespace engine
