// The postal-code window's layout: the finder above the tabs (or beside them
// when the frame's area is too low for that), and the tabs' controls at their
// design places in twips, grown by what a larger font needs and by the room
// the window has beyond that.
#include "zipcode/FrmZipCode.h"

#include "zipcode/PlaceFinder.h"
#include "zipcode/RecordForm.h"
#include "zipcode/StateTree.h"
#include "zipcode/TwipsRect.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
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

int FrmZipCode::finderHeight(int rows, bool narrow) const
{
    // The box and its buttons, the line of status and the copies, and the
    // list with its header and `rows` places: as the finder's layout puts them.
    // The list never shows fewer than kFinderRows.
    QTreeView *list = m_finder->placeList();
    const int header = list->header()->isHidden() ? 0 : list->header()->sizeHint().height();
    list->setMinimumHeight(header + kFinderRows * placeRowHeight() + 2 * list->frameWidth());
    return m_finder->minimumSizeFor(narrow).height() + kFinderMargin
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

FrmZipCode::Arrangement FrmZipCode::arrangementForRoom() const
{
    // The finder goes beside the tabs only when the window stacked would be
    // taller than the frame's area and beside them it fits the area whole.
    // The area's room without its scrollbars, so that the choice does not
    // turn on whether they show; less the sub-window's title bar and frame.
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    if (!m_area || !sub || sub->isMinimized())
        return Arrangement::Stacked;
    const QMargins frame = sub->contentsMargins();
    const QSize room = m_area->contentsRect().size()
                       - QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    if (neededSize(Arrangement::Stacked).height() <= room.height())
        return Arrangement::Stacked;
    const QSize beside = neededSize(Arrangement::Beside);
    return beside.width() <= room.width() && beside.height() <= room.height() ? Arrangement::Beside
                                                                               : Arrangement::Stacked;
}

QSize FrmZipCode::neededSize(Arrangement arrangement) const
{
    const QSize tabs = tabsNeededSize();
    if (arrangement == Arrangement::Beside)
        return QSize(tabs.width() + m_finder->minimumSizeFor(true).width() + 2 * kFinderMargin,
                     std::max(tabs.height(), finderHeight(kFinderRows, true) + kFinderMargin));
    return QSize(std::max(tabs.width(), m_finder->minimumSizeFor(false).width()),
                 tabs.height() + finderHeight(kFinderRows, false));
}

QSize FrmZipCode::neededSize() const
{
    return neededSize(arrangementForRoom());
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
    m_arrangement = arrangementForRoom();
    m_finder->setNarrow(m_arrangement == Arrangement::Beside);
    const QSize needed = neededSize(m_arrangement);
    setMinimumSize(needed);
    const QSize whole = size().expandedTo(needed);
    if (m_arrangement == Arrangement::Beside) {
        // Half the width to the tabs, or what they need; the rest to the
        // finder, whose list takes the whole height left under its box.
        const int tabsWidth = std::max(tabsNeededSize().width(), whole.width() / 2);
        m_ssTab1->setGeometry(0, 0, tabsWidth, whole.height());
        const int left = tabsWidth + kFinderMargin;
        m_finder->setGeometry(left, kFinderMargin, whole.width() - left - kFinderMargin,
                              whole.height() - 2 * kFinderMargin);
        placeTabControls();
        return;
    }
    // Height beyond the needs: two thirds to the finder's list in whole rows
    // (up to every place it lists), the rest to the tabs, where the Note and
    // the lists take it.
    const int extra = whole.height() - needed.height();
    const int rows = std::min(PlaceFinder::kShown, kFinderRows + extra * 2 / 3 / placeRowHeight());
    const int top = finderHeight(rows, false);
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
    // The frame's area changed its size: the window may need the other arrangement.
    if (watched == m_area && event->type() == QEvent::Resize && arrangementForRoom() != m_arrangement)
        layoutTabs();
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
