// The window reads the database again: F5 or Record > Refresh, and by itself
// when it comes back to the front after another copy changed the records.
#include "zipcode/FrmZipCode.h"

#include "platform/ProgramState.h"
#include "engine/Criteria.h"
#include "engine/Database.h"
#include "engine/Error.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/RecordStore.h"
#include "zipcode/StateTree.h"

#include <QApplication>
#include <QProgressBar>
#include <QTimer>

namespace {

// How long the window leaves the storage alone after a check found it away.
constexpr qint64 kCheckRestMs = 60000;
// How soon a check put off by a fill under way comes again.
constexpr int kCheckAgainMs = 100;

} // namespace

void FrmZipCode::refreshData()
{
    // A changed correction is left first, as every move leaves it.
    if (!m_commands->AskToSave())
        return;
    reread();
}

void FrmZipCode::checkForChanges()
{
    if (m_unloaded || !goDatabase || !goDatabase->isOpen())
        return;
    // Never under the user's typing, nor under a question the window asked.
    if (m_commands->mbEditFlag || m_commands->mbAddNewFlag || QApplication::activeModalWidget())
        return;
    // Nor in the middle of a fill that lets the window take its events: the
    // check comes again once it is over.
    if (m_tree->filling()) {
        QTimer::singleShot(kCheckAgainMs, this, &FrmZipCode::checkForChanges);
        return;
    }
    // A server out of reach may take its connection time to say so: the
    // window does not wait for that at every activation.
    if (!m_checkRest.hasExpired())
        return;
    qint64 stamp = 0;
    try {
        stamp = goDatabase->changeStamp();
    } catch (const engine::Error &) {
        m_checkRest.setRemainingTime(kCheckRestMs);
        return; // the storage is away: the next command says so
    }
    if (stamp != m_changeStamp)
        reread();
}

void FrmZipCode::noteChangeStamp()
{
    try {
        m_changeStamp = goDatabase ? goDatabase->changeStamp() : 0;
    } catch (const engine::Error &) {
        // Asked again when the window next comes to the front.
    }
}

void FrmZipCode::reread()
{
    // The record, the province and the order shown come back where they still are.
    QString zipCode;
    QString city;
    if (const engine::Recordset *rs = m_data1.recordset();
        rs && rs->AbsolutePosition() >= 0 && rs->editMode() == engine::Recordset::EditMode::None) {
        zipCode = RecordStore::trimBlanks(rs->field(QStringLiteral("ZipCode")).toString());
        city = RecordStore::trimBlanks(rs->field(QStringLiteral("City")).toString());
    }
    const std::optional<QString> state = m_tree->shownState();
    // A change made while this reads is seen the next time.
    noteChangeStamp();
    const StateTree::Filling filling(*m_tree);
    try {
        if (m_order == 1) {
            m_store->LoadOrderByCity();
            m_store->reloadStates();
        } else if (m_order == 2) {
            m_store->LoadOrderByState();
            m_store->reloadStates();
        } else {
            m_store->LoadOrderByZipCode(true);
        }
        m_tree->build();
        if (state)
            m_tree->showState(*state);
        if (m_finder->isVisible())
            m_finder->reload();
        if (engine::Recordset *rs = m_data1.recordset(); rs && !zipCode.isEmpty()) {
            rs->FindFirst(engine::Criteria().eq(QStringLiteral("Zipcode"), zipCode).eq(QStringLiteral("City"), city));
            if (rs->NoMatch() && !(rs->BOF() && rs->EOF()))
                rs->MoveFirst();
        }
    } catch (const engine::Error &error) {
        m_tree->PrgLoad()->hide();
        reportFailure(error);
    }
    readRestOfCursorSoon();
    refreshCommands();
}
