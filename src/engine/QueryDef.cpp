/*
 * Parses the small SQL dialect of temporary query definitions into a Parsed record and checks its
 * names against the schema. tokenize() splits the text into words and single-character symbols and
 * rejects anything else. The Parser then walks that token list once with a position index and
 * throws a syntax error at the first token that does not fit. The QueryDef constructor replaces
 * the table and every field with the schema's spelling and sizes one parameter slot per WHERE
 * field. setParameter fills these slots, and OpenRecordset refuses to run until all of them are
 * set.
 */
#include "engine/QueryDef.h"

#include "engine/CursorSql.h"
#include "engine/Error.h"

namespace engine {

namespace {

struct Token {
    // End is appended once after the last token, so the parser can always look at current()
    // without running past the list.
    enum Kind { Word, Star, Comma, Equals, Param, End } kind = End;
    QString text;
};

[[noreturn]] void syntaxError(const QString &sql)
{
    throw Error(ErrSyntax, QStringLiteral("Syntax error in query '%1'.").arg(sql));
}

QList<Token> tokenize(const QString &sql)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_') {
            const qsizetype start = i;
            while (i < n) {
                const QChar d = sql.at(i);
                if (!((d >= u'a' && d <= u'z') || (d >= u'A' && d <= u'Z') || (d >= u'0' && d <= u'9') || d == u'_'))
                    break;
                ++i;
            }
            tokens.append(Token{Token::Word, sql.mid(start, i - start)});
        } else {
            Token::Kind kind;
            // Every other accepted character is a token on its own; for example, a = ? gives Word,
            // Equals, Param.
            if (c == u'*')
                kind = Token::Star;
            else if (c == u',')
                kind = Token::Comma;
            else if (c == u'=')
                kind = Token::Equals;
            else if (c == u'?')
                kind = Token::Param;
            else
                syntaxError(sql); // literals, operators and the rest: values go in as parameters
            tokens.append(Token{kind, {}});
            ++i;
        }
    }
    tokens.append(Token{Token::End, {}});
    return tokens;
}

// A name that is one of these words, in any letter case, is refused by name(), so no table or
// field can be called from or order.
const QStringList &keywords()
{
    static const QStringList words{QStringLiteral("select"), QStringLiteral("distinct"), QStringLiteral("from"),
                                   QStringLiteral("where"),  QStringLiteral("and"),      QStringLiteral("order"),
                                   QStringLiteral("by")};
    return words;
}

class Parser {
public:
    Parser(const QString &sql) : m_sql(sql), m_tokens(tokenize(sql)) {}

    QueryDef::Parsed parse()
    {
        QueryDef::Parsed p;
        keyword("select");
        // DISTINCT takes exactly one field; without it, the select list must be a single *.
        if (isKeyword("distinct")) {
            ++m_pos;
            p.distinct = true;
            p.selectFields.append(name());
        } else {
            expect(Token::Star);
        }
        keyword("from");
        p.table = name();
        // WHERE is only looked for without DISTINCT; after a distinct list the word where stays
        // unread, and the final End check rejects it.
        if (!p.distinct && isKeyword("where")) {
            ++m_pos;
            // Each condition is field = ?, and conditions chain only with AND; each ? becomes the
            // next parameter in order.
            for (;;) {
                p.whereFields.append(name());
                expect(Token::Equals);
                expect(Token::Param);
                if (!isKeyword("and"))
                    break;
                ++m_pos;
            }
        }
        if (isKeyword("order")) {
            ++m_pos;
            keyword("by");
            p.orderFields.append(name());
            // A distinct list orders by one field only: a comma after it is left for the End check
            // to reject.
            while (!p.distinct && current().kind == Token::Comma) {
                ++m_pos;
                p.orderFields.append(name());
            }
        }
        // The whole text must be used up; any trailing token is a syntax error.
        expect(Token::End);
        return p;
    }

private:
    const Token &current() const { return m_tokens.at(m_pos); }

    bool isKeyword(const char *word) const
    {
        return current().kind == Token::Word && current().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    void keyword(const char *word)
    {
        if (!isKeyword(word))
            syntaxError(m_sql);
        ++m_pos;
    }

    void expect(Token::Kind kind)
    {
        if (current().kind != kind)
            syntaxError(m_sql);
        // End is never stepped over, so m_pos always stays within the token list.
        if (kind != Token::End)
            ++m_pos;
    }

    QString name()
    {
        // Reads a table or field name and steps past it; a keyword is never taken as a name.
        if (current().kind != Token::Word || keywords().contains(current().text, Qt::CaseInsensitive))
            syntaxError(m_sql);
        return m_tokens.at(m_pos++).text;
    }

    QString m_sql;
    QList<Token> m_tokens;
    qsizetype m_pos = 0;
};

// Replaces each name by the schema's spelling; 3265 for a name the table lacks.
void checkFields(QStringList &names, const QStringList &columns, const QString &table)
{
    for (QString &n : names) {
        // cursorsql::columnIndex decides how names match, and the match is replaced by the
        // column's own spelling, so later comparisons and any SQL built from it use the schema's
        // form.
        const int i = cursorsql::columnIndex(columns, n);
        if (i < 0)
            throw Error(ErrItemNotFound, QStringLiteral("The table '%1' has no field '%2'.").arg(table, n));
        n = columns.at(i);
    }
}

} // namespace

QueryDef::QueryDef(Database &db, const QString &sql) : m_db(db), m_sql(sql)
{
    m_parsed = Parser(sql).parse();
    // The table is made canonical before its columns are fetched, and each of the three field
    // lists is then checked against those columns.
    m_parsed.table = cursorsql::canonicalTable(db, m_parsed.table);
    const QStringList columns = db.columns(m_parsed.table);
    checkFields(m_parsed.selectFields, columns, m_parsed.table);
    checkFields(m_parsed.whereFields, columns, m_parsed.table);
    checkFields(m_parsed.orderFields, columns, m_parsed.table);
    // This runs after checkFields, so both names are already in the schema's spelling, and two
    // spellings of one column compare equal here.
    if (m_parsed.distinct && !m_parsed.orderFields.isEmpty() && m_parsed.orderFields.first() != m_parsed.selectFields.first())
        syntaxError(sql); // a distinct list is ordered by its own field only
    // One slot per WHERE field, all unset: WHERE a = ? AND b = ? gives two slots, which
    // setParameter numbers 1 and 2.
    m_params.resize(m_parsed.whereFields.size());
    m_paramSet.fill(false, m_parsed.whereFields.size());
}

void QueryDef::setParameter(int index, const QVariant &value)
{
    // index is 1-based, so with two slots only 1 and 2 are accepted; setting a slot again
    // overwrites its earlier value.
    if (index < 1 || index > m_params.size())
        throw Error(ErrItemNotFound, QStringLiteral("The query has no parameter %1.").arg(index));
    m_params[index - 1] = value;
    m_paramSet[index - 1] = true;
}

} // namespace engine
