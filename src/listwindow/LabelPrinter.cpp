/*
 * Prints labels by laying out each label's text with QTextLayout and drawing it into its rectangle
 * on a QPrinter. print() pages through the labels and works out each label's box in millimetres,
 * shrunk by the padding and clipped to what the printer reaches. It then converts that box to
 * device dots and hands it to paintFitted. paintFitted tries point sizes from largest down through
 * layOut; when none fits, it lays out at the smallest size and scales the painter down.
 */
#include "listwindow/LabelPrinter.h"

#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <memory>
#include <vector>

namespace {

// Point sizes tried, largest first.
constexpr double kLargest = 12;
constexpr double kSmallest = 6;
constexpr double kStep = 0.5;

// Lines of every paragraph are already placed one under another, so each paragraph is drawn at the
// same origin; width is the widest line's natural width.
struct Laid {
    // Each QTextLayout is kept on the heap so the vector can grow without moving it.
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    double width = 0, height = 0;
};

// `bold` then `lines`, one paragraph each, broken to `width`: where the
// language allows, or (`anywhere`) also inside a word too long for the line.
Laid layOut(const QStringList &bold, const QStringList &lines, const QString &family, double points, double width,
            QPaintDevice *device, bool anywhere)
{
    Laid laid;
    QTextOption option;
    option.setWrapMode(anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    const qsizetype count = bold.size() + lines.size();
    for (qsizetype i = 0; i < count; ++i) {
        const bool heavy = i < bold.size();
        QFont font(family);
        font.setPointSizeF(points);
        font.setBold(heavy);
        // Bold strings come first, then the plain ones. Laying out against `device` gives font
        // metrics at the printer's resolution.
        auto paragraph = std::make_unique<QTextLayout>(heavy ? bold.at(i) : lines.at(i - bold.size()), font, device);
        paragraph->setTextOption(option);
        paragraph->beginLayout();
        for (QTextLine line = paragraph->createLine(); line.isValid(); line = paragraph->createLine()) {
            line.setLineWidth(width);
            // Positions carry on from the previous paragraph's last line, stacking all paragraphs
            // with no extra space between them.
            line.setPosition(QPointF(0, laid.height));
            laid.height += line.height();
            // With word wrap alone, a word longer than the line overflows, and its natural width
            // then exceeds `width`; paintFitted checks for this.
            laid.width = std::max(laid.width, line.naturalTextWidth());
        }
        paragraph->endLayout();
        laid.paragraphs.push_back(std::move(paragraph));
    }
    return laid;
}

QStringList linesOf(const QString &text)
{
    QStringList lines;
    // Blank lines are dropped and each kept line is trimmed, so a stray empty line in an address
    // leaves no gap.
    for (const QString &line : text.split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    return lines;
}

} // namespace

QRectF LabelPrinter::paintFitted(QPainter &painter, const QRectF &box, const QStringList &bold, const QStringList &lines,
                                 const QString &family)
{
    QPaintDevice *device = painter.device();
    // Thirteen sizes, 12 down to 6 in half points; the first whose lines fit both ways is drawn.
    for (double points = kLargest; points >= kSmallest; points -= kStep) {
        const Laid laid = layOut(bold, lines, family, points, box.width(), device, false);
        if (laid.height <= box.height() && laid.width <= box.width()) {
            for (const auto &paragraph : laid.paragraphs)
                paragraph->draw(&painter, box.topLeft());
            return QRectF(box.topLeft(), QSizeF(laid.width, laid.height));
        }
    }
    // More text than any label holds at a readable size: all of it, smaller still.
    double scale = 1;
    // Lays out at 6 points in a box widened by 1/scale, breaking inside words, then scales the
    // painter by `scale` so the drawn text spans the box's width. Text 120 high in a box 100 high
    // gives needed 1.2 at scale 1, so the next try uses min(0.9, 1/1.2 ≈ 0.83). Each try shrinks
    // by at least a tenth, and the eighth draws whatever it has.
    for (int tries = 0; tries < 8; ++tries) {
        const Laid laid = layOut(bold, lines, family, kSmallest, box.width() / scale, device, true);
        const double needed = std::max(laid.height / box.height(), laid.width * scale / box.width());
        if (needed * scale <= 1.0 + 1e-9 || tries == 7) {
            painter.save();
            painter.translate(box.topLeft());
            painter.scale(scale, scale);
            for (const auto &paragraph : laid.paragraphs)
                paragraph->draw(&painter, QPointF(0, 0));
            painter.restore();
            return QRectF(box.topLeft(), QSizeF(laid.width * scale, laid.height * scale));
        }
        scale = std::min(scale * 0.9, 1.0 / needed);
    }
    return {};
}

int LabelPrinter::print(QPrinter &printer, const LabelLayout &layout, const QList<LabelText> &labels,
                        const QString &family, const Envelope &envelope, QString *error)
{
    // Full-page mode puts the origin at the paper's corner, so the layout's millimetres match the
    // sheet. An envelope is set landscape so the page matches pageSize()'s width by height.
    printer.setFullPage(true);
    const bool across = layout.kind == LabelLayout::Kind::Envelope;
    printer.setPageLayout(QPageLayout(QPageSize(layout.page), across ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    QPainter painter;
    // An empty list, or a printer that cannot be opened, prints nothing and gives 0 pages.
    if (labels.isEmpty() || !painter.begin(&printer)) {
        if (error)
            error->clear();
        return 0;
    }
    // Device dots per millimetre: at 600 dpi, 600 / 25.4 ≈ 23.6.
    const double dots = printer.resolution() / 25.4;
    const auto onDevice = [dots](const QRectF &mm) {
        return QRectF(mm.x() * dots, mm.y() * dots, mm.width() * dots, mm.height() * dots);
    };
    // What the printer reaches of the page (all of a PDF's).
    const QRectF reach = QRectF(QPointF(0, 0), layout.pageSize()).marginsRemoved(printer.pageLayout().minimumMargins());
    const double pad = layout.padding;
    const QSizeF page = layout.pageSize();
    int pages = 1;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        // Position on the current page. A new page starts each time it wraps to 0, so 22 labels at
        // 21 a page take 2 pages.
        const int at = int(i % layout.perPage());
        if (i > 0 && at == 0) {
            printer.newPage();
            ++pages;
        }
        const LabelText &label = labels.at(i);
        QStringList bold;
        if (!label.name.trimmed().isEmpty())
            bold << label.name.trimmed();
        if (!across) {
            // The label less its padding on every side, clipped to the reach, so text never
            // reaches a cut edge or an unprintable margin.
            const QRectF inner = layout.label(at).adjusted(pad, pad, -pad, -pad).intersected(reach);
            paintFitted(painter, onDevice(inner), bold, linesOf(label.address), family);
            continue;
        }
        if (envelope.printSender && !envelope.sender.trimmed().isEmpty()) {
            // The sender's box runs from the padding to 45% across and 42% down. On a 220 × 110 DL
            // envelope with 12 mm padding, it runs from (12, 12) to (99, 46.2).
            const QRectF from = QRectF(pad, pad, page.width() * 0.45 - pad, page.height() * 0.42 - pad).intersected(reach);
            paintFitted(painter, onDevice(from), {envelope.from}, linesOf(envelope.sender), family);
        }
        // The recipient's box starts 42% across and 45% down and ends a padding short of the far
        // edges: on DL, from (92.4, 49.5) to (208, 98).
        const QRectF to = QRectF(page.width() * 0.42, page.height() * 0.45, page.width() * 0.58 - pad,
                                 page.height() * 0.55 - pad)
                              .intersected(reach);
        // The heading `to` is set in bold above the recipient's name.
        paintFitted(painter, onDevice(to), QStringList{envelope.to} + bold, linesOf(label.address), family);
    }
    painter.end();
    return pages;
}
