#pragma once

#include "places/AddressChecker.h"
#include "zipcode/PlaceFinder.h"

#include <QDialog>

class PlaceResultsModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

/// The check of a pasted address: the user pastes or types it (any order,
/// one line or several), presses Check, and reads in plain words whether its
/// sub-district, district, province and postal code belong together; below,
/// the places that fit best (the parts the address has in bold) and the
/// address corrected to the chosen one, to copy. The places and the
/// corrected address are in the language the address is written in.
class AddressCheckDialog : public QDialog {
    Q_OBJECT
public:
    using WordLookup = PlaceFinder::WordLookup;
    using Clipboard = PlaceFinder::Clipboard;

    AddressCheckDialog(const places::PlaceIndex &index, WordLookup lookup, Clipboard clipboard, QWidget *parent = nullptr);

    /// Checks the address in the box.
    void check();
    const places::AddressCheck &result() const { return m_result; }

    /// The verdict of `check` in plain words, from the label texts of `word`.
    static QString verdictText(const places::AddressCheck &check, const WordLookup &word);

    QPlainTextEdit *addressBox() const { return m_address; }
    QPushButton *checkButton() const { return m_check; }
    QLabel *verdictLabel() const { return m_verdict; }
    QTreeView *fitList() const { return m_fits; }
    QLineEdit *correctedLine() const { return m_line; }
    QPushButton *copyButton() const { return m_copy; }

private:
    QString word(const char *key) const;
    void showFit();

    const places::PlaceIndex &m_index;
    WordLookup m_word;
    Clipboard m_clipboard;
    places::AddressCheck m_result;

    QPlainTextEdit *m_address = nullptr;
    QPushButton *m_check = nullptr;
    QLabel *m_verdict = nullptr;
    QTreeView *m_fits = nullptr;
    PlaceResultsModel *m_model = nullptr;
    QLineEdit *m_line = nullptr;
    QPushButton *m_copy = nullptr;
};
