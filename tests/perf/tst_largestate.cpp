// A state of thousands of rows in the postal-code window: the list is filled
// page after page and ends in Thai dictionary order, stable among equal cities.
#include "zipcode/ZipFixture.h"

#include "zipcode/StateRowsModel.h"
#include "zipcode/StateTree.h"
#include "zipcode/ThaiCollator.h"

#include <QProgressBar>
#include <QTreeWidget>
#include <QtTest>

using namespace testsupport;

class TestLargeState : public QObject {
    Q_OBJECT

private slots:
    void bigStateListInDictionaryOrder();
};

void TestLargeState::bigStateListInDictionaryOrder()
{
    // Cities that the storage's case-blind order interleaves ("Ban Na",
    // "BAN NA"), Thai names with a leading vowel or a tone mark, repeated
    // over 3,000 rows in no order of row id.
    const QStringList cities{u"Ban Na"_qs, u"BAN NA"_qs, u"ban na"_qs, u"เมืองเชียงใหม่"_qs, u"แม่ริม"_qs,
                             u"จอมทอง"_qs, u"ฝาง"_qs, u"สันทราย"_qs, u"Zeta"_qs, u"ดอยสะเก็ด"_qs, u"ไชยปราการ"_qs};
    QList<ZipRow> rows;
    for (int i = 0; i < 3000; ++i) {
        const QString city = cities.at((i * 7) % cities.size());
        rows.append({QString::number(50000 + i), city, u"Big"_qs, {}, i % 3 ? QVariant() : QVariant(QString::number(i))});
    }
    rows.append({u"10100"_qs, u"Other"_qs, u"Small"_qs, {}, {}});
    ZipFixture f({}, rows);
    FrmZipCode *w = f.open();
    QVERIFY(w);
    StateTree *tree = w->stateTree();
    QTreeWidgetItem *big = nullptr;
    for (int i = 0; i < tree->root()->childCount(); ++i) {
        if (tree->root()->child(i)->text(0) == u"Big"_qs)
            big = tree->root()->child(i);
    }
    QVERIFY(big);
    tree->tvwDB_NodeClick(big);

    // Expected: the rows in the storage's order (City without regard to
    // ASCII case, then row id), then a stable sort by the Thai sort key.
    QList<int> order;
    for (int i = 0; i < 3000; ++i)
        order << i;
    auto folded = [&rows](int i) {
        QByteArray utf8 = rows.at(i).city.toString().toUtf8();
        for (char &c : utf8)
            c = (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
        return utf8;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return folded(a) < folded(b); });
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return ThaiCollator::sortKey(rows.at(a).city.toString()) < ThaiCollator::sortKey(rows.at(b).city.toString());
    });

    const StateRowsModel *model = tree->listModel();
    QCOMPARE(model->rowCount(), 3000);
    for (int r = 0; r < 3000; ++r) {
        const ZipRow &want = rows.at(order.at(r));
        QCOMPARE(model->row(r).city, want.city.toString());
        QCOMPARE(model->row(r).zipCode, want.zipCode.toString());
        QCOMPARE(model->row(r).note.isNull(), want.note.isNull());
    }
    // The bar ran to the last row and is hidden again.
    QCOMPARE(tree->PrgLoad()->maximum(), 3001);
    QCOMPARE(tree->PrgLoad()->value(), 3000);
    QVERIFY(tree->PrgLoad()->isHidden());
}

QTEST_MAIN(TestLargeState)
#include "tst_largestate.moc"
