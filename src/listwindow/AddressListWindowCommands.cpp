// The commands of the window of a list of addresses: opening and pasting a
// list, its layout and columns, the check and its progress, the user's
// edits and choices, saving, copying and printing labels.
#include "listwindow/AddressListWindow.h"

#include "addresslist/ColumnGuess.h"
#include "addresslist/CsvWriter.h"
#include "listwindow/ListTableModel.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>

using addresslist::CheckedList;
using addresslist::ColumnGuess;
using addresslist::CsvFormat;
using addresslist::Encoding;
using addresslist::ListFile;
using State = CheckedList::State;

namespace {

// What a cell shows of itself beside its column's name.
constexpr int kSampleShown = 40;

// A row gets a label only when its verdict is Agrees or Corrected, or Choose with a place already
// picked (chosen >= 0); a Choose row whose chosen is -1 is counted as left out by printLabels.
bool printable(const CheckedList::Row &row)
{
    return row.state == State::Agrees || row.state == State::Corrected || (row.state == State::Choose && row.chosen >= 0);
}

} // namespace

// Returns true without asking when nothing is modified or the list has no rows. Otherwise it asks
// a Yes/No question whose default is the second button, No, so pressing Enter keeps the list.
// Opening, pasting, changing the format and closing all go through here.
bool AddressListWindow::putAwayAllowed()
{
    if (!m_list.isModified() || m_list.rowCount() == 0)
        return true;
    return platform().msgBox(word("CL063"), MsgStyle::YesNo | MsgStyle::Question | MsgStyle::DefaultButton2)
           == MsgAnswer::Yes;
}

namespace {

// A job the user waits for: a check or a save (reading the rows is not one).
bool working(const CheckedList &list)
{
    // Only Loading, Checking and Saving count as work, so a list that is still being read can be
    // replaced by opening or pasting another. Check, save, copy and print are stricter: they
    // require Job::None.
    return list.job() != CheckedList::Job::None && list.job() != CheckedList::Job::Reading;
}

} // namespace

// An empty path means the file dialog was cancelled.
void AddressListWindow::openFile()
{
    if (working(m_list))
        return;
    const QString path = platform().openFileName(this, word("CL001"), word("CL064"));
    if (!path.isEmpty())
        openPath(path);
}

// Returns false when a job runs, when the user keeps the current list, or when opened() rejects
// the file.
bool AddressListWindow::openPath(const QString &path)
{
    if (working(m_list) || !putAwayAllowed())
        return false;
    QString error;
    const ListFile::Status status = m_list.open(path, &error);
    return opened(status, error);
}

// Text that is only whitespace is refused before putAwayAllowed asks anything, so a blank
// clipboard never costs the user an unsaved list.
void AddressListWindow::pasteCells()
{
    if (working(m_list))
        return;
    const QString text = QGuiApplication::clipboard()->text();
    if (text.trimmed().isEmpty()) {
        platform().msgBox(word("CL058"), MsgStyle::Exclamation);
        return;
    }
    if (!putAwayAllowed())
        return;
    QString error;
    opened(m_list.openText(text, &error), error);
}

// Each failing status shows a message and returns false, leaving the window as it was. On Ok the
// order matters: the model is reset before the format and columns are shown, and the columns are
// guessed and sized before reading starts. Polling then begins so that rows appear in the table as
// they are read.
bool AddressListWindow::opened(ListFile::Status status, const QString &error)
{
    switch (status) {
    case ListFile::Status::Empty:
        platform().msgBox(word("CL047"), MsgStyle::Exclamation);
        return false;
    case ListFile::Status::Binary:
        platform().msgBox(word("CL048"), MsgStyle::Exclamation);
        return false;
    case ListFile::Status::CannotOpen:
        platform().msgBox(word("CL049").arg(error), MsgStyle::Exclamation);
        return false;
    case ListFile::Status::Ok:
        break;
    }
    // A pasted list has no path, so a fixed word stands where the file name would be.
    m_file->setText(m_list.path().isEmpty() ? word("CL098") : QDir::toNativeSeparators(m_list.path()));
    m_model->reset();
    showFormat();
    guessColumns();
    sizeColumns();
    m_list.startReading();
    startPolling();
    m_columns->setFocus(Qt::OtherFocusReason);
    return true;
}

