#pragma once

/// The record-command protocol of a child window of the frame. The frame routes
/// the record toolbar and the Record menu to the active child through it, reads
/// its flags to set the command states, and asks it to reload its data and
/// captions after a language or font change.
///
/// The flags are the child's public data: a read and a write accessor each.
class RecordChild {
public:
    /// A child marks the widgets where the user is typing with this dynamic
    /// property set to true: there select all (Ctrl+A) keeps its meaning over
    /// the Record menu's Edit; every other key of the Record menu is the
    /// menu's everywhere.
    static constexpr const char *kTypingPlace = "typingPlace";

    virtual ~RecordChild() = default;

    virtual bool mbEditFlag() const = 0;
    virtual void setMbEditFlag(bool value) = 0;
    virtual bool mbAllowEditFlag() const = 0;
    virtual void setMbAllowEditFlag(bool value) = 0;
    virtual bool mbAddNewFlag() const = 0;
    virtual void setMbAddNewFlag(bool value) = 0;
    virtual bool mbAllowAddNewFlag() const = 0;
    virtual void setMbAllowAddNewFlag(bool value) = 0;
    virtual bool mbAllowDeleteFlag() const = 0;
    virtual void setMbAllowDeleteFlag(bool value) = 0;
    /// True when the child takes record commands from the frame.
    virtual bool mbToolbar() const = 0;
    virtual void setMbToolbar(bool value) = 0;

    virtual void tbrFirst() = 0;
    virtual void tbrPrevious() = 0;
    virtual void tbrNext() = 0;
    virtual void tbrLast() = 0;
    virtual void tbrAddnew() = 0;
    virtual void tbrCorrect() = 0;
    virtual void tbrSave() = 0;
    virtual void tbrDelete() = 0;
    virtual void tbrRestore() = 0;
    virtual void tbrClose() = 0;

    /// Reloads the child's data and captions in the current language.
    virtual void LoadData() = 0;
    /// Before the frame makes the child reload (a language switch): the child
    /// leaves its open record as its own moves do, asking first about a
    /// changed correction. False when the record must stay open (a save the
    /// user asked for failed): the frame then changes nothing.
    virtual bool leaveRecord() = 0;
    /// Sets every caption again and applies the shared font.
    virtual void LoadLabel() = 0;
    /// The database may be written now (its check, left for after the
    /// start, found it sound): the child allows its writing commands again.
    virtual void writesAllowed() {}
    /// Reads the child's data again as it is now in the database (another
    /// copy may have changed it), keeping the record shown where it still
    /// exists; what is open is left first, as the child's moves leave it.
    virtual void refreshData() {}
};
