// The finder and the address check held against the public npm address
// libraries as oracles (tools/gen-data/oracle.mjs): every sub-district row of
// thai-address-universal that agrees with ours is found by its name, in both
// scripts; generated addresses, written as people write them, agree when they
// are right, and name the part that was swapped for another real one, with
// the right place first. Prints the share right per kind of case, ours and the
// libraries'. Skips, saying why, when node or the packages are not there
// (scripts/test.sh fetches them when npm is at hand).
#include "places/AddressChecker.h"
#include "places/PlacesFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

using namespace places;
using namespace testsupport;

namespace {

const QString kGenData = QStringLiteral(VELMORA_SOURCE_DIR "/tools/gen-data");

QString placeKey(const QString &script, const QString &sub, const QString &district, const QString &province,
                 const QString &code)
{
    return QStringList{script, sub, district, province, code}.join(u'|');
}

// The place a case of the oracle names, as placeKey() writes it.
QString keyOf(const QJsonObject &o)
{
    return placeKey(o[u"script"].toString(), o[u"sub"].toString(), o[u"district"].toString(), o[u"province"].toString(),
                    o[u"code"].toString());
}

// One line of the table: cases, and how many each answered right.
struct Tally {
    int cases = 0, ours = 0, peer = 0, peer2 = 0, peer2Cases = 0;
};

QString percent(int right, int cases)
{
    return cases == 0 ? QStringLiteral("-") : QString::number(100.0 * right / cases, 'f', 1) + u'%';
}

} // namespace

class TestPlaceOracle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsAreFound();
    void addresses();

private:
    std::unique_ptr<PlaceData> m_data;
    QSet<QString> m_ours; // script|sub|district|province|code of every place of ours
    QJsonObject m_cases;
};

void TestPlaceOracle::initTestCase()
{
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        QSKIP("node is not installed: the npm libraries cannot be asked");
    if (!QFileInfo::exists(kGenData + QStringLiteral("/node_modules/thai-address-universal/package.json")))
        QSKIP("tools/gen-data has no node_modules (run npm ci there, or scripts/test.sh with npm at hand)");
    QProcess oracle;
    oracle.setWorkingDirectory(kGenData);
    oracle.start(node, {QStringLiteral("oracle.mjs"), QStringLiteral("--addresses"), QStringLiteral("1000")});
    QVERIFY(oracle.waitForFinished(240000));
    QVERIFY2(oracle.exitCode() == 0, oracle.readAllStandardError().constData());
    m_cases = QJsonDocument::fromJson(oracle.readAllStandardOutput()).object();
    QVERIFY(!m_cases.isEmpty());

    const QList<ZipRow> thai = shippedRows(false), english = shippedRows(true);
    m_data = placeData(thai, english);
    m_data->prepare();
    for (const auto &[rows, script] : {std::pair{thai, QStringLiteral("th")}, std::pair{english, QStringLiteral("en")}})
        for (const ZipRow &row : rows)
            for (const QString &sub : row.note.toString().split(QStringLiteral(", ")))
                m_ours.insert(placeKey(script, sub, row.city.toString(), row.state.toString(), row.zipCode.toString()));
}

void TestPlaceOracle::rowsAreFound()
{
    QMap<QString, Tally> table;
    QStringList missed;
    int disagree = 0;
    for (const QJsonValue &v : m_cases.value(u"rows").toArray()) {
        const QJsonObject r = v.toObject();
        if (!m_ours.contains(keyOf(r))) {
            ++disagree; // names or code differ from ours: data/README.md says why
            continue;
        }
        const QString script = r[u"script"].toString();
        const QString sub = r[u"sub"].toString(), district = r[u"district"].toString();
        const QString province = r[u"province"].toString(), code = r[u"code"].toString();
        Tally &t = table[script == u"th" ? QStringLiteral("row found by its sub-district, Thai")
                                         : QStringLiteral("row found by its sub-district, English")];
        ++t.cases;
        t.peer += r[u"peer"].toBool() ? 1 : 0;
        const PlaceResults found = PlaceQuery::find(*m_data, sub, script == u"th" ? Table::Thai : Table::English, 2000);
        const bool ours = std::any_of(found.hits.begin(), found.hits.end(), [&](const PlaceHit &h) {
            return h.subDistrict == sub && h.district == district && h.province == province && h.zipCode == code;
        });
        t.ours += ours ? 1 : 0;
        if (!ours)
            missed << keyOf(r);
    }
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        qInfo("%-44s %5d  ours %7s  thai-address-universal %7s", qPrintable(it.key()), it->cases,
              qPrintable(percent(it->ours, it->cases)), qPrintable(percent(it->peer, it->cases)));
    qInfo("rows whose names or code differ from ours (left out): %d", disagree);
    QVERIFY(table.size() == 2 && table.first().cases > 6000 && table.last().cases > 7000);
    QVERIFY2(missed.isEmpty(), qPrintable(QString::number(missed.size()) + u' ' + missed.mid(0, 10).join(u", ")));
}

