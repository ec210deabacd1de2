#include "resources/ShippedLabels.h"

#include <QFile>
#include <QHash>

// The label source sits in a static library, whose resource initialiser the
// linker drops unless something calls it; Q_INIT_RESOURCE is used outside any
// namespace.
static QByteArray shippedSource()
{
    Q_INIT_RESOURCE(shipped_labels);
    QFile file(QStringLiteral(":/labels/labels.tsv"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

struct Source {
    QList<ShippedLabels::Row> rows;
    QHash<QString, qsizetype> byId;

    Source()
    {
        // Tab-separated, a header line, an empty field is NULL.
        const QStringList lines = QString::fromUtf8(shippedSource()).split(QLatin1Char('\n'));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QString line = lines.at(i);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (line.isEmpty())
                continue;
            const QStringList cells = line.split(QLatin1Char('\t'));
            ShippedLabels::Row row{cells.value(0), cells.value(1), cells.value(2), {}};
            bool ok = false;
            const double size = cells.value(3).toDouble(&ok);
            if (ok)
                row.fontSize = size;
            byId.insert(row.id, rows.size());
            rows.append(row);
        }
    }
};

const Source &source()
{
    static const Source s;
    return s;
}

} // namespace

const QList<ShippedLabels::Row> &ShippedLabels::rows()
{
    return source().rows;
}

const ShippedLabels::Row *ShippedLabels::find(const QString &id)
{
    const Source &s = source();
    const auto it = s.byId.constFind(id);
    return it == s.byId.cend() ? nullptr : &s.rows.at(*it);
}
