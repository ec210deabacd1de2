#include "zipcode/RecordCommands.h"

#include "platform/ProgramState.h"
#include "platform/Platform.h"
#include "platform/FailureGuard.h"
#include "engine/Criteria.h"
#include "engine/Error.h"
#include "mainwindow/frmMain.h"
#include "zipcode/RecordForm.h"
#include "zipcode/RecordStore.h"


namespace {

// The busy pointer while a write waits for the storage (a server may wait a
// few seconds for a row another session holds); the default pointer again
// however the write ends.
class BusyWhileWriting {
public:
    BusyWhileWriting() { platform().setBusyPointer(true); }
    ~BusyWhileWriting() { platform().setBusyPointer(false); }
    BusyWhileWriting(const BusyWhileWriting &) = delete;
    BusyWhileWriting &operator=(const BusyWhileWriting &) = delete;
};

} // namespace

RecordCommands::RecordCommands(engine::DataControl &data1, RecordForm &form) : m_data1(data1), m_form(form) {}

void RecordCommands::refresh(bool atFirst, bool atLast)
{
    m_form.showEditingState(mbEditFlag, mbAddNewFlag);
    if (goMainForm)
        goMainForm->TbrRefresh(QString(), atFirst, atLast, false);
}

QString RecordCommands::word(const char *id)
{
    return goMainForm ? goMainForm->GetWord(QString::fromLatin1(id)) : QStringLiteral(" ");
}

void RecordCommands::showFailure(const engine::Error &error)
{
    ::showFailure(error);
}

engine::Recordset *RecordCommands::cursorForCommand()
{
    if (!m_data1.recordset() && m_reopenCursor)
        m_reopenCursor();
    return m_data1.recordset();
}

bool RecordCommands::holdsRecords() const
{
    const engine::Recordset *rs = cursor();
    return rs && !(rs->BOF() && rs->EOF());
}

void RecordCommands::focusZipCode()
{
    m_form.txtFieldWidget(0)->setFocus();
}

void RecordCommands::RestoreDataFields()
{
    for (int i = 0; i < RecordForm::kFieldCount; ++i) {
        engine::BoundField *field = m_form.txtFields(i);
        if (field->dataChanged())
            field->setDataChanged(false);
    }
    mbChangedFlag = false;
}

bool RecordCommands::AskToSave()
{
    if (holdsRecords()) {
        if (!mbAddNewFlag && !mbEditFlag) {
            RestoreDataFields();
        } else if (mbChangedFlag && mbEditFlag && !mbAddNewFlag) {
            if (platform().msgBox(word("ER05"), MsgStyle::YesNo + MsgStyle::Question) == MsgAnswer::Yes) {
                // Stored into the record the correction was opened on, before
                // anything moves; one that cannot be stored stays open.
                if (!tbrSave())
                    return false;
            }
        }
    }
    // Whatever is still open is left: a correction answered No or with
    // nothing changed, a new record. The cursor never keeps one open behind
    // the browsing state.
    const bool wasEditing = mbAddNewFlag || mbEditFlag;
    dropPendingRecord();
    RestoreDataFields();
    mbChangedFlag = false;
    mbAddNewFlag = false;
    mbEditFlag = false;
    // Back to browsing: the form and the toolbar say so. Already browsing,
    // they say so now, and the move that follows sets the toolbar for the
    // record it reaches (enabling every move here first would redraw it twice).
    if (wasEditing)
        refresh(false, false);
    return true;
}

void RecordCommands::dropPendingRecord()
{
    engine::Recordset *rs = cursor();
    if (!rs || rs->editMode() == engine::Recordset::EditMode::None)
        return;
    const bool adding = rs->editMode() == engine::Recordset::EditMode::AddNew;
    try {
        rs->CancelUpdate();
    } catch (const engine::Error &) {
        // Nothing was stored; a record lock that could not be given back
        // goes with the connection or the cursor.
    }
    // A new record dropped shows the record from before it again.
    if (adding && !mvBookmark.isEmpty()) {
        try {
            rs->setBookmark(mvBookmark);
        } catch (const engine::Error &) {
        }
    }
}

void RecordCommands::tbrFirst()
{
    moveToEnd(true);
}

void RecordCommands::tbrLast()
{
    moveToEnd(false);
}

void RecordCommands::moveToEnd(bool first)
{
    engine::Recordset *rs = cursorForCommand();
    if (!rs)
        return;
    try {
        if (!AskToSave())
            return;
        // Both ends test BOF: an empty cursor is at BOF and never moves.
        if (!rs->BOF()) {
            if (first)
                rs->MoveFirst();
            else
                rs->MoveLast();
        }
        RestoreDataFields();
    } catch (const engine::Error &error) {
        showFailure(error);
    }
}