void AddressListWindow::showFormat()
{
    const CsvFormat &format = m_list.format();
    // findData looks for the entry whose data is the enum's integer; when none matches, index -1
    // leaves the combo box empty.
    m_encoding->setCurrentIndex(m_encoding->findData(int(format.encoding)));
    m_separator->setCurrentIndex(m_separator->findData(int(format.separator)));
    m_header->setChecked(format.header);
}

// The user chose another encoding, separator or header: the list is read anew.
void AddressListWindow::formatChosen()
{
    if (working(m_list) || !m_list.isOpen())
        return;
    // When the user keeps the list, the controls are set back to the list's format so they show no
    // choice that was not applied.
    if (!putAwayAllowed()) {
        showFormat();
        return;
    }
    CsvFormat format = m_list.format();
    format.encoding = Encoding(m_encoding->currentData().toInt());
    // The count of byte-order-mark bytes depends on the encoding, so it is asked of the list again
    // for the newly chosen one.
    format.bomBytes = m_list.byteOrderMarkOf(format.encoding);
    format.separator = char16_t(m_separator->currentData().toInt());
    format.header = m_header->isChecked();
    QString error;
    const bool read = m_list.setFormat(format, &error);
    // The model is reset whether or not reading succeeded, because the list's rows are gone either
    // way. On failure only the commands are updated, and no reading starts.
    m_model->reset();
    if (!read) {
        platform().msgBox(word("CL049").arg(error), MsgStyle::Exclamation);
        updateCommands();
        return;
    }
    guessColumns();
    sizeColumns();
    m_list.startReading();
    startPolling();
}

// Once place data is loaded, a cell counts as naming a place when ListCheck::namesPlace finds it
// in that data. Before that, ColumnGuess::looksLikeAddress decides.
void AddressListWindow::guessColumns()
{
    const places::PlaceData *data = m_list.data();
    std::function<bool(const QString &)> namesPlace = &ColumnGuess::looksLikeAddress;
    if (data)
        namesPlace = [data](const QString &cell) { return addresslist::ListCheck::namesPlace(*data, cell); };
    const bool header = m_list.format().header;
    const QList<int> guessed =
        ColumnGuess::addressColumns(header ? m_list.header() : QStringList(), m_list.sample(), namesPlace);
    // The blocker keeps m_columns from emitting its change signals while items are removed, added
    // and ticked; it lifts when this function returns.
    const QSignalBlocker block(m_columns);
    m_columns->clear();
    for (int c = 0; c < m_list.columnCount(); ++c) {
        const QString name = header ? m_list.header().value(c).trimmed() : QString();
        QString first;
        // Takes the column's first sample cell that is not blank after simplifying. The assignment
        // inside the condition keeps that value when the loop breaks; if every cell is blank,
        // first ends empty.
        for (const QStringList &row : m_list.sample())
            if (!(first = row.value(c).simplified()).isEmpty())
                break;
        // For example, a 50-character cell becomes its first 39 characters plus an ellipsis, 40 in
        // all.
        if (first.size() > kSampleShown)
            first = first.left(kSampleShown - 1) + QChar(0x2026);
        // A column without a header name gets word CL012 filled in with its 1-based number. The
        // sample is appended after a dash only when one was found.
        auto *item = new QListWidgetItem(QStringLiteral("%1. %2").arg(c + 1).arg(name.isEmpty() ? word("CL012").arg(c + 1) : name)
                                             + (first.isEmpty() ? QString() : QStringLiteral(" — ") + first),
                                         m_columns);
        // The column's index is stored in UserRole, so addressColumns reads it back without
        // parsing the item's text.
        item->setData(Qt::UserRole, c);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(guessed.contains(c) ? Qt::Checked : Qt::Unchecked);
    }
    // The first guessed column becomes current, else column 0.
    if (m_columns->count() > 0)
        m_columns->setCurrentRow(guessed.isEmpty() ? 0 : guessed.front());
    // The model learns only the guessed columns here. Ticks the user changes later are read by
    // addressColumns when Check runs.
    m_model->setAddressColumns(guessed);
}

