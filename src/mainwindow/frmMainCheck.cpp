// The check of a large database file that changed since its last check: it
// runs once the frame is on screen, with a busy bar in the status bar, while
// the records can be read; every write waits for it (the language and font
// commands write setting rows, the child its records).
#include "mainwindow/frmMain.h"

#include "labels/LabelTable.h"
#include "mainwindow/RecordChild.h"
#include "platform/DatabaseCheck.h"
#include "platform/DatabaseFile.h"
#include "platform/FailureGuard.h"
#include "platform/Platform.h"
#include "platform/ProgramState.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>

void frmMain::startDatabaseCheck()
{
    if (!m_check) {
        m_check = new DatabaseCheck(this);
        connect(m_check, &DatabaseCheck::finished, this,
                [this](DatabaseCheck::Verdict verdict, const QString &stamp, int number, const QString &description) {
                    databaseChecked(int(verdict), stamp, number, description);
                });
        m_checkText = new QLabel(this);
        m_checkBar = new QProgressBar(this);
        m_checkBar->setRange(0, 0); // how long is not known: the bar moves all the same
        m_checkBar->setMaximumWidth(160);
        statusBar()->addWidget(m_checkText, 1);
        statusBar()->addPermanentWidget(m_checkBar);
    }
    const QString text = GetWord(QStringLiteral("ER74")).arg(QFileInfo(gcDatabasePath).fileName());
    m_checkText->setText(text);
    m_checkBar->setAccessibleName(text);
    m_checkText->show();
    m_checkBar->show();
    statusBar()->show();
    holdBackWrites(true);
    // Started once the frame has painted: the start shows the window first.
    m_checkAfterPaint = true;
    update();
}

void frmMain::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (m_checkAfterPaint) {
        m_checkAfterPaint = false;
        QTimer::singleShot(0, this, [this] {
            if (goDatabase && goDatabase->checkPending() && !m_check->running())
                m_check->start(gcDatabasePath, gcPassword);
        });
    }
}

void frmMain::holdBackWrites(bool held)
{
    for (const char *item : {"mnuFileLanguageEnglish", "mnuFileLanguageOther", "mnuDefaultFonts"}) {
        if (QAction *action = menuAction(item))
            action->setEnabled(!held);
    }
}

void frmMain::databaseChecked(int verdict, const QString &stamp, int, const QString &description)
{
    statusBar()->hide();
    if (!goDatabase || !goDatabase->isOpen())
        return;
    switch (DatabaseCheck::Verdict(verdict)) {
    case DatabaseCheck::Verdict::Sound:
        goDatabase->adoptCheck(stamp);
        rememberCheckedDatabase();
        holdBackWrites(false);
        // The label rows of this release that the file lacks, now it may be written.
        LabelTable::addMissingRows(*goDatabase);
        if (RecordChild *child = activeRecordChild())
            child->writesAllowed();
        return;
    case DatabaseCheck::Verdict::Damaged:
        platform().msgBox(GetWord(QStringLiteral("ER75")), MsgStyle::OkOnly | MsgStyle::Exclamation);
        repairAfterCheck();
        return;
    case DatabaseCheck::Verdict::Failed:
        platform().msgBox(GetWord(QStringLiteral("ER76")) + QLatin1Char('\r') + description,
                          MsgStyle::OkOnly | MsgStyle::Exclamation);
        return;
    }
}

void frmMain::repairAfterCheck()
{
    // Nothing is open for writing (writes waited for the check): the child
    // closes, then the label table and the file, and the repair puts a copy
    // in the file's place. The frame opens all again on the repaired file.
    m_mdiArea->closeAllSubWindows();
    m_session.close();
    goDatabase.reset();
    bool repaired = false;
    try {
        repaired = repairDatabaseFile();
    } catch (const std::exception &error) {
        platform().msgBox(failureMessage(error));
    }
    if (!repaired || !OpenDatabaseFile()) {
        // The damaged file stays as it was (the repair said why): the program ends.
        m_unloaded = true;
        close();
        return;
    }
    OpenFormLabelFile();
    MenuLabel();
    holdBackWrites(false);
    OpenZipCodeWindow();
    if (goDatabase->checkPending())
        startDatabaseCheck();
}
