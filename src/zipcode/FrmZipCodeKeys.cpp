// The postal-code window by keyboard: the tabs by Ctrl+Tab and Ctrl+PageDown
// (and back), and Tab through every control in the order the eye reads them.
#include "zipcode/FrmZipCode.h"

#include "zipcode/PlaceFinder.h"
#include "zipcode/RecordForm.h"
#include "zipcode/StateTree.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

void FrmZipCode::installKeys()
{
    // The tabs by the keys every tabbed window knows, from any control of the
    // window (the finder above the tabs included).
    const std::pair<QKeySequence, int> tabKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},      {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1}, {QKeySequence(Qt::CTRL | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto &[keys, step] : tabKeys) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, step = step] {
            const int count = m_ssTab1->count();
            m_ssTab1->setCurrentIndex((m_ssTab1->currentIndex() + step + count) % count);
        });
    }

    // Tab goes from the top down: the finder (its box, Check, the copies,
    // its list), the tab row, then the page shown (the tree and the list of
    // a province, or the record form in its own order), and from the last
    // back to the finder's box: Tab stays inside the window. The controls of
    // the page not shown are passed over.
    const QList<QWidget *> order = QList<QWidget *>{m_finder->findBox(),        m_finder->checkButton(),
                                                    m_finder->copyButton(),     m_finder->copyOtherButton(),
                                                    m_finder->placeList(),      m_ssTab1,
                                                    m_tree->tvwDB(),            m_tree->lvwDB()}
                                   + m_form->tabOrder();
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}
