#pragma once

#include <QList>
#include <QString>

namespace places {

/// Well-known other names of places ("Korat" for Nakhon Ratchasima, "กทม."
/// for Bangkok), from data/place_aliases.tsv, which is compiled into the
/// program: columns Alias, Name (as the postal-code tables spell it, in
/// either language) and Why, tab-separated, UTF-8, with a header line.
class PlaceAliases {
public:
    struct Alias {
        QString alias, name;
    };

    PlaceAliases() = default;
    explicit PlaceAliases(QList<Alias> aliases) : m_aliases(std::move(aliases)) {}

    /// The list compiled into the program.
    static PlaceAliases shipped();
    /// Reads the file format above; lines without both names are left out.
    static PlaceAliases fromTsv(const QByteArray &utf8);

    const QList<Alias> &aliases() const { return m_aliases; }

private:
    QList<Alias> m_aliases;
};

} // namespace places
