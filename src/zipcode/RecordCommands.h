#pragma once

#include "engine/DataControl.h"

#include <QByteArray>
#include <QString>
#include <functional>

class RecordForm;

/// The record commands of the postal-code window and its editing flags: the
/// frame calls the ten tbr operations on its active child and reads the flags
/// to set the command states. Every operation works on the cursor of Data1.
class RecordCommands {
public:
    RecordCommands(engine::DataControl &data1, RecordForm &form);

    // Public flags of the window (the frame reads them).
    bool mbEditFlag = false;        ///< a correction of the current record is open
    bool mbAddNewFlag = false;      ///< a new record is open on the cursor
    bool mbAllowEditFlag = true;
    bool mbAllowAddNewFlag = true;
    bool mbAllowDeleteFlag = true;
    bool mbToolbar = true;          ///< the window takes record commands
    // Private state of the window.
    bool mbChangedFlag = false;     ///< a field's text changed since the flag was last cleared
    QByteArray mvBookmark;          ///< the position to go back to when a new record is abandoned

    /// How the window closes itself (tbrClose).
    void setCloseWindow(std::function<void()> close) { m_closeWindow = std::move(close); }
    /// Told of every row this window stores (with `deleted` false, the cursor
    /// on the row) or deletes (true, with the row's bookmark), once it is done.
    void setRowChanged(std::function<void(const QByteArray &bookmark, bool deleted)> changed)
    {
        m_rowChanged = std::move(changed);
    }

    /// Moves; at either end Previous and Next beep and stay on the end record.
    /// An engine error is shown with its description and ends the command.
    void tbrFirst();
    void tbrPrevious();
    void tbrNext();
    void tbrLast();
    /// Opens a new, empty record (the record shown before is remembered in
    /// mvBookmark when there is one). A failing step ends the command silently.
    void tbrAddnew();
    /// Opens a correction of the current record; a record locked elsewhere
    /// (3260) gives "ER30". Refused silently while a new record is open.
    void tbrCorrect();
    /// Stores the open new record (and makes it current) or the changed fields
    /// of the correction. A record without postal code, district or province
    /// is refused ("ER55"), and a new record's code that is not five digits
    /// is stored only when the user says so ("ER56"): the record stays open
    /// with its text. A changed code outside adding gives "ER02" and drops
    /// every change. On failure the storage's notice (and "ER03" for 3426) is
    /// shown and the record stays open as typed, so the same Save stores it
    /// once the storage is back. True when the record was stored or nothing
    /// was open to store.
    bool tbrSave();
    /// Drops the open new record (back to mvBookmark) or correction.
    void tbrRestore();
    /// Deletes the current record after the "ER04" question (No is the default
    /// answer). A record another copy is correcting gives "ER30"; another
    /// refused delete is shown with the engine's text; the record stays current.
    void tbrDelete();
    void tbrClose();

    /// Before the current record is left, by a command or by the window's own
    /// moves (an order, a language switch, a search, a place chosen, a change
    /// of tab): a changed correction is stored on "ER05" Yes (into the record
    /// it was opened on) or dropped on No, an unchanged one is ended, an open
    /// new record is dropped; the window is then Browsing. False, with
    /// nothing changed, when Yes was answered and the record could not be
    /// stored: the move must not happen, the correction stays open as typed.
    bool AskToSave();
    /// Clears the changed marks of the five fields and mbChangedFlag.
    void RestoreDataFields();

    /// The data control's validate notification, raised before each change of
    /// the current record: keeps the frame's command states in step.
    void Data1_Validate(engine::Action action, bool &save);

    /// TbrRefresh on the frame with the empty mode word and these positions.
    /// Every change of the editing flags is followed by one: the form follows
    /// the flags here too (the code field of a correction, the typing places).
    void refresh(bool atFirst, bool atLast);
    /// A refresh that tells where the cursor stands: First and Previous off on
    /// the first record, Next and Last off on the last (once the whole cursor
    /// is read). After a search or a look-up, which may land anywhere.
    void refreshAtPosition();
    /// The text of label `id` in the current language (" " without a frame).
    static QString word(const char *id);
    /// Shows a failed operation: a storage failure (read-only, disk full, disk
    /// error, file gone) with its notice in the current language, any other
    /// error with the engine's description.
    static void showFailure(const engine::Error &error);

    /// The record cursor of Data1; null while none is open.
    engine::Recordset *cursor() const { return m_data1.recordset(); }
    /// The cursor a command works on: when there is none (the last load met
    /// a storage that was away), the window is asked to load it again first.
    engine::Recordset *cursorForCommand();
    /// How the window loads its cursor again (it says so itself when it cannot).
    void setReopenCursor(std::function<void()> reopen) { m_reopenCursor = std::move(reopen); }
    /// True when the cursor is open and not empty (BOF and EOF not both set).
    bool holdsRecords() const;

private:
    /// First or Last: leave the record as AskToSave says, then move to that end.
    void moveToEnd(bool first);
    void focusZipCode();
    void storeCorrection(engine::Recordset &rs);
    /// The record about to be stored makes sense, or the user said to store it
    /// as it is; otherwise says why and puts the focus on the field to mend.
    bool recordMakesSense();
    /// Ends an open correction or new record on the cursor without storing it.
    void dropPendingRecord();
    void move(void (engine::Recordset::*step)(), bool (engine::Recordset::*atEnd)() const,
              void (engine::Recordset::*backToEnd)());

    engine::DataControl &m_data1;
    RecordForm &m_form;
    std::function<void()> m_closeWindow;
    std::function<void(const QByteArray &, bool)> m_rowChanged;
    std::function<void()> m_reopenCursor;
};
