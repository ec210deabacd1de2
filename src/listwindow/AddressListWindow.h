#pragma once

#include "addresslist/CheckedList.h"
#include "listwindow/LabelDialog.h"
#include "listwindow/LabelPrinter.h"

#include <QWidget>
#include <functional>

class ListTableModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

/// File > Check a list of addresses: a window of its own. The user opens a
/// CSV or tab-separated file, or pastes cells from a spreadsheet; the
/// encoding, separator and header are told from the file and can be
/// changed; the columns that hold the address are guessed and can be
/// ticked. Check reads the places afresh and checks every row on threads
/// of their own, with a progress bar and Cancel, filling the table as it
/// goes: each row's verdict (a word, and a colour behind it), the address
/// as it should be written and its place. The table shows all rows or only
/// those of some verdicts, with the counts; the current row's verdict is
/// explained below it, its address can be edited and checked again, and
/// where several places fit the user chooses one. The list is saved as CSV,
/// copied as tab-separated cells, or printed as address labels.
class AddressListWindow : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::function<QString(const QString &key)> word; ///< the interface's texts (GetWord)
        std::function<QFont()> font;                     ///< the interface's font
        addresslist::CheckedList::Opener openDatabase;   ///< a connection for reading the places
        std::function<void(QWidget *owner)> showHelp;    ///< the help (F1)
    };

    explicit AddressListWindow(Services services, QWidget *parent = nullptr);
    ~AddressListWindow() override;

    /// Every caption in the interface's language, and its font.
    void retranslate();

    // Commands, as the buttons and keys run them.
    void openFile();
    /// Opens `path` (after asking, when what was checked is not saved).
    bool openPath(const QString &path);
    void pasteCells();
    void check();
    void cancel();
    void checkRowAgain();
    void useChosenPlace();
    void save();
    void copyTable();
    void printLabels();
    /// Prints the labels of the rows shown (the selected ones, when several
    /// are) as `choice` says, to `pdf` when it names a file.
    bool printLabelsTo(const LabelDialog::Choice &choice, const QString &pdf);

    addresslist::CheckedList &list() { return m_list; }
    ListTableModel *model() const { return m_model; }
    /// Waits while a job runs, taking in what it does (tests).
    bool waitForJob(int msecs);

    QTableView *table() const { return m_table; }
    QListWidget *columnList() const { return m_columns; }
    QComboBox *filterBox() const { return m_filter; }
    QPlainTextEdit *rowAddress() const { return m_rowAddress; }
    QListWidget *fitList() const { return m_fits; }
    QLabel *statusLabel() const { return m_status; }
    QLabel *countsLabel() const { return m_counts; }
    QProgressBar *progressBar() const { return m_progress; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString word(const char *key) const;
    void buildControls();
    void layOut();
    void installKeys();
    bool putAwayAllowed();
    bool opened(addresslist::ListFile::Status status, const QString &error);
    void showFormat();
    void formatChosen();
    void guessColumns();
    QList<int> addressColumns() const;
    void startPolling();
    void poll();
    void finished(const addresslist::CheckedList::Progress &progress);
    void showCounts();
    /// Widths of the table's columns for what they hold.
    void sizeColumns();
    void showRow();
    void updateCommands();
    QList<int> rowsToUse() const;
    void copyRows(const QList<int> &rows);
    /// After a row changed: the same row current again, else (a filter put
    /// it away) the row now at its place.
    void keepCurrent(int listRow, int shownAt);
    QString problemText(addresslist::CsvRecord::Problem problem) const;

    Services m_services;
    addresslist::CheckedList m_list;
    ListTableModel *m_model = nullptr;
    QTimer *m_poll = nullptr;
    int m_shownRow = -1; ///< the list's row shown below the table
    QString m_savingTo;  ///< the file a save writes
    bool m_placed = false;

    QPushButton *m_open = nullptr, *m_paste = nullptr;
    QLabel *m_file = nullptr;
    QLabel *m_encodingCaption = nullptr, *m_separatorCaption = nullptr;
    QComboBox *m_encoding = nullptr, *m_separator = nullptr;
    QCheckBox *m_header = nullptr;
    QLabel *m_columnsCaption = nullptr;
    QListWidget *m_columns = nullptr;
    QLabel *m_languageCaption = nullptr;
    QComboBox *m_language = nullptr;
    QPushButton *m_check = nullptr, *m_cancel = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_filterCaption = nullptr;
    QComboBox *m_filter = nullptr;
    QLabel *m_counts = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_rowVerdict = nullptr;
    QLabel *m_rowAddressCaption = nullptr;
    QPlainTextEdit *m_rowAddress = nullptr;
    QPushButton *m_rowCheck = nullptr;
    QLabel *m_fitsCaption = nullptr;
    QListWidget *m_fits = nullptr;
    QPushButton *m_useFit = nullptr;
    QLabel *m_writtenCaption = nullptr;
    QPlainTextEdit *m_written = nullptr;
    QPushButton *m_save = nullptr, *m_copy = nullptr, *m_print = nullptr, *m_close = nullptr;
};