void RecordCommands::move(void (engine::Recordset::*step)(), bool (engine::Recordset::*atEnd)() const,
                          void (engine::Recordset::*backToEnd)())
{
    engine::Recordset *rs = cursorForCommand();
    if (!rs)
        return;
    try {
        if (!AskToSave())
            return;
        if (!(rs->*atEnd)())
            (rs->*step)();
        if (rs->RecordCount() > 0 && (rs->*atEnd)()) {
            platform().Beep();
            (rs->*backToEnd)();
        }
        RestoreDataFields();
    } catch (const engine::Error &error) {
        showFailure(error);
    }
}

void RecordCommands::tbrPrevious()
{
    move(&engine::Recordset::MovePrevious, &engine::Recordset::BOF, &engine::Recordset::MoveFirst);
}

void RecordCommands::tbrNext()
{
    move(&engine::Recordset::MoveNext, &engine::Recordset::EOF, &engine::Recordset::MoveLast);
}

void RecordCommands::tbrAddnew()
{
    engine::Recordset *rs = cursorForCommand();
    if (!rs)
        return;
    try {
        if (holdsRecords()) {
            if (!AskToSave())
                return;
            mvBookmark = rs->Bookmark();
        }
        rs->AddNew();
        mbAddNewFlag = true;
        RestoreDataFields();
        focusZipCode();
        refresh(false, false);
    } catch (const engine::Error &error) {
        showFailure(error);
    }
}

void RecordCommands::tbrCorrect()
{
    engine::Recordset *rs = cursorForCommand();
    if (!holdsRecords())
        return;
    try {
        {
            const BusyWhileWriting busy;
            rs->Edit();
        }
        mbEditFlag = true;
        refresh(false, false);
    } catch (const engine::Error &error) {
        if (error.number() == engine::ErrRecordLocked)
            platform().msgBox(word("ER30"), MsgStyle::OkOnly);
        // While a new record is open there is nothing stored to correct: refused, as it always was.
        else if (error.number() != engine::ErrInvalidOperation)
            showFailure(error);
        mbEditFlag = false;
        refresh(false, false);
    }
}