// Returns the indices of the ticked items in list order, which is ascending column order because
// guessColumns adds one item per column from 0 up.
QList<int> AddressListWindow::addressColumns() const
{
    QList<int> columns;
    for (int i = 0; i < m_columns->count(); ++i)
        if (m_columns->item(i)->checkState() == Qt::Checked)
            columns.append(m_columns->item(i)->data(Qt::UserRole).toInt());
    return columns;
}

void AddressListWindow::check()
{
    // Unlike opening, a check waits even for Reading to end, and it needs an open list with rows.
    if (m_list.job() != CheckedList::Job::None || !m_list.isOpen() || m_list.rowCount() == 0)
        return;
    const QList<int> columns = addressColumns();
    if (columns.isEmpty()) {
        platform().msgBox(word("CL057"), MsgStyle::Exclamation);
        m_columns->setFocus(Qt::OtherFocusReason);
        return;
    }
    const int language = m_language->currentData().toInt();
    // A negative language value means no table is chosen (nullopt); any other value becomes a
    // places::Table.
    const std::optional<places::Table> shownIn =
        language < 0 ? std::nullopt : std::optional<places::Table>(places::Table(language));
    if (!m_list.startChecking(columns, shownIn, m_services.openDatabase))
        return;
    // The shown row is remembered before the reset so keepCurrent can make it current again; when
    // it is hidden or unset, shown position 0 is used.
    const int row = m_shownRow;
    m_model->reset();
    keepCurrent(row, 0);
    startPolling();
}

void AddressListWindow::cancel()
{
    m_list.cancel();
}

// Sets the bar to 0 of 1000 and updates the commands, then polls once at once, so a job that has
// already ended is finished without the timer. The timer starts only while a job remains.
void AddressListWindow::startPolling()
{
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    updateCommands();
    poll();
    if (m_list.job() != CheckedList::Job::None)
        m_poll->start();
}

// Handles events up to 20 ms at a time and polls on each pass. It returns whether the job has
// ended by the deadline; with msecs 0 it returns at once.
bool AddressListWindow::waitForJob(int msecs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_list.job() != CheckedList::Job::None && timer.elapsed() < msecs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        poll();
    }
    return m_list.job() == CheckedList::Job::None;
}

// Takes the list's progress and tells the model about appended rows and the changed range before
// the bar, status and counts are redrawn.
void AddressListWindow::poll()
{
    if (!m_list.isOpen())
        return;
    const CheckedList::Progress p = m_list.poll();
    m_model->rowsAdded(p.added);
    m_model->rowsChanged(p.changedFrom, p.changedTo);
    // English number formatting is used whatever the system locale is.
    const QLocale numbers(QLocale::English);
    // done is capped at total and scaled to 0..1000; for example, 250 of 1000 gives 250, and a
    // total of 0 gives 0. Saving shows this divided by 10 as a percentage, so 250 shows as 25.
    const auto permille = [&p] { return p.total > 0 ? int(1000 * std::min(p.done, p.total) / p.total) : 0; };
    switch (p.job) {
    case CheckedList::Job::Reading:
        m_progress->setRange(0, 1000);
        m_progress->setValue(permille());
        m_status->setText(word("CL041").arg(numbers.toString(m_list.rowCount())));
        break;
    case CheckedList::Job::Loading:
        // A 0..0 range makes QProgressBar show a busy indicator instead of a fraction.
        m_progress->setRange(0, 0); // as long as it takes
        m_status->setText(word("CL042"));
        break;
    case CheckedList::Job::Checking:
        m_progress->setRange(0, 1000);
        m_progress->setValue(permille());
        m_status->setText(word("CL043").arg(numbers.toString(p.done), numbers.toString(p.total)));
        break;
    case CheckedList::Job::Saving:
        m_progress->setRange(0, 1000);
        m_progress->setValue(permille());
        m_status->setText(word("CL096").arg(permille() / 10));
        break;
    case CheckedList::Job::None:
        break;
    }
    showCounts();
    // Otherwise the row below the table is redrawn only in two cases: none is shown yet but the
    // table now has a current index, or the shown row lies in the changed range (changedFrom < 0
    // means nothing changed).
    if (p.finished)
        finished(p);
    else if (m_shownRow < 0 ? m_table->currentIndex().isValid()
                            : (m_shownRow >= p.changedFrom && m_shownRow <= p.changedTo && p.changedFrom >= 0))
        showRow();
}

