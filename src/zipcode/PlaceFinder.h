#pragma once

#include "places/PlaceIndex.h"

#include <QString>
#include <QWidget>
#include <functional>

class PlaceResultsModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

/// "Find a place": a box that lists, at every keystroke, the places whose
/// sub-district, district, province or postal code matches what is typed,
/// in Thai or English, shown in the interface's language.
///
/// Down and Up choose among the places while typing; Enter or a double-click
/// asks the window to show the chosen place's record (placeChosen); Esc
/// clears the box. "Copy address" (Ctrl+Shift+C) puts the chosen place's
/// address line on the clipboard in the interface's language, and the button
/// beside it in the other language; "Check an address" opens the check of a
/// pasted address. Places offered only as guesses at a misspelt name say so.
///
/// The window gives it its texts (setWordLookup: GetWord), its language
/// (setLanguage) and how to open the database on another thread (setSource);
/// the list of places is read after the finder is first shown, while the
/// box says it is still preparing. The window reports its own saves and
/// deletes to index() and calls reload() when it reloads its data.
class PlaceFinder : public QWidget {
    Q_OBJECT
public:
    using WordLookup = std::function<QString(const QString &key)>;
    using Clipboard = std::function<void(const QString &text)>;

    /// At most this many places are listed.
    static constexpr int kShown = 50;

    explicit PlaceFinder(QWidget *parent = nullptr);
    ~PlaceFinder() override;

    void setWordLookup(WordLookup lookup);
    /// "E" for English, anything else Thai: the captions and the language of the places shown.
    void setLanguage(const QString &language);
    /// Where the places come from; read once the finder is shown.
    void setSource(places::PlaceIndex::Opener open);
    /// Reads the places afresh (the list in use answers meanwhile).
    void reload();
    /// Looks for what the box holds again: the window changed a row.
    void refreshResults();
    /// Where copied addresses go (the system clipboard unless set).
    void setClipboard(Clipboard clipboard);
    /// Ctrl+F (to the box) and Ctrl+Shift+C (copy) anywhere in `window`.
    void installShortcuts(QWidget *window);

    places::PlaceIndex &index() { return m_index; }

    /// In a narrow column (beside the window's tabs) the caption stands above
    /// the box, the buttons one a row under it, and the status line wraps;
    /// otherwise they are beside the box and the status line.
    void setNarrow(bool narrow);
    bool isNarrow() const { return m_narrow; }
    /// The smallest size that shows the controls whole, in a narrow column or not.
    QSize minimumSizeFor(bool narrow) const;

    /// Re-reads every caption and tooltip in the current language.
    void retranslate();

    /// The place chosen in the list, if any.
    const places::PlaceHit *chosenPlace() const;
    /// Puts the chosen place's address line on the clipboard; false without one.
    bool copyAddress();
    /// The same in the other language than the interface's.
    bool copyAddressInOtherLanguage();
    /// Opens the check of a pasted address (modal).
    void checkAddress();

    // Parts, for the window's layout and for tests.
    QLineEdit *findBox() const { return m_box; }
    QTreeView *placeList() const { return m_list; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *copyButton() const { return m_copy; }
    QPushButton *copyOtherButton() const { return m_copyOther; }
    QPushButton *checkButton() const { return m_check; }

signals:
    /// The user chose a place: the window shows the first record of `table`
    /// ("ZipCode" or "ZipCodeE") with this code and city (district), which
    /// is row `rowid` unless the window's order puts another first. The
    /// table is the other language's when only that table has the place.
    void placeChosen(const QString &table, const QString &zipCode, const QString &city, qint64 rowid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString word(const char *key) const;
    places::Table shownIn() const;
    void search();
    void choose();
    void showStatus();
    void moveChoice(int step);
    void updateCommands();
    bool copyIn(places::Table language);
    void arrange();

    WordLookup m_word;
    Clipboard m_clipboard;
    QString m_language = QStringLiteral("E");
    places::PlaceIndex m_index;
    places::PlaceIndex::Opener m_open;
    bool m_loadStarted = false;
    bool m_loadAfterPaint = false; // shown, its first load not started yet
    QString m_loadError;
    int m_total = 0;
    bool m_narrow = false;

    QLabel *m_caption = nullptr;
    QLineEdit *m_box = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_copyOther = nullptr;
    QPushButton *m_check = nullptr;
    QLabel *m_status = nullptr;
    QTreeView *m_list = nullptr;
    PlaceResultsModel *m_model = nullptr;
};
