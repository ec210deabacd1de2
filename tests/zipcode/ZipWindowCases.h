/*
 * Supplies fixed Thai and English postal-code rows, and helpers that read or click the window's
 * state tree, browse list, tabs and fields through FrmZipCode's accessors. It also holds expected
 * button states. The click helpers scroll an item into view and click the centre of its rectangle,
 * so the window must be shown.
 */
#pragma once

// The rows and the small steps the cases of the postal-code window share.
#include "ZipFixture.h"
#include "zipcode/FrmZipCode.h"
#include "zipcode/RecordForm.h"
#include "zipcode/StateRowsModel.h"
#include "zipcode/StateTree.h"

#include <QIcon>
#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

namespace zipwindow {

using testsupport::ZipRow;

// The Thai table: one null state, one state with blanks around it, one with a
// quote, notes null and not null, and code 50000 with city เมืองเชียงใหม่ in
// two states.
inline QList<ZipRow> thaiRows()
{
    return {
        {u"50000"_qs, u"เมืองเชียงใหม่"_qs, u"เชียงใหม่"_qs, u"ไปรษณีย์เชียงใหม่"_qs, u"หมายเหตุ"_qs},
        {u"50180"_qs, u"แม่ริม"_qs, u"เชียงใหม่"_qs, {}, {}},
        {u"50210"_qs, u"สันทราย"_qs, u"เชียงใหม่"_qs, {}, u"สาม\nบรรทัด"_qs},
        {u"50220"_qs, u"ดอยสะเก็ด"_qs, u"เชียงใหม่"_qs, {}, {}},
        {u"50160"_qs, u"จอมทอง"_qs, u"เชียงใหม่"_qs, {}, {}},
        {u"50110"_qs, u"ฝาง"_qs, u"เชียงใหม่"_qs, {}, u"เหนือสุด"_qs},
        {u"50000"_qs, u"เมืองเชียงใหม่"_qs, u"ตาก"_qs, u"สาขาตาก"_qs, {}},
        {u"63000"_qs, u"เมืองตาก"_qs, u"ตาก"_qs, {}, {}},
        {u"20000"_qs, u"เมืองชลบุรี"_qs, u"ชลบุรี"_qs, {}, {}},
        {u"10100"_qs, u"สัมพันธวงศ์"_qs, u"กรุงเทพมหานคร"_qs, {}, {}},
        {u"40000"_qs, u"เมืองขอนแก่น"_qs, u"ขอนแก่น"_qs, {}, {}},
        {u"55000"_qs, u"เมืองน่าน"_qs, u"น่าน"_qs, {}, {}},
        {u"55170"_qs, u"ปัว"_qs, u" น่าน "_qs, {}, {}},
        {u"82000"_qs, u"เมืองพังงา"_qs, u"Phang'nga"_qs, {}, {}},
        {u"99999"_qs, u"ไม่ทราบ"_qs, {}, {}, {}},
    };
}

inline QList<ZipRow> englishRows()
{
    // One city name is longer than the rest, and one state is written in lower case.
    return {
        {u"50000"_qs, u"Mueang Chiang Mai"_qs, u"Chiang Mai"_qs, {}, {}},
        {u"10100"_qs, u"Samphanthawong District With A Longer Name"_qs, u"Bangkok"_qs, u"Chakkrawat"_qs, {}},
        {u"37000"_qs, u"Mueang Amnat"_qs, u"amnat charoen"_qs, {}, {}},
    };
}

// Reads the column-0 texts of the direct children only, in tree order. A leaf gives an empty list.
inline QStringList childTexts(QTreeWidgetItem *node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// Matches on the key stored under StateTree::KeyRole, not on the shown text. Returns null when no
// top-level node carries that key.
inline QTreeWidgetItem *stateNode(FrmZipCode *w, const QString &key)
{
    QTreeWidgetItem *root = w->stateTree()->root();
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->data(0, StateTree::KeyRole).toString() == key)
            return root->child(i);
    }
    return nullptr;
}

// The list as "city|code|note" lines ("-" where the row has no note).
inline QStringList listLines(FrmZipCode *w)
{
    QStringList lines;
    const StateRowsModel *model = w->stateTree()->listModel();
    for (int r = 0; r < model->rowCount(); ++r) {
        // RawTextRole gives the stored note: null for NULL, which is written as "-". An empty note
        // stays an empty cell.
        const QVariant note = model->index(r, 2).data(StateRowsModel::RawTextRole);
        lines << model->index(r, 0).data().toString() + u'|' + model->index(r, 1).data().toString() + u'|'
                     + (note.isNull() ? u"-"_qs : note.toString());
    }
    return lines;
}

inline void clickTab(FrmZipCode *w, int tab)
{
    QTabBar *bar = w->SSTab1()->tabBar();
    // A failed QCOMPARE here returns only from this helper, so the calling test goes on unless it
    // checks QTest::currentTestFailed.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    QCOMPARE(w->SSTab1()->currentIndex(), tab);
}

inline void clickNode(FrmZipCode *w, QTreeWidgetItem *node)
{
    QTreeWidget *tree = w->stateTree()->tvwDB();
    // Scrolling first keeps visualItemRect on screen, so the click lands on the node.
    tree->scrollToItem(node);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

inline void clickListRow(FrmZipCode *w, int row)
{
    QTreeView *list = w->stateTree()->lvwDB();
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

inline QString field(FrmZipCode *w, int index)
{
    return w->recordForm()->txtFields(index)->text();
}

inline QImage imageOf(const QIcon &icon)
{
    // Both icons are rendered at 13 x 13 in ARGB32, so two icons can be compared pixel by pixel
    // whatever format each one came in.
    return icon.pixmap(13, 13).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The states are in the order ZipFixture::buttons returns: First, Previous, Next, Last, New,
// Restore, Save, Correct, Delete.
inline const QList<bool> kAllOff{false, false, false, false, false, false, false, false, false};
// While browsing a record in the middle, everything is on except Restore and Save.
inline const QList<bool> kBrowsingInTheMiddle{true, true, true, true, true, false, false, true, true};


} // namespace zipwindow
