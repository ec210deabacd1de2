#pragma once

#include <QList>
#include <QString>

namespace engine {

/// Find criteria: terms "field = 'value'" joined by " and ". The values are
/// always bound as parameters; field names are checked against the table.
class Criteria {
public:
    struct Term {
        QString field;
        QString value;
    };

    Criteria() = default;
    /// Adds the term field = value.
    Criteria &eq(const QString &field, const QString &value);

    /// Parses the text form: field = 'value' [and field = 'value' ...]. Inside a
    /// value a single quote is written twice (''); everything else in it,
    /// blanks and line breaks included, is kept. Field names are ASCII letters,
    /// digits and "_" (not starting with a digit). Keywords and field names are
    /// case-insensitive; blanks around them are free, and "and" is followed by
    /// at least one. Throws Error 3075 on any other text, and on nothing else.
    static Criteria parse(const QString &text);
    /// The text form, with quotes inside values doubled (parse(toString()) == *this).
    QString toString() const;

    const QList<Term> &terms() const { return m_terms; }
    /// Same terms in the same order: field names ignoring case, values exactly.
    bool operator==(const Criteria &other) const;

private:
    QList<Term> m_terms;
};

} // namespace engine
