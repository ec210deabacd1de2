/*
 * Builds the SQL pieces a cursor needs (quoted names checked against the schema, ORDER BY and
 * equality terms) and encodes order keys as byte strings. Each key is a run of fields: a tag byte,
 * then nothing for NULL, eight raw bytes of a double for a number, or a four-byte length in native
 * byte order and the bytes for text and blobs. Text collation is applied while encoding (trailing
 * blanks dropped, ASCII letters folded), so compareKeys only compares tags, doubles and bytes, and
 * keys from a stepped statement or from a QVariant compare alike.
 */
#include "engine/CursorSql.h"

#include "engine/Database.h"
#include "engine/Error.h"
#include "engine/Storage.h"

#include <cstring>

namespace engine::cursorsql {

namespace {

// compareKeys compares tags before values, so these numbers give the order across types: any NULL
// before any number, numbers before text, text before blobs.
enum Tag : char { TagNull = 0, TagNumber = 1, TagText = 2, TagBlob = 3 };

void appendBytes(std::string &key, Tag tag, const char *data, size_t size)
{
    key.push_back(tag);
    // The length is written in the machine's own byte order and read back by memcpy in readField,
    // so keys are only compared on the machine that built them.
    const quint32 n = quint32(size);
    key.append(reinterpret_cast<const char *>(&n), sizeof n);
    key.append(data, size);
}

} // namespace

void appendNull(std::string &key)
{
    key.push_back(TagNull);
}

void appendBlob(std::string &key, const char *data, size_t size)
{
    appendBytes(key, TagBlob, data, size);
}

void appendText(std::string &key, const char *data, size_t size, Collation collation)
{
    // With RTrim, "ab  " is encoded as "ab" and so compares equal to "ab".
    if (collation == Collation::RTrim) {
        while (size > 0 && data[size - 1] == ' ')
            --size;
    }
    const size_t start = key.size();
    appendBytes(key, TagText, data, size);
    if (collation == Collation::NoCase) {
        // The storage's NOCASE folds ASCII letters only and compares bytes.
        for (size_t i = start + 1 + sizeof(quint32); i < key.size(); ++i) {
            const char c = key[i];
            if (c >= 'A' && c <= 'Z')
                key[i] = char(c + ('a' - 'A'));
        }
    }
}

void appendNumber(std::string &key, double value)
{
    key.push_back(TagNumber);
    // Read back as a double and compared by value, not by bytes, so -1.0 sorts before 0.5 whatever
    // their byte patterns are.
    key.append(reinterpret_cast<const char *>(&value), sizeof value);
}

namespace {

// Reads one field of `key` at `pos`; false when the key is malformed.
bool readField(std::string_view key, size_t &pos, char &tag, std::string_view &bytes, double &number)
{
    if (pos >= key.size())
        return false;
    tag = key[pos++];
    if (tag == TagNull)
        return true;
    if (tag == TagNumber) {
        // Each size check comes before its memcpy or substr, so a truncated key yields false
        // instead of reading past its end.
        if (key.size() - pos < sizeof(double))
            return false;
        std::memcpy(&number, key.data() + pos, sizeof(double));
        pos += sizeof(double);
        return true;
    }
    // Every tag other than NULL and number, an unknown one included, is read as a length and its
    // bytes.
    quint32 n = 0;
    if (key.size() - pos < sizeof n)
        return false;
    std::memcpy(&n, key.data() + pos, sizeof n);
    pos += sizeof n;
    if (key.size() - pos < n)
        return false;
    bytes = key.substr(pos, n);
    pos += n;
    return true;
}

} // namespace

QString quoted(const QString &name)
{
    QString inner = name;
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString canonicalTable(Database &db, const QString &name)
{
    const QString spelled = db.storage().tableName(name, true);
    if (spelled.isEmpty())
        throw Error(ErrTableNotFound, QStringLiteral("Cannot find the table '%1'.").arg(name));
    return spelled;
}

int columnIndex(const QStringList &columns, const QString &name)
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int fieldColumn(const QStringList &columns, const QString &name)
{
    const int c = columnIndex(columns, name);
    if (c < 0)
        throw Error(ErrItemNotFound, QStringLiteral("Item not found in this collection: no field '%1'.").arg(name));
    return c;
}

Collation columnCollation(Database &db, const QString &table, const QString &column)
{
    return db.storage().collation(table, column);
}

QString orderTerm(bool server, const QString &column, Collation collation)
{
    if (!server)
        return quoted(column);
    // NULLS FIRST puts NULLs where the null tag puts them in compareKeys.
    const QString term = collation == Collation::NoCase ? QStringLiteral("lower(%1)").arg(quoted(column)) : quoted(column);
    return term + QStringLiteral(" NULLS FIRST");
}

QString equalsTerm(bool server, const QString &column, Collation collation)
{
    // The value takes the column's type, and with it the byte order ("C")
    // under which lower() folds ASCII letters only: a bare parameter would be
    // folded by the database's own locale (Ä to ä), which NOCASE never does.
    if (server && collation == Collation::NoCase)
        return QStringLiteral("lower(%1) = lower(?::nocase_text)").arg(quoted(column));
    return quoted(column) + QStringLiteral(" = ?");
}

void appendKeyField(std::string &key, const Statement &st, int col, Collation collation)
{
    st.storageStatement()->appendKeyField(key, col, collation);
}

void appendKeyField(std::string &key, const QVariant &value, Collation collation)
{
    if (value.isNull()) {
        key.push_back(TagNull);
        return;
    }
    // Int, LongLong and Double all become doubles; any other non-null type is taken as text
    // through toString, encoded as UTF-8 and folded by the column's collation.
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        appendNumber(key, value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        appendBytes(key, TagBlob, bytes.constData(), size_t(bytes.size()));
        return;
    }
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        appendText(key, utf8.constData(), size_t(utf8.size()), collation);
        return;
    }
    }
}

int compareKeys(std::string_view a, std::string_view b)
{
    size_t pa = 0, pb = 0;
    while (pa < a.size() && pb < b.size()) {
        char ta = 0, tb = 0;
        std::string_view ba, bb;
        double na = 0, nb = 0;
        // A malformed field stops the walk, and the result then comes from which keys have bytes
        // left.
        if (!readField(a, pa, ta, ba, na) || !readField(b, pb, tb, bb, nb))
            break;
        if (ta != tb)
            return ta < tb ? -1 : 1;
        if (ta == TagNumber) {
            if (na != nb)
                return na < nb ? -1 : 1;
        } else if (ta != TagNull) {
            // The common prefix decides first, then length: "ab" sorts before "abc".
            const size_t n = std::min(ba.size(), bb.size());
            const int r = n ? std::memcmp(ba.data(), bb.data(), n) : 0;
            if (r != 0)
                return r < 0 ? -1 : 1;
            if (ba.size() != bb.size())
                return ba.size() < bb.size() ? -1 : 1;
        }
    }
    // A key that still has fields left sorts after one that ran out, so a one-field key sorts
    // before a longer key with the same first field. Two keys both cut short by a malformed field
    // compare equal.
    const bool aLeft = pa < a.size(), bLeft = pb < b.size();
    return aLeft == bLeft ? 0 : (aLeft ? 1 : -1);
}

} // namespace engine::cursorsql