bool RecordCommands::recordMakesSense()
{
    if (!mbAddNewFlag && !mbEditFlag)
        return true;
    // A postal code, a district and a province: without them no search, no
    // list and no address can find the record. The code is typed only into
    // a new record; a stored one keeps the code it has.
    for (int i = mbAddNewFlag ? 0 : 1; i < 3; ++i) {
        if (RecordStore::trimBlanks(m_form.txtFields(i)->text()).isEmpty()) {
            platform().msgBox(word("ER55"), MsgStyle::OkOnly + MsgStyle::Exclamation);
            m_form.txtFieldWidget(i)->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    const QString code = RecordStore::trimBlanks(m_form.txtFields(0)->text());
    if (mbAddNewFlag && !RecordStore::isPostalCode(code)) {
        const QString question = word("ER56").replace(QLatin1String("%1"), code);
        if (platform().msgBox(question, MsgStyle::YesNo + MsgStyle::Question + MsgStyle::DefaultButton2)
            != MsgAnswer::Yes) {
            m_form.txtFieldWidget(0)->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

bool RecordCommands::tbrSave()
{
    engine::Recordset *rs = cursorForCommand();
    if (!rs)
        return false;
    if (!recordMakesSense())
        return false;
    try {
        const bool hadRecords = holdsRecords();
        // The stored record is found again by its code and city as typed, without surrounding blanks.
        const engine::Criteria criteria =
            engine::Criteria()
                .eq(QStringLiteral("ZipCode"), RecordStore::trimBlanks(m_form.txtFields(0)->text()))
                .eq(QStringLiteral("City"), RecordStore::trimBlanks(m_form.txtFields(1)->text()));

        bool stored = false;
        if (mbAddNewFlag) {
            const BusyWhileWriting busy;
            // A new record the cursor no longer holds (the window moved under
            // it) is opened again with what the fields show.
            m_data1.reopenAddNew();
            rs->Update();
            stored = true;
            if (hadRecords) {
                rs->MoveLast();
                rs->FindFirst(criteria);
            } else {
                rs->MoveFirst();
            }
        } else if (m_form.txtFields(0)->dataChanged()) {
            platform().msgBox(word("ER02"), MsgStyle::OkOnly);
            tbrRestore();
            return false;
        } else if (mbEditFlag) {
            const BusyWhileWriting busy;
            storeCorrection(*rs);
            stored = true;
        }

        mbEditFlag = false;
        mbAddNewFlag = false;
        mbChangedFlag = false;
        focusZipCode();
        refreshAtPosition();
        if (stored && m_rowChanged && rs->AbsolutePosition() >= 0)
            m_rowChanged(rs->Bookmark(), false);
        return true;
    } catch (const engine::Error &error) {
        showFailure(error);
        if (error.number() == engine::ErrActionCancelled)
            platform().msgBox(word("ER03"), MsgStyle::Critical);
    }
    return false;
}

// A search, a look-up or a change of tab moves the cursor and so closes its
// correction while the window stays Correcting: it is opened again on the
// record the fields show, and refused (3197) when another copy saved that
// record after it was shown, as a correction left open would be.
void RecordCommands::storeCorrection(engine::Recordset &rs)
{
    m_data1.reopenEdit();
    rs.Update();
}

void RecordCommands::refreshAtPosition()
{
    const engine::Recordset *rs = cursor();
    if (!rs || (rs->BOF() && rs->EOF())) {
        refresh(true, true);
        return;
    }
    const qint64 at = rs->AbsolutePosition();
    refresh(at == 0, at >= 0 && rs->keysetComplete() && at == rs->RecordCount() - 1);
}

void RecordCommands::tbrRestore()
{
    engine::Recordset *rs = cursor();
    RestoreDataFields();
    if (rs) {
        bool back = false;
        if (mbAddNewFlag && !mvBookmark.isEmpty()) {
            try {
                rs->setBookmark(mvBookmark);
                back = true;
            } catch (const engine::Error &) {
            }
        }
        // Without a position to go back to, a new record is dropped in place.
        if (!back) {
            try {
                rs->Move(0);
            } catch (const engine::Error &) {
            }
        }
    }
    mbEditFlag = false;
    mbAddNewFlag = false;
    RestoreDataFields();
    refresh(false, false);
}

void RecordCommands::tbrDelete()
{
    engine::Recordset *rs = cursorForCommand();
    const int answer =
        platform().msgBox(word("ER04"), MsgStyle::YesNo + MsgStyle::Question + MsgStyle::DefaultButton2);
    if (answer != MsgAnswer::Yes) {
        RestoreDataFields();
    } else if (rs && rs->RecordCount() != 0
               // While a new record is open the record behind it is not the
               // one shown: nothing stored is deleted.
               && rs->editMode() != engine::Recordset::EditMode::AddNew) {
        bool deleted = true;
        QByteArray mark;
        try {
            const BusyWhileWriting busy;
            mark = rs->Bookmark();
            rs->Delete();
        } catch (const engine::Error &error) {
            // Deleted by another copy first: gone all the same.
            if (error.number() == engine::ErrRecordLocked) {
                deleted = false;
                platform().msgBox(word("ER30"), MsgStyle::OkOnly);
            } else if (error.number() != engine::ErrRecordDeleted) {
                deleted = false;
                showFailure(error);
            }
        }
        if (deleted && m_rowChanged)
            m_rowChanged(mark, true);
        if (deleted) {
            // Each step goes on whatever the one before did.
            try {
                rs->MoveNext();
            } catch (const engine::Error &) {
            }
            try {
                if (rs->EOF() && holdsRecords()) {
                    if (rs->RecordCount() > 0)
                        rs->MoveLast();
                    else
                        rs->MoveFirst();
                }
            } catch (const engine::Error &) {
            }
        }
    }
    RestoreDataFields();
    focusZipCode();
}

void RecordCommands::tbrClose()
{
    if (!AskToSave())
        return;
    if (m_closeWindow)
        m_closeWindow();
}

void RecordCommands::Data1_Validate(engine::Action action, bool &)
{
    const engine::Recordset *rs = cursor();
    switch (action) {
    case engine::Action::First:
        refresh(true, false);
        break;
    case engine::Action::Previous:
        refresh(rs && rs->BOF(), false);
        break;
    case engine::Action::Next:
        refresh(false, rs && rs->EOF());
        break;
    case engine::Action::Last:
        refresh(false, true);
        break;
    case engine::Action::AddNew:
    case engine::Action::Update:
        refresh(false, false);
        break;
    case engine::Action::Close:
        platform().setBusyPointer(false);
        break;
    default:
        break;
    }
}
