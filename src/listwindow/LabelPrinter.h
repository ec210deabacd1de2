#pragma once

#include "listwindow/LabelLayout.h"

#include <QList>
#include <QString>
#include <QStringList>

class QPainter;
class QPrinter;

/// What one label says: the recipient's name (may be empty) and the address
/// as it should be written, its lines as written.
struct LabelText {
    QString name;
    QString address;
};

/// Prints address labels on sheets or envelopes through Qt's print support,
/// to a printer or a PDF file (whose fonts Qt embeds). Every label is
/// whole: its text is set in the largest size that fits inside it (lines
/// broken where the language allows), smaller as far as it takes, and it
/// never runs over the label's edge, a printer's margin or a page.
class LabelPrinter {
public:
    /// On an envelope: the sender's address in the top left corner, with a
    /// heading (the interface's "From"), when `printSender`; the recipient's
    /// under the heading `to`.
    struct Envelope {
        bool printSender = false;
        QString sender;
        QString from, to;
    };

    /// Prints `labels` on `printer` (set up for its page here) in `layout`,
    /// in the face `family`. Returns the pages printed; 0 and `error` set
    /// when nothing could be printed.
    static int print(QPrinter &printer, const LabelLayout &layout, const QList<LabelText> &labels,
                     const QString &family, const Envelope &envelope, QString *error);

    /// Sets `bold` lines then `lines` top-left in `box` (device units), in
    /// the largest of the usual sizes that fits, else scaled down to fit.
    /// Returns the rectangle the text covers.
    static QRectF paintFitted(QPainter &painter, const QRectF &box, const QStringList &bold,
                              const QStringList &lines, const QString &family);
};