void AddressListWindow::finished(const CheckedList::Progress &p)
{
    // The bar is filled only when the job ended without cancel, error or p.changed. Errors and
    // p.changed also raise a message box; an ordinary end only sets the status text.
    m_poll->stop();
    m_progress->setRange(0, 1000);
    if (!p.cancelled && p.error.isEmpty() && !p.changed)
        m_progress->setValue(1000);
    const QLocale numbers(QLocale::English);
    QString text;
    bool notice = true;
    if (!p.error.isEmpty()) {
        // The error text follows the job: Loading and Saving have their own words, and any other
        // job uses the same word as a failed read of the file.
        text = p.job == CheckedList::Job::Loading ? word("CL066").arg(p.error)
               : p.job == CheckedList::Job::Saving ? word("CL059").arg(p.error)
                                                   : word("CL049").arg(p.error);
    } else if (p.changed) {
        text = word("CL061");
    } else {
        notice = false;
        // The number of Unreadable rows is added to the status after every job but a save.
        const qint64 unread = m_list.counts()[size_t(State::Unreadable)];
        switch (p.job) {
        case CheckedList::Job::Reading:
            text = p.cancelled ? word("CL046").arg(numbers.toString(m_list.rowCount()))
                               : word("CL099").arg(numbers.toString(m_list.rowCount()));
            break;
        case CheckedList::Job::Loading:
        case CheckedList::Job::Checking:
            // A check cancelled while still loading has checked no rows, so 0 is reported.
            text = p.cancelled ? word("CL045").arg(numbers.toString(p.job == CheckedList::Job::Loading ? 0 : p.done))
                               : word("CL044").arg(numbers.toString(m_list.rowCount()));
            break;
        case CheckedList::Job::Saving:
            // A cancelled save leaves the status empty.
            text = p.cancelled ? QString()
                               : word("CL060").arg(numbers.toString(m_list.rowCount()),
                                                   QDir::toNativeSeparators(m_savingTo));
            break;
        case CheckedList::Job::None:
            break;
        }
        if (unread > 0 && p.job != CheckedList::Job::Saving)
            text += u' ' + word("CL056").arg(numbers.toString(unread));
    }
    m_status->setText(text);
    updateCommands();
    showRow();
    if (notice)
        platform().msgBox(text, MsgStyle::Exclamation);
}

void AddressListWindow::keepCurrent(int listRow, int shownAt)
{
    // shownRow gives -1 when the filter hides the list row. Then shownAt is clamped to the last
    // shown row; for example, shownAt 7 with 5 rows shown gives 4. With no rows shown the result
    // is -1 and nothing becomes current. The current column is kept, or column 0 when there is
    // none.
    int shown = m_model->shownRow(listRow);
    if (shown < 0)
        shown = std::min(shownAt, m_model->rowCount() - 1);
    if (shown >= 0)
        m_table->setCurrentIndex(m_model->index(shown, std::max(0, m_table->currentIndex().column())));
    showRow();
}

