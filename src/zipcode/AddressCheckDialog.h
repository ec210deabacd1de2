#pragma once

#include "places/AddressChecker.h"
#include "zipcode/PlaceFinder.h"

#include <QDialog>

class PlaceResultsModel;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTreeView;

/// The check of a pasted address: the user pastes or types it (any order,
/// one line or several), presses Check, and reads in plain words whether its
/// sub-district, district, province and postal code belong together; below,
/// the places that fit best (the parts the address has in bold) and the
/// address as it should be written for the chosen one, which copies with the
/// names of places in Thai or in English. Where several places fit as well,
/// none is chosen for the user: the address shows once a place is chosen.
/// Changing the text puts the result away until the next Check.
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
    /// The address as it should be written, for the chosen place, in the address's own language.
    QPlainTextEdit *correctedText() const { return m_corrected; }
    /// Copies the address for the chosen place with the names of places in `language`.
    QPushButton *copyButton(places::Table language) const { return m_copy[size_t(language)]; }

private:
    QString word(const char *key) const;
    void showFit();
    void textChanged();
    void copy(places::Table language);

    const places::PlaceIndex &m_index;
    WordLookup m_word;
    Clipboard m_clipboard;
    places::AddressCheck m_result;
    QString m_checked; // the text m_result is of

    QPlainTextEdit *m_address = nullptr;
    QPushButton *m_check = nullptr;
    QLabel *m_verdict = nullptr;
    QTreeView *m_fits = nullptr;
    PlaceResultsModel *m_model = nullptr;
    QPlainTextEdit *m_corrected = nullptr;
    std::array<QPushButton *, places::kTableCount> m_copy{};
};
