#pragma once

#include "platform/ProgramState.h"
#include "engine/Error.h"
#include "mainwindow/RecordChild.h"
#include "mainwindow/frmMain.h"

#include <QCloseEvent>
#include <QStringList>
#include <QWidget>

namespace testsupport {

/// A child window that takes record commands and records them. Like the
/// postal-code window, it closes on tbrClose and calls RemoveToolBar as it goes.
class FakeChild : public QWidget, public RecordChild {
public:
    // Names in order of arrival; tests compare this list to see which calls the frame made.
    QStringList calls;
    bool refuseClose = false;   ///< stays open when asked to close
    bool failCommands = false;  ///< every record command throws an engine error
    bool toolbar = true;
    bool allowAddNew = true, allowDelete = true, allowEdit = true, edit = false, addNew = false;

    bool mbEditFlag() const override { return edit; }
    void setMbEditFlag(bool v) override { edit = v; }
    bool mbAllowEditFlag() const override { return allowEdit; }
    void setMbAllowEditFlag(bool v) override { allowEdit = v; }
    bool mbAddNewFlag() const override { return addNew; }
    void setMbAddNewFlag(bool v) override { addNew = v; }
    bool mbAllowAddNewFlag() const override { return allowAddNew; }
    void setMbAllowAddNewFlag(bool v) override { allowAddNew = v; }
    bool mbAllowDeleteFlag() const override { return allowDelete; }
    void setMbAllowDeleteFlag(bool v) override { allowDelete = v; }
    bool mbToolbar() const override { return toolbar; }
    void setMbToolbar(bool v) override { toolbar = v; }

    void tbrFirst() override { command("tbrFirst"); }
    void tbrPrevious() override { command("tbrPrevious"); }
    void tbrNext() override { command("tbrNext"); }
    void tbrLast() override { command("tbrLast"); }
    void tbrAddnew() override { command("tbrAddnew"); }
    void tbrCorrect() override { command("tbrCorrect"); }
    void tbrSave() override { command("tbrSave"); }
    void tbrDelete() override { command("tbrDelete"); }
    void tbrRestore() override { command("tbrRestore"); }
    void tbrClose() override
    {
        command("tbrClose");
        // Closes the parent widget, not itself, so the child must already sit inside a parent
        // window before tbrClose is called.
        parentWidget()->close();
    }
    void LoadData() override { calls << QStringLiteral("LoadData"); }
    bool keepRecord = false; ///< leaveRecord refuses: a save the user asked for failed
    bool leaveRecord() override
    {
        calls << QStringLiteral("leaveRecord");
        // Returns true, letting the frame move on, unless keepRecord is set.
        return !keepRecord;
    }
    void LoadLabel() override { calls << QStringLiteral("LoadLabel"); }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (refuseClose) {
            event->ignore();
            return;
        }
        // Only an accepted close calls RemoveToolBar, so goMainForm must point at a live frame
        // first, as FrameFixture::show sets it.
        goMainForm->RemoveToolBar();
        event->accept();
    }

private:
    void command(const char *name)
    {
        calls << QString::fromLatin1(name);
        // The name is logged before the throw, so a failed command still shows in calls.
        if (failCommands)
            throw engine::Error(engine::ErrRecordLocked, QStringLiteral("Record is locked."));
    }
};

} // namespace testsupport
