#include "engine/DataControl.h"

#include "engine/Error.h"

namespace engine {

namespace {

void unhook(Recordset &recordset)
{
    recordset.setBeforeNotifier({});
    recordset.setAfterNotifier({});
    recordset.setBeforeStoreHook({});
}

} // namespace

DataControl::~DataControl()
{
    // The window that owns the handlers is going away: close without notifying it.
    if (m_recordset) {
        unhook(*m_recordset);
        m_recordset->Close();
    }
    // A read still on the stack goes on using its cursor when it returns:
    // such a cursor is left for the end of the process rather than freed.
    if (m_recordset && m_recordset->reading())
        (void)m_recordset.release();
    for (auto &rs : m_retired) {
        if (rs->reading())
            (void)rs.release();
    }
}

void DataControl::setRecordset(std::unique_ptr<Recordset> recordset)
{
    if (m_recordset) {
        // Closed while still in place: the Close notification may look at it.
        m_recordset->Close();
        unhook(*m_recordset);
        // A cursor replaced from inside its own read (through the read's
        // progress hook) is freed once that read has returned.
        if (m_recordset->reading())
            m_retired.push_back(std::move(m_recordset));
        m_recordset.reset();
    }
    std::erase_if(m_retired, [](const std::unique_ptr<Recordset> &rs) { return !rs->reading(); });
    m_recordset = std::move(recordset);
    if (m_recordset) {
        m_recordset->setBeforeNotifier([this](Action action) {
            bool save = false;
            for (const BoundField *f : std::as_const(m_fields))
                save = save || f->dataChanged();
            // The save indication is for the handler to read; nothing is stored
            // on a move: only Update writes the marked fields.
            if (!m_validate)
                return;
            Action asked = action;
            m_validate(asked, save);
            if (asked == Action::Cancel && action != Action::Close && action != Action::Unload)
                throw Error(ErrActionCancelled, QStringLiteral("This action was cancelled by an associated object."));
        });
        m_recordset->setAfterNotifier([this] {
            if (m_holdFields)
                return;
            refreshFields();
            if (m_reposition)
                m_reposition();
        });
        m_recordset->setBeforeStoreHook([this] {
            for (BoundField *f : std::as_const(m_fields)) {
                if (f->dataChanged())
                    m_recordset->setField(f->dataField(), f->text());
            }
        });
    }
    refreshFields();
    if (m_reposition)
        m_reposition();
}

void DataControl::bind(BoundField *field)
{
    if (field && !m_fields.contains(field))
        m_fields.append(field);
}

void DataControl::refreshFields()
{
    m_shown.clear();
    for (BoundField *f : std::as_const(m_fields)) {
        QString text;
        if (m_recordset) {
            try {
                const QVariant value = m_recordset->field(f->dataField());
                if (!value.isNull())
                    text = value.toString();
            } catch (const Error &e) {
                // No current row (an empty cursor, BOF/EOF, a deleted row): empty fields.
                if (e.number() != ErrNoCurrentRecord && e.number() != ErrRecordDeleted)
                    throw;
            }
        }
        f->setText(text);
        f->setDataChanged(false);
        m_shown.append(text);
    }
}

namespace {

// The fields keep what they show through the cursor's notifications while it lives.
class HoldFields {
public:
    explicit HoldFields(bool &flag) : m_flag(flag), m_was(flag) { flag = true; }
    ~HoldFields() { m_flag = m_was; }
    HoldFields(const HoldFields &) = delete;
    HoldFields &operator=(const HoldFields &) = delete;

private:
    bool &m_flag;
    bool m_was;
};

} // namespace

void DataControl::reopenAddNew()
{
    if (!m_recordset)
        throw Error(ErrNoCurrentRecord, QStringLiteral("No current record."));
    if (m_recordset->editMode() == Recordset::EditMode::AddNew)
        return;
    const HoldFields hold(m_holdFields);
    m_recordset->AddNew();
    for (BoundField *f : std::as_const(m_fields))
        f->setDataChanged(!f->text().isEmpty());
}

void DataControl::reopenEdit()
{
    if (!m_recordset)
        throw Error(ErrNoCurrentRecord, QStringLiteral("No current record."));
    if (m_recordset->editMode() == Recordset::EditMode::Edit)
        return;
    const QStringList shown = m_shown;
    // Edit and a dropped Edit show the row afresh; here the fields hold what
    // the user typed and must keep it, whatever happens.
    const HoldFields hold(m_holdFields);

    m_recordset->Edit();
    for (qsizetype i = 0; i < m_fields.size() && i < shown.size(); ++i) {
        const QVariant value = m_recordset->field(m_fields.at(i)->dataField());
        const QString stored = value.isNull() ? QString() : value.toString();
        if (stored != shown.at(i)) {
            m_recordset->CancelUpdate();
            throw Error(ErrWriteConflict,
                        QStringLiteral("The data has been changed: another copy of the program saved this record "
                                       "after it was shown. Restore it and correct it again."));
        }
    }
}

} // namespace engine