void AddressListWindow::checkRowAgain()
{
    const int row = m_shownRow;
    if (row < 0 || m_list.job() != CheckedList::Job::None)
        return;
    // The table position is taken before the edit because the edited row may then fall outside the
    // filter, and keepCurrent needs its old place.
    const int shownAt = m_table->currentIndex().row();
    if (!m_list.edit(row, m_rowAddress->toPlainText()))
        return;
    // Without place data the row could not be checked against the places, so the status says so
    // (word CL097).
    if (!m_list.data())
        m_status->setText(word("CL097"));
    m_model->rowsChanged(row, row);
    showCounts();
    keepCurrent(row, shownAt);
}

void AddressListWindow::useChosenPlace()
{
    const int row = m_shownRow;
    // The index of the chosen entry in m_fits is passed to choose as the place's index.
    const int fit = m_fits->currentRow();
    if (row < 0 || fit < 0 || m_list.job() != CheckedList::Job::None)
        return;
    const int shownAt = m_table->currentIndex().row();
    if (!m_list.choose(row, fit))
        return;
    m_model->rowsChanged(row, row);
    showCounts();
    keepCurrent(row, shownAt);
    m_table->setFocus(Qt::OtherFocusReason);
}

void AddressListWindow::save()
{
    if (m_list.job() != CheckedList::Job::None || m_list.rowCount() == 0)
        return;
    // The suggested name sits beside the source; for example, /data/list.csv gives
    // /data/list-checked.csv. A pasted list suggests checked.csv.
    const QFileInfo source(m_list.path());
    const QString suggested = m_list.path().isEmpty()
                                  ? QStringLiteral("checked.csv")
                                  : source.absoluteDir().filePath(source.completeBaseName() + QStringLiteral("-checked.csv"));
    const QString target = platform().saveFileName(this, word("CL037").remove(u'&'), suggested,
                                                   QStringLiteral("CSV (*.csv)"));
    if (target.isEmpty())
        return;
    // Writing over the list's own file is refused. exists() is tested first because
    // canonicalFilePath is empty for a file that does not exist; canonical paths make links and
    // relative parts compare equal.
    if (!m_list.path().isEmpty() && QFileInfo(target).exists()
        && QFileInfo(target).canonicalFilePath() == source.canonicalFilePath()) {
        platform().msgBox(word("CL065"), MsgStyle::Exclamation);
        return;
    }
    // Kept so that finished() can name the file once the save ends.
    m_savingTo = target;
    if (m_list.startSaving(target))
        startPolling();
}

