/*
 * Loads pairs of an alias and the name it stands for from tab-separated UTF-8 text, taken either
 * from the resource compiled into the program or from given bytes.
 */
#include "places/PlaceAliases.h"

#include <QFile>

namespace places {

PlaceAliases PlaceAliases::shipped()
{
    QFile file(QStringLiteral(":/places/place_aliases.tsv"));
    // A resource that cannot be opened gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromTsv(file.readAll());
}

PlaceAliases PlaceAliases::fromTsv(const QByteArray &utf8)
{
    QList<Alias> aliases;
    const QStringList lines = QString::fromUtf8(utf8).split(u'\n');
    // Starting at 1 skips the header; cells past the second are ignored.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines.at(i).split(u'\t');
        if (cells.size() < 2)
            continue;
        const QString alias = cells.at(0).trimmed();
        const QString name = cells.at(1).trimmed();
        if (!alias.isEmpty() && !name.isEmpty())
            aliases.append({alias, name});
    }
    return PlaceAliases(std::move(aliases));
}

} // namespace places