void TestPlaceOracle::addresses()
{
    static const QMap<QString, Level> kParts{{QStringLiteral("sub"), Level::SubDistrict},
                                             {QStringLiteral("district"), Level::District},
                                             {QStringLiteral("province"), Level::Province},
                                             {QStringLiteral("code"), Level::Code}};
    QMap<QString, Tally> table;
    QMap<QString, QStringList> wrong;
    int disagree = 0;
    for (const QJsonValue &v : m_cases.value(u"addresses").toArray()) {
        const QJsonObject a = v.toObject();
        if (!m_ours.contains(keyOf(a))) {
            ++disagree;
            continue;
        }
        const QString script = a[u"script"].toString();
        const QString sub = a[u"sub"].toString(), district = a[u"district"].toString();
        const QString province = a[u"province"].toString(), code = a[u"code"].toString();
        const QString swapped = a[u"swapped"].toString();
        const QString kind = (script == u"th" ? QStringLiteral("Thai, ") : QStringLiteral("English, "))
                             + (swapped.isEmpty() ? QStringLiteral("right, ") + a[u"kind"].toString()
                                                  : QStringLiteral("swapped ") + swapped);
        const AddressCheck check = AddressChecker::check(*m_data, a[u"text"].toString());
        // The place meant, as fit `f` of the check has it (the sub-district
        // that was swapped away cannot be known: any of the district's).
        const Table written = script == u"th" ? Table::Thai : Table::English;
        auto meant = [&](const AddressCheck::Fit &f) {
            const PlaceHit &p = f.place.table == written ? f.place : f.otherPlace;
            return (p.subDistrict == sub || swapped == u"sub") && p.district == district && p.province == province
                   && p.zipCode == code;
        };
        bool ours = false;
        if (swapped.isEmpty()) {
            ours = check.verdict == AddressCheck::Verdict::Agrees && meant(check.fits.front());
        } else if (!check.fits.isEmpty() && check.wrong() == QList<Level>{kParts.value(swapped)}) {
            // Named, and the right place first; where the directory itself has
            // several places that fit as well (a sub-district with two codes), among them.
            ours = check.verdict == AddressCheck::Verdict::Corrected
                       ? meant(check.fits.front())
                       : check.verdict == AddressCheck::Verdict::Choose
                             && std::any_of(check.fits.begin(), check.fits.end(), meant);
        }
        Tally &t = table[kind];
        ++t.cases;
        t.ours += ours ? 1 : 0;
        t.peer += a[u"peer"].toBool() ? 1 : 0;
        if (!a[u"peer2"].isNull()) {
            ++t.peer2Cases;
            t.peer2 += a[u"peer2"].toBool() ? 1 : 0;
        }
        if (!ours)
            wrong[kind] << a[u"text"].toString().replace(u'\n', u'/') + QStringLiteral(" -> ") + AddressCheck::word(check.verdict);
    }
    qInfo("%-44s %5s  %7s  %22s  %21s", "kind of address", "cases", "ours", "thai-address-universal",
          "thai-address-database");
    Tally right, swapped;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        qInfo("%-44s %5d  %7s  %22s  %21s", qPrintable(it.key()), it->cases, qPrintable(percent(it->ours, it->cases)),
              qPrintable(percent(it->peer, it->cases)), qPrintable(percent(it->peer2, it->peer2Cases)));
        Tally &sum = it.key().contains(u"swapped") ? swapped : right;
        sum.cases += it->cases;
        sum.ours += it->ours;
        sum.peer += it->peer;
    }
    qInfo("%-44s %5d  %7s  %22s", "all right addresses", right.cases, qPrintable(percent(right.ours, right.cases)),
          qPrintable(percent(right.peer, right.cases)));
    qInfo("%-44s %5d  %7s  %22s", "all swapped addresses", swapped.cases,
          qPrintable(percent(swapped.ours, swapped.cases)), qPrintable(percent(swapped.peer, swapped.cases)));
    qInfo("addresses of places whose names or code differ from ours (left out): %d", disagree);
    for (auto it = wrong.cbegin(); it != wrong.cend(); ++it)
        qInfo("not right, %s: %s", qPrintable(it.key()), qPrintable(it->mid(0, 3).join(QStringLiteral(" | "))));
    QVERIFY(right.cases > 800 && swapped.cases > 800);
    // Right addresses agree; a swapped part is named, the right place first.
    QVERIFY2(right.ours * 100 >= right.cases * 99, qPrintable(percent(right.ours, right.cases)));
    QVERIFY2(swapped.ours * 100 >= swapped.cases * 95, qPrintable(percent(swapped.ours, swapped.cases)));
}

QTEST_GUILESS_MAIN(TestPlaceOracle)
#include "tst_placeoracle.moc"