// The rows selected, when several are; else every row shown.
QList<int> AddressListWindow::rowsToUse() const
{
    // The selected rows are sorted because the selection follows the order of the user's clicks. A
    // single selected row counts as no selection, so every shown row is used.
    QList<int> rows;
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    if (selected.size() > 1) {
        for (const QModelIndex &index : selected)
            rows.append(m_model->listRow(index.row()));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    for (int i = 0; i < m_model->rowCount(); ++i)
        rows.append(m_model->listRow(i));
    return rows;
}

void AddressListWindow::copyTable()
{
    copyRows(rowsToUse());
}

void AddressListWindow::copyRows(const QList<int> &rows)
{
    if (m_list.job() != CheckedList::Job::None || rows.isEmpty())
        return;
    // The copy has a header line (the list's header, or "column N" when there is none) followed by
    // ListCheck::outputColumns. Each row gives its own cells plus its outcome's cells, and the
    // lines are joined with newlines, ending with one.
    platform().setBusyPointer(true);
    QStringList header;
    for (int c = 0; c < m_list.columnCount(); ++c)
        header << (m_list.format().header ? m_list.header().at(c) : QStringLiteral("column %1").arg(c + 1));
    QStringList lines{addresslist::CsvWriter::tabLine(header + addresslist::ListCheck::outputColumns())};
    for (const int row : rows)
        lines << addresslist::CsvWriter::tabLine(m_list.cells(row) + m_list.outcome(row).cells());
    QGuiApplication::clipboard()->setText(lines.join(u'\n') + u'\n');
    platform().setBusyPointer(false);
    m_status->setText(word("CL062").arg(QLocale(QLocale::English).toString(rows.size())));
}

void AddressListWindow::printLabels()
{
    if (m_list.job() != CheckedList::Job::None || m_list.rowCount() == 0)
        return;
    // Counts printable and left-out rows among those to be used; both counts go to the dialog.
    int labels = 0, leftOut = 0;
    for (const int row : rowsToUse())
        (printable(m_list.row(row)) ? labels : leftOut) += 1;
    if (labels == 0) {
        platform().msgBox(word("CL092"), MsgStyle::Exclamation);
        return;
    }
    QStringList columns;
    // The list's columns start at the model's column 2, so the model's header supplies their
    // captions from there on.
    for (int c = 0; c < m_list.columnCount(); ++c)
        columns << m_model->headerData(c + 2, Qt::Horizontal, Qt::DisplayRole).toString();
    // A name column is suggested from the header through ColumnGuess::nameColumn, or -1 when the
    // list has no header.
    LabelDialog dialog(m_services.word, columns, m_list.format().header ? ColumnGuess::nameColumn(m_list.header()) : -1,
                       labels, leftOut, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const LabelDialog::Choice choice = dialog.choice();
    QString pdf;
    // No printer in the choice means the labels go to a PDF. A file is asked for, with
    // "-labels.pdf" beside the source suggested, and an empty answer stops printing.
    if (choice.printer.isEmpty()) {
        const QFileInfo source(m_list.path());
        pdf = platform().saveFileName(this, word("CL067"),
                                      m_list.path().isEmpty()
                                          ? QStringLiteral("labels.pdf")
                                          : source.absoluteDir().filePath(source.completeBaseName() + QStringLiteral("-labels.pdf")),
                                      word("CL088"));
        if (pdf.isEmpty())
            return;
    }
    printLabelsTo(choice, pdf);
}

bool AddressListWindow::printLabelsTo(const LabelDialog::Choice &choice, const QString &pdf)
{
    QList<LabelText> texts;
    // Each printable row among those used gives a label with its name cell (when nameColumn >= 0)
    // and its address as written.
    for (const int row : rowsToUse())
        if (printable(m_list.row(row)))
            texts.append({choice.nameColumn >= 0 ? m_list.cells(row).value(choice.nameColumn) : QString(),
                          m_list.written(row)});
    QPrinter printer(QPrinter::HighResolution);
    if (!pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    } else {
        printer.setPrinterName(choice.printer);
    }
    printer.setDocName(word("CL067"));
    const LabelPrinter::Envelope envelope{choice.printSender, choice.sender, word("CL093"), word("CL094")};
    // Uses the interface's font family when the services provide one, else the window's own font
    // family.
    const QString family = m_services.font ? m_services.font().family() : font().family();
    platform().setBusyPointer(true);
    QString error;
    const int pages = LabelPrinter::print(printer, choice.layout, texts, family, envelope, &error);
    platform().setBusyPointer(false);
    // A result of zero pages is treated as failure and reported with a message box.
    if (pages == 0) {
        platform().msgBox(word("CL089"), MsgStyle::Exclamation);
        return false;
    }
    // The status shows how many labels were printed and on how many pages.
    m_status->setText(word("CL091").arg(texts.size()).arg(pages));
    return true;
}

void AddressListWindow::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open when the user chooses to keep the list. Otherwise
    // the timer stops before the job is cancelled, so no poll runs while the window closes.
    if (!putAwayAllowed()) {
        event->ignore();
        return;
    }
    m_poll->stop();
    m_list.cancel();
    event->accept();
}
