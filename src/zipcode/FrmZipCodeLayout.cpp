// The postal-code window's layout: the finder above the tabs, and the tabs'
// controls at their design places in twips, grown by what a larger font needs
// and by the room the window has beyond that.
#include "zipcode/FrmZipCode.h"

#include "zipcode/PlaceFinder.h"
#include "zipcode/RecordForm.h"
#include "zipcode/StateTree.h"
#include "zipcode/TwipsRect.h"

#include <QLineEdit>
#include <QLabel>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QHeaderView>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Positions in twips; the tabs' controls relative to the tabbed container.
constexpr TwipsRect kSSTab1{0, 0, 8292, 4212};
constexpr TwipsRect kPrgLoad{240, 360, 7812, 132};
constexpr TwipsRect kTvwDB{240, 600, 2892, 3372};
constexpr TwipsRect kLvwDB{3240, 600, 4800, 3372};
constexpr TwipsRect kFrame1{480, 360, 7332, 3612};

// Around the finder above the tabs.
constexpr int kFinderMargin = 4;
// The places the finder's list shows at least: few, so that the window fits
// a screen of 1600 x 1000 whole at 20 points; it shows more as it grows.
constexpr int kFinderRows = 3;

} // namespace

int FrmZipCode::placeRowHeight() const
{
    // A row of one line of text in the list's font, as its delegate sizes
    // it: known before any place is listed.
    const QTreeView *list = m_finder->placeList();
    QStyleOptionViewItem row;
    row.initFrom(list);
    row.font = list->font();
    row.fontMetrics = list->fontMetrics();
    row.features = QStyleOptionViewItem::HasDisplay;
    row.text = QStringLiteral("Xg");
    row.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    return std::max(1, list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), list).height());
}

int FrmZipCode::finderHeight(int rows) const
{
    // The box and its buttons, the line of status and the copies, and the
    // list with its header and `rows` places: as the finder's layout puts them.
    // The list never shows fewer than kFinderRows.
    QTreeView *list = m_finder->placeList();
    const int header = list->header()->isHidden() ? 0 : list->header()->sizeHint().height();
    list->setMinimumHeight(header + kFinderRows * placeRowHeight() + 2 * list->frameWidth());
    return m_finder->minimumSizeHint().height() + kFinderMargin
           + std::max(0, rows - kFinderRows) * placeRowHeight();
}

QSize FrmZipCode::tabsNeededSize() const
{
    // The design size, grown by what the record tab's frame needs beyond its
    // design (a larger font, longer captions) and by a tab row taller than
    // the design leaves above the frame.
    const QSize grown = (m_form->neededSize() - toPixels(this, kFrame1).size()).expandedTo(QSize(0, 0));
    return toPixels(this, kSSTab1).size() + grown + QSize(0, tabRowGrowth());
}

int FrmZipCode::tabRowGrowth() const
{
    const int pageTop = m_ssTab1->tabBar()->sizeHint().height()
                        + m_ssTab1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_ssTab1);
    return std::max(0, pageTop - toPixels(this, kFrame1).y());
}

QSize FrmZipCode::neededSize() const
{
    // The finder above the tabs.
    const QSize tabs = tabsNeededSize();
    return QSize(std::max(tabs.width(), m_finder->minimumSizeHint().width()),
                 tabs.height() + finderHeight(kFinderRows));
}

QSize FrmZipCode::sizeHint() const
{
    return neededSize();
}

QSize FrmZipCode::minimumSizeHint() const
{
    return neededSize();
}

void FrmZipCode::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

void FrmZipCode::layoutTabs()
{
    const QSize needed = neededSize();
    setMinimumSize(needed);
    const QSize whole = size().expandedTo(needed);
    // Height beyond the needs: two thirds to the finder's list in whole rows
    // (up to every place it lists), the rest to the tabs, where the Note and
    // the lists take it.
    const int extra = whole.height() - needed.height();
    const int rows = std::min(PlaceFinder::kShown, kFinderRows + extra * 2 / 3 / placeRowHeight());
    const int top = finderHeight(rows);
    m_finder->setGeometry(kFinderMargin, kFinderMargin, whole.width() - 2 * kFinderMargin, top - kFinderMargin);
    m_ssTab1->setGeometry(QRect(QPoint(0, top), QSize(whole.width(), whole.height() - top)));
    placeTabControls();
}

void FrmZipCode::fitToNeeds()
{
    // A larger font makes the window grow when it no longer holds its controls.
    const QSize missing = (neededSize() - size()).expandedTo(QSize(0, 0));
    if (missing.width() == 0 && missing.height() == 0) {
        layoutTabs();
        return;
    }
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && !sub->isMaximized())
        sub->resize(sub->size() + missing);
    else
        resize(size() + missing);
    layoutTabs();
}

bool FrmZipCode::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_browsePage || watched == m_recordPage)
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeTabControls();
    return QWidget::eventFilter(watched, event);
}

// Tab pages start below the tab row, while the layout measures from the
// container's top-left corner: shift by the page's offset. Room beyond the
// design goes to the tree and the list (a third and two thirds of the width,
// all of the height) and, on the record tab, to the frame and its Note.
void FrmZipCode::placeTabControls()
{
    // A tab row taller than the design's moves every control down by as much.
    const int down = tabRowGrowth();
    const QSize design = toPixels(this, kSSTab1).size();
    const QSize grown = (m_ssTab1->size() - design - QSize(0, down)).expandedTo(QSize(0, 0));
    const QSize extra = (m_ssTab1->size() - tabsNeededSize()).expandedTo(QSize(0, 0));
    auto place = [this, down](QWidget *control, QWidget *page, QRect rect) {
        const QPoint origin = page->mapTo(m_ssTab1, QPoint(0, 0));
        rect.translate(-origin + QPoint(0, down));
        rect.moveTopLeft(QPoint(std::max(0, rect.x()), std::max(0, rect.y())));
        control->setGeometry(rect);
    };
    const int treeShare = grown.width() / 3;
    QRect progress = toPixels(this, kPrgLoad);
    progress.setWidth(progress.width() + grown.width());
    QRect tree = toPixels(this, kTvwDB);
    tree.setSize(tree.size() + QSize(treeShare, grown.height()));
    QRect list = toPixels(this, kLvwDB);
    list.translate(treeShare, 0);
    list.setSize(list.size() + QSize(grown.width() - treeShare, grown.height()));
    place(m_tree->PrgLoad(), m_browsePage, progress);
    place(m_tree->tvwDB(), m_browsePage, tree);
    place(m_tree->lvwDB(), m_browsePage, list);

    QRect frame = toPixels(this, kFrame1);
    frame.setSize(frame.size() + grown);
    place(m_form, m_recordPage, frame);
    m_form->setExtraRoom(extra);
}
