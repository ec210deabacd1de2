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
}

void DataControl::setRecordset(std::unique_ptr<Recordset> recordset)
{
    if (m_recordset) {
        // Closed while still in place: the Close notification may look at it.
        m_recordset->Close();
        unhook(*m_recordset);
        m_recordset.reset();
    }
    m_recordset = std::move(recordset);
    if (m_recordset) {
        m_recordset->setBeforeNotifier([this](Action action) {
            bool save = false;
            for (const BoundField *f : std::as_const(m_fields))
                save = save || f->dataChanged();
            // The save indication is for the handler to read; nothing is stored
            // on a move: only Update writes the marked fields.
            if (m_validate)
                m_validate(action, save);
        });
        m_recordset->setAfterNotifier([this] {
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
    }
}

} // namespace engine
