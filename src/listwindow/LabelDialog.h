#pragma once

#include "listwindow/LabelLayout.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

/// Asks how to print address labels: the sheet or envelope (its sizes,
/// margins and gaps settable), the column of the recipient's name, the
/// sender's address on an envelope, and a printer or a PDF file. Says how
/// many labels and pages that makes, and how many rows are left out. The
/// layout and the sender's address are kept in the settings for next time.
class LabelDialog : public QDialog {
    Q_OBJECT
public:
    using WordLookup = std::function<QString(const QString &key)>;

    struct Choice {
        LabelLayout layout;
        int nameColumn = -1;  ///< -1: no name
        bool printSender = false;
        QString sender;
        QString printer;      ///< empty: a PDF file
    };

    /// `columns`: the names of the list's columns; `name` the one guessed to
    /// hold the recipient's name (or -1); `labels` the rows with an address
    /// to print, `leftOut` those without.
    LabelDialog(WordLookup word, const QStringList &columns, int name, int labels, int leftOut,
                QWidget *parent = nullptr);

    Choice choice() const;
    /// Chooses the layout `preset` (its sizes into the boxes).
    void setPreset(LabelLayout::Preset preset);

    QComboBox *sheetBox() const { return m_sheet; }
    QComboBox *nameBox() const { return m_name; }
    QComboBox *destinationBox() const { return m_destination; }
    QLabel *summaryLabel() const { return m_summary; }

    void accept() override;

private:
    QString word(const char *key) const;
    void showSummary();
    LabelLayout layoutShown() const;

    WordLookup m_word;
    int m_labels = 0, m_leftOut = 0;
    QComboBox *m_sheet = nullptr;
    QSpinBox *m_columns = nullptr, *m_rows = nullptr;
    QDoubleSpinBox *m_width = nullptr, *m_height = nullptr, *m_top = nullptr, *m_left = nullptr;
    QDoubleSpinBox *m_gapAcross = nullptr, *m_gapDown = nullptr;
    QComboBox *m_name = nullptr;
    QCheckBox *m_printSender = nullptr;
    QPlainTextEdit *m_sender = nullptr;
    QComboBox *m_destination = nullptr;
    QLabel *m_summary = nullptr;
};
