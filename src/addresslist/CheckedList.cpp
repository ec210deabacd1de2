/*
 * Holds a delimited address list as row offsets only and reads the cells again on demand, through
 * a second reader and a cache of up to 2000 rows. Opening from a path, or from pasted text stored
 * in a temporary file, stops any job and first checks that the file opens. readHead then reloads
 * the header, a sample of up to 30 unbroken rows and the cell reader; if it fails, the path is
 * cleared so the list counts as closed. A check's result becomes a Row through rowOutcome, and
 * apply stores it, with setState keeping m_counts in step. choose and edit are refused while a job
 * runs, and both mark the list modified.
 */
#include "addresslist/CheckedList.h"

#include "addresslist/CheckedListShared.h"
#include "addresslist/ColumnGuess.h"
#include "addresslist/ListSniffer.h"
#include "places/PlaceData.h"
#include "places/PlaceQuery.h"

#include <QFileInfo>

using places::AddressCheck;

namespace addresslist {

namespace {

// Broken records are skipped and do not count toward these 30.
constexpr int kSampleRows = 30;

} // namespace

CheckedList::CheckedList() = default;

CheckedList::~CheckedList()
{
    // The job thread captures `this`, so it must be stopped and joined before the members go away.
    stopJob();
}

ListFile::Status CheckedList::open(const QString &path, QString *error)
{
    stopJob();
    return openFile(path, error, nullptr);
}

ListFile::Status CheckedList::openText(const QString &text, QString *error)
{
    stopJob();
    auto file = std::make_unique<QTemporaryFile>();
    // The text is written as UTF-8 and flushed so that ListFile, which opens by path, sees every
    // byte.
    if (!file->open() || file->write(text.toUtf8()) < 0 || !file->flush()) {
        if (error)
            *error = file->errorString();
        return ListFile::Status::CannotOpen;
    }
    const QString path = file->fileName();
    // The temporary file object moves into the list, which keeps it, and so the file it names,
    // alive while rows are read from that path.
    return openFile(path, error, std::move(file));
}

// The list that was open stays as it was unless `path` opens.
ListFile::Status CheckedList::openFile(const QString &path, QString *error, std::unique_ptr<QTemporaryFile> pasted)
{
    // This ListFile only checks that the file opens and guesses its format; readHead reads it
    // again.
    ListFile file;
    const ListFile::Status status = file.open(path);
    if (status != ListFile::Status::Ok) {
        if (error)
            *error = file.error();
        return status;
    }
    QFile head(path);
    // m_head keeps the first kHeadBytes so byteOrderMarkOf can test them later.
    if (head.open(QIODevice::ReadOnly))
        m_head = head.read(ListSniffer::kHeadBytes);
    m_path = path;
    // m_pasted makes path() return an empty string for a pasted list.
    m_pasted = pasted != nullptr;
    m_pastedFile = std::move(pasted);
    m_format = file.guessedFormat();
    // Edits, columns and loaded places belong to the previous list. m_rows is cleared by readHead.
    m_edits.clear();
    m_columns.clear();
    m_data.reset();
    m_modified = false;
    if (!readHead(error)) {
        // An empty path makes isOpen() false.
        m_path.clear();
        return ListFile::Status::CannotOpen;
    }
    return status;
}

bool CheckedList::setFormat(const CsvFormat &format, QString *error)
{
    stopJob();
    m_format = format;
    // Edits are keyed by row index, and a new format can split rows differently, so they are
    // dropped.
    m_edits.clear();
    return readHead(error);
}

int CheckedList::byteOrderMarkOf(Encoding encoding) const
{
    const QByteArray mark = TextEncoding::byteOrderMark(encoding);
    // If m_head begins with the encoding's mark, returns the mark's length, for example 3 for the
    // UTF-8 mark; otherwise, or when the encoding has no mark, returns 0.
    return !mark.isEmpty() && m_head.startsWith(mark) ? int(mark.size()) : 0;
}

// The header and the first rows; every row is read again from the top.
bool CheckedList::readHead(QString *error)
{
    // Rows, counts and cached cells describe the old layout; startReading fills the rows again.
    m_rows.clear();
    m_counts = {};
    m_cellCache.clear();
    m_cellReader.reset();
    m_cellFile.close();
    m_sample.clear();
    ListFile file;
    // Only CannotOpen counts as a failure here; other open statuses go on to start().
    if (file.open(m_path) == ListFile::Status::CannotOpen || !file.start(m_format)) {
        if (error)
            *error = file.error();
        return false;
    }
    m_header = file.header();
    CsvRecord record;
    while (m_sample.size() < kSampleRows && file.next(record))
        if (!record.broken())
            m_sample.append(record.cells);
    m_cellFile.setFileName(m_path);
    // If this open fails, m_cellReader stays null and cells() returns empty cells for every row.
    if (m_cellFile.open(QIODevice::ReadOnly))
        m_cellReader = std::make_unique<CsvReader>(m_cellFile, m_format);
    return true;
}

QStringList CheckedList::cells(int i)
{
    if (const QStringList *cached = m_cellCache.object(i))
        return *cached;
    QStringList cells;
    const Row &r = row(i);
    CsvRecord record;
    // The seek is skipped when the reader already stands at the row's offset, as when rows 10, 11
    // and 12 are shown in turn. The record must start at the expected offset; otherwise the cells
    // stay empty.
    if (m_cellReader && (m_cellReader->position() == r.offset || m_cellReader->seek(r.offset, r.line))
        && m_cellReader->next(record) && record.offset == r.offset) {
        ListFile::fitToColumns(record, columnCount(), m_format.separator);
        // For a broken record, its whole text goes into the first cell.
        cells = record.broken() ? QStringList{record.text} : record.cells;
    }
    // Pads or cuts to the header's width so callers can index every column.
    cells.resize(columnCount());
    // The cache takes the new list and may evict older rows.
    m_cellCache.insert(i, new QStringList(cells));
    return cells;
}

QString CheckedList::address(int i)
{
    // The user's edit wins, even for a row that could not be read.
    if (const auto edit = m_edits.constFind(i); edit != m_edits.constEnd())
        return *edit;
    // An unreadable row that has no edit has no address.
    if (row(i).problem != CsvRecord::Problem::None)
        return {};
    return ColumnGuess::join(cells(i), m_columns);
}

QString CheckedList::written(int i)
{
    const Row &r = row(i);
    if (!r.written.isEmpty())
        return r.written;
    // Nothing was found for an unchecked or unreadable row, so it has nothing to write.
    if (r.state == State::NotChecked || r.state == State::Unreadable)
        return {};
    return address(i).trimmed();
}

RowOutcome CheckedList::outcomeOf(int i, const QString &given) const
{
    // Indexed by State. NotChecked and Unreadable map to empty words, but both return before the
    // lookup.
    static const QString kWords[] = {QString(), QStringLiteral("agrees"), QStringLiteral("corrected"),
                                      QStringLiteral("choose"), QStringLiteral("unknown"), QString()};
    RowOutcome outcome;
    const Row &r = row(i);
    if (r.state == State::NotChecked || r.state == State::Unreadable)
        return outcome;
    outcome.verdict = kWords[int(r.state)];
    outcome.address = r.written.isEmpty() ? given.trimmed() : r.written;
    if (const std::optional<places::PlaceHit> hit = place(i)) {
        outcome.code = hit->zipCode;
        // A district-only hit leaves the sub-district empty.
        outcome.subDistrict = hit->districtOnly ? QString() : hit->subDistrict;
        outcome.district = hit->district;
        outcome.province = hit->province;
        outcome.place = hit->place;
    }
    return outcome;
}

std::optional<places::PlaceHit> CheckedList::place(int i) const
{
    const Row &r = row(i);
    // Nothing without a place, or before a check has loaded places.
    if (!r.hasPlace || !m_data)
        return std::nullopt;
    return places::PlaceQuery::describe(*m_data, r.place, r.shownIn);
}

void CheckedList::setState(Row &row, State state)
{
    // Moves the row from its old state's count to its new one, so the counts always sum to
    // rowCount. This assumes the old state was already counted.
    --m_counts[size_t(row.state)];
    row.state = state;
    ++m_counts[size_t(row.state)];
}

CheckedList::Row CheckedList::rowOutcome(const Row &base, const AddressCheck &check, const QString &address,
                                         int chosen) const
{
    const RowOutcome outcome = ListCheck::outcome(check, address, m_language, chosen);
    Row r = base;
    switch (check.verdict) {
    case AddressCheck::Verdict::Agrees: r.state = State::Agrees; break;
    case AddressCheck::Verdict::Corrected: r.state = State::Corrected; break;
    case AddressCheck::Verdict::Choose: r.state = State::Choose; break;
    case AddressCheck::Verdict::Unknown: r.state = State::Unknown; break;
    }
    // written is empty when the outcome equals the trimmed address: " 12 Main Rd " against "12
    // Main Rd" gives empty, and written() then falls back to the address.
    r.written = outcome.address == address.trimmed() ? QString() : outcome.address;
    r.hasPlace = outcome.place.has_value();
    r.place = outcome.place.value_or(0);
    // The language chosen for the list wins over the address's own.
    r.shownIn = m_language.value_or(check.language);
    // chosen is kept only for a Choose row that has a place; otherwise it is -1.
    r.chosen = r.state == State::Choose && r.hasPlace ? qint8(chosen) : qint8(-1);
    return r;
}

void CheckedList::apply(const Result &result)
{
    Row &r = m_rows[size_t(result.row)];
    const State state = result.outcome.state;
    r.written = result.outcome.written;
    r.place = result.outcome.place;
    r.hasPlace = result.outcome.hasPlace;
    r.shownIn = result.outcome.shownIn;
    r.chosen = result.outcome.chosen;
    // The state is set last, through setState, so the counts move with it.
    setState(r, state);
}

AddressCheck CheckedList::checkOf(int i)
{
    // Returns an empty check before places are loaded, for an out-of-range row, or when the
    // address is blank.
    if (!m_data || i < 0 || i >= rowCount())
        return {};
    const QString text = address(i);
    if (text.trimmed().isEmpty())
        return {};
    return places::AddressChecker::check(*m_data, text);
}

bool CheckedList::choose(int i, int fit)
{
    if (m_job != Job::None || i < 0 || i >= rowCount() || row(i).state != State::Choose)
        return false;
    const AddressCheck check = checkOf(i);
    // The address is checked again now, and `fit` must index that check's fits.
    if (check.verdict != AddressCheck::Verdict::Choose || fit < 0 || fit >= check.fits.size())
        return false;
    apply({i, rowOutcome(row(i), check, address(i), fit)});
    m_modified = true;
    return true;
}

bool CheckedList::edit(int i, const QString &address)
{
    if (m_job != Job::None || i < 0 || i >= rowCount())
        return false;
    // The edit is stored even when no places are loaded yet; the next startChecking uses it.
    m_edits.insert(i, address);
    m_modified = true;
    if (!m_data)
        return true;
    // A blank edit makes the row Unknown with no place.
    if (address.trimmed().isEmpty()) {
        Row r = row(i);
        r.state = State::Unknown;
        r.written.clear();
        r.hasPlace = false;
        r.chosen = -1;
        apply({i, r});
        return true;
    }
    // Checked at once, with no fit chosen.
    apply({i, rowOutcome(row(i), places::AddressChecker::check(*m_data, address), address, -1)});
    return true;
}

} // namespace addresslist
