#include "zipcode/FrmZipCode.h"

#include "platform/ProgramState.h"
#include "platform/Platform.h"
#include "platform/Twips.h"
#include "engine/Criteria.h"
#include "engine/Error.h"
#include "mainwindow/frmMain.h"
#include "zipcode/BoundText.h"
#include "zipcode/FieldEntry.h"
#include "zipcode/PlaceFinder.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/RecordForm.h"
#include "zipcode/RecordStore.h"
#include "zipcode/StateTree.h"

#include <QLocale>
#include <QSignalBlocker>
#include <QTimer>
#include <QtEndian>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QStyle>
#include <QTreeView>
#include <QTreeWidget>

FrmZipCode::FrmZipCode(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmZipCode"));
    setWindowTitle(QStringLiteral("Zip Code"));

    m_store = std::make_unique<RecordStore>(m_data1);

    m_ssTab1 = new QTabWidget(this);
    m_ssTab1->setObjectName(QStringLiteral("SSTab1"));
    m_browsePage = new QWidget;
    m_recordPage = new QWidget;
    m_ssTab1->addTab(m_browsePage, QStringLiteral("Tab 0"));
    m_ssTab1->addTab(m_recordPage, QStringLiteral("Tab 1"));

    m_finder = new PlaceFinder(this);
    m_finder->setObjectName(QStringLiteral("placeFinder"));
    m_finder->setWordLookup([](const QString &key) { return goMainForm ? goMainForm->GetWord(key) : QStringLiteral(" "); });
    m_finder->installShortcuts(this);
    if (goDatabase)
        m_finder->setSource(places::PlaceIndex::openerFor(*goDatabase, gcPassword));
    connect(m_finder, &PlaceFinder::placeChosen, this,
            [this](const QString &table, const QString &code, const QString &city) { showPlace(table, code, city); });

    m_tree = new StateTree(*m_store, m_browsePage);
    m_form = new RecordForm(m_recordPage);
    m_commands = std::make_unique<RecordCommands>(m_data1, *m_form);
    m_commands->setCloseWindow([this] { closeWindow(); });
    m_commands->setRowChanged([this](const QByteArray &mark, bool deleted) { followRowChange(mark, deleted); });
    m_commands->setReopenCursor([this] { reloadAfterFailure(); });
    m_fieldEntry = new FieldEntry(*m_form, *m_commands, this);

    for (int i = 0; i < RecordForm::kFieldCount; ++i)
        m_data1.bind(m_form->txtFields(i));
    m_data1.setValidateHandler([this](engine::Action action, bool &save) { m_commands->Data1_Validate(action, save); });

    connect(m_tree, &StateTree::listRowClicked, this, &FrmZipCode::lvwDB_ItemClick);
    connect(m_form, &RecordForm::optionSelected, this, &FrmZipCode::Option1_Click);
    connect(m_form, &RecordForm::neededSizeChanged, this, &FrmZipCode::fitToNeeds, Qt::QueuedConnection);
    connect(m_form->Command1(), &QPushButton::clicked, this, &FrmZipCode::Command1_Click);
    // Enter in the search box searches, as the button does.
    connect(m_form->Text1(), &QLineEdit::returnPressed, this, &FrmZipCode::Command1_Click);
    connect(m_tree, &StateTree::listRowOpened, this, [this] { m_ssTab1->setCurrentIndex(kRecordTab); });
    m_data1.setRepositionHandler([this] { showPosition(); });
    m_browsePage->installEventFilter(this);
    m_recordPage->installEventFilter(this);

    installKeys();
    // Select all in the find box, not Edit: the user is typing there.
    m_finder->findBox()->setProperty(RecordChild::kTypingPlace, true);
    // What is typed or pasted into a one-line box is one line of text.
    m_finder->findBox()->setValidator(
        new GrowthLimitValidator(GrowthLimitValidator::kNoLimit, m_finder->findBox()));
    // Said once the paste is over, not from inside the field's change.
    connect(m_form, &RecordForm::textCut, this, [](int limit) {
        platform().msgBox(RecordCommands::word("ER57").replace(QLatin1String("%1"), QString::number(limit)),
                          MsgStyle::OkOnly + MsgStyle::Information);
    }, Qt::QueuedConnection);

    // The window opens on the record tab.
    m_ssTab1->setCurrentIndex(kRecordTab);
    connect(m_ssTab1, &QTabWidget::currentChanged, this, &FrmZipCode::SSTab1_Click);

    Form_Load();
}

FrmZipCode::~FrmZipCode()
{
    // The widgets outlive this body; the cursor's last notifications must not
    // reach the parts that go first.
    m_data1.setValidateHandler({});
    m_data1.setRepositionHandler({});
    m_store->release();
}

void FrmZipCode::Form_Load()
{
    m_commands->mbChangedFlag = false;
    m_commands->mbEditFlag = false;
    m_commands->mbAddNewFlag = false;
    allowWrites();
    m_commands->mbToolbar = true;
    LoadData();
    platform().setBusyPointer(false);
}

void FrmZipCode::allowWrites()
{
    // A database this copy may not write is browsed: the commands that write
    // stay off; so they do while the check of the file is still to come.
    const bool writable = goDatabase && !goDatabase->readOnly() && !goDatabase->checkPending();
    m_commands->mbAllowAddNewFlag = writable;
    m_commands->mbAllowDeleteFlag = writable;
    m_commands->mbAllowEditFlag = writable;
}

void FrmZipCode::writesAllowed()
{
    allowWrites();
    refreshCommands();
}

// ---- Data and captions ------------------------------------------------------

void FrmZipCode::LoadData()
{
    // The cursor is replaced: what is open on it is left first (the frame
    // asked already before a language switch; this asks nothing then).
    if (!m_commands->AskToSave())
        return;
    const StateTree::Filling filling(*m_tree);
    try {
        m_store->LoadOrderByZipCode();
    } catch (const engine::Error &error) {
        reportFailure(error);
    }
    m_tree->breathe();
    // The option shown is the cursor's order: code order after every load.
    showOrder(0);
    LoadLabel();
    m_tree->lvwDB()->header()->show();
    m_tree->breathe();
    // Rows other copies changed are read again with the rest.
    if (m_finder->isVisible())
        m_finder->reload();
    m_tree->breathe();
    try {
        m_tree->build();
    } catch (const engine::Error &error) {
        m_tree->PrgLoad()->hide();
        reportFailure(error);
    }
    readRestOfCursorSoon();
    refreshCommands();
    m_tree->breathe();
    noteChangeStamp();
}

void FrmZipCode::reloadAfterFailure()
{
    // The last load found the storage away and left nothing to show: a
    // command loads it again, and says so when it still cannot.
    try {
        m_store->LoadOrderByZipCode();
        showOrder(0);
        if (!m_tree->root() || m_tree->root()->childCount() == 0)
            m_tree->build();
        readRestOfCursorSoon();
    } catch (const engine::Error &error) {
        m_tree->PrgLoad()->hide();
        reportFailure(error);
    }
}

bool FrmZipCode::leaveRecord()
{
    return m_commands->AskToSave();
}

void FrmZipCode::showOrder(int index)
{
    m_order = index;
    const QSignalBlocker blocker(m_form->Option1(index));
    m_form->Option1(index)->setChecked(true);
}

void FrmZipCode::refreshCommands()
{
    if (m_ssTab1->currentIndex() == kBrowseTab) {
        if (goMainForm)
            goMainForm->TbrRefresh(QStringLiteral("ALL"), true, true, false);
    } else {
        m_commands->refreshAtPosition();
    }
}

void FrmZipCode::readRestOfCursorSoon()
{
    // The cursor opened with its first rows only, so the window shows its
    // first record at once; the rest is read once the window has been painted
    // (see event), so the first move to the end or find does not wait for it.
    m_readRestAfterPaint = true;
    update();
}

void FrmZipCode::readRestOfCursor()
{
    if (engine::Recordset *rs = m_data1.recordset()) {
        try {
            rs->readAll();
        } catch (const engine::Error &) {
            // Read again, and reported, by the first command that needs it.
        }
    }
    showPosition();
}

void FrmZipCode::showPlace(const QString &table, const QString &zipCode, const QString &city)
{
    // Leaving the record as every move does: a changed correction asks first.
    if (!m_commands->AskToSave())
        return;
    lvwDB_ItemClick(city, zipCode);
    if (m_ssTab1->currentIndex() == kRecordTab)
        SSTab1_Click(kRecordTab);
    else
        m_ssTab1->setCurrentIndex(kRecordTab);
    Q_UNUSED(table); // the cursor is on the table of the language shown
}

void FrmZipCode::followRowChange(const QByteArray &bookmark, bool deleted)
{
    if (bookmark.size() != 8)
        return;
    const qint64 rowid = qFromBigEndian<qint64>(bookmark.constData());
    const places::Table table = RecordStore::tableFor(gcLanguage) == QLatin1String("ZipCodeE")
                                    ? places::Table::English
                                    : places::Table::Thai;
    if (deleted) {
        m_tree->rowChanged(bookmark, std::nullopt, QString());
        m_finder->index().rowDeleted(table, rowid);
        m_finder->refreshResults();
        return;
    }
    const engine::Recordset *rs = m_data1.recordset();
    auto text = [rs](const char *field) {
        const QVariant value = rs->field(QString::fromLatin1(field));
        return value.isNull() ? QString() : value.toString();
    };
    const QVariant note = rs->field(QStringLiteral("Note"));
    // The Browse list shows the rows of one province as they are now.
    m_tree->rowChanged(bookmark, StateRow{text("City"), text("ZipCode"), note.isNull() ? QVariant() : note, bookmark},
                       text("State"));
    m_finder->index().rowStored(table, rowid,
                                places::PlaceRow{text("ZipCode"), text("City"), text("State"), text("Note")});
    m_finder->refreshResults();
}

void FrmZipCode::showPosition()
{
    // "Record 3 of 1,189": the count once the whole cursor is read. The
    // texts are the window's captions, set by LoadLabel like the others.
    const engine::Recordset *rs = m_data1.recordset();
    QString text;
    if (!rs || (rs->BOF() && rs->EOF() && rs->keysetComplete())) {
        text = m_positionTexts.none;
    } else if (rs->editMode() == engine::Recordset::EditMode::AddNew) {
        text = m_positionTexts.adding;
    } else if (const qint64 at = rs->AbsolutePosition(); at >= 0) {
        const QLocale &numbers = m_positionTexts.numbers;
        // A label text without its number places (an older file's own
        // wording) is shown as it is.
        const QString &form = rs->keysetComplete() ? m_positionTexts.ofCount : m_positionTexts.at;
        text = form;
        if (form.contains(QLatin1String("%2")))
            text = form.arg(numbers.toString(at + 1), numbers.toString(rs->RecordCount()));
        else if (form.contains(QLatin1String("%1")))
            text = form.arg(numbers.toString(at + 1));
    }
    text = text.trimmed();
    m_form->positionLabel()->setText(text);
    m_form->positionLabel()->setAccessibleName(text);
}

// ---- Events -----------------------------------------------------------------

void FrmZipCode::Option1_Click(int index)
{
    // A new order is a move: what is open is left first, and a correction
    // that could not be stored keeps the order that was shown.
    if (!m_commands->AskToSave()) {
        showOrder(m_order);
        return;
    }
    const StateTree::Filling filling(*m_tree);
    try {
        switch (index) {
        case 0:
            m_store->LoadOrderByZipCode(true);
            break;
        case 1:
            m_store->LoadOrderByCity();
            break;
        case 2:
            m_store->LoadOrderByState();
            break;
        default:
            break;
        }
        m_order = index;
        readRestOfCursorSoon();
    } catch (const engine::Error &error) {
        // The order shown is the order of the cursor kept.
        showOrder(m_order);
        reportFailure(error);
    }
    refreshCommands();
}

void FrmZipCode::lvwDB_ItemClick(const QString &city, const QString &zipCode)
{
    m_chosenCity = city;
    m_chosenZipCode = zipCode;
}

void FrmZipCode::SSTab1_Click(int tab)
{
    if (tab == kBrowseTab) {
        if (goMainForm)
            goMainForm->TbrRefresh(QStringLiteral("ALL"), true, true, false);
        return;
    }
    m_commands->refresh(false, false);

    const QString zipCode = RecordStore::trimBlanks(m_chosenZipCode);
    const QString city = RecordStore::trimBlanks(m_chosenCity);
    if (zipCode.isEmpty())
        return;
    engine::Recordset *rs = m_commands->cursorForCommand();
    if (!rs)
        return;
    try {
        // The record shown is already that row: nothing moves, and a
        // correction of it goes on.
        if (showsRow(zipCode, city))
            return;
        if (!m_commands->AskToSave())
            return;
        rs->FindFirst(engine::Criteria().eq(QStringLiteral("Zipcode"), zipCode).eq(QStringLiteral("City"), city));
        m_commands->refreshAtPosition();
    } catch (const engine::Error &error) {
        reportFailure(error);
    }
}

bool FrmZipCode::showsRow(const QString &zipCode, const QString &city) const
{
    const engine::Recordset *rs = m_data1.recordset();
    if (!rs || rs->AbsolutePosition() < 0 || rs->editMode() == engine::Recordset::EditMode::AddNew)
        return false;
    // The cursor compares codes and cities as the storage does: letter case aside.
    auto same = [rs](const char *field, const QString &value) {
        return RecordStore::trimBlanks(rs->field(QString::fromLatin1(field)).toString())
                   .compare(value, Qt::CaseInsensitive)
               == 0;
    };
    return same("ZipCode", zipCode) && same("City", city);
}

void FrmZipCode::Form_Activate()
{
    if (m_ssTab1->currentIndex() == kBrowseTab) {
        if (goMainForm)
            goMainForm->TbrRefresh(QStringLiteral("ALL"), true, true, false);
    } else {
        m_commands->refresh(false, false);
    }
    checkForChanges();
}

void FrmZipCode::Command1_Click()
{
    engine::Recordset *rs = m_commands->cursorForCommand();
    if (!rs)
        return;
    try {
        // A search is a move, found or not: what is open is left first.
        if (!m_commands->AskToSave())
            return;
        // An empty cursor has no position to come back to.
        bool hadPosition = false;
        if (!(rs->BOF() && rs->EOF())) {
            try {
                m_commands->mvBookmark = rs->Bookmark();
                hadPosition = true;
            } catch (const engine::Error &error) {
                if (error.number() != engine::ErrNoCurrentRecord)
                    throw;
            }
        }
        const QString field = m_form->Option1(0)->isChecked()   ? QStringLiteral("Zipcode")
                              : m_form->Option1(1)->isChecked() ? QStringLiteral("City")
                                                                : QStringLiteral("State");
        rs->FindFirst(engine::Criteria().eq(field, RecordStore::trimBlanks(m_form->Text1()->text())));
        if (rs->NoMatch()) {
            platform().msgBox(QStringLiteral("No record!!"), MsgStyle::OkOnly);
            if (hadPosition)
                rs->setBookmark(m_commands->mvBookmark);
        }
        m_commands->refreshAtPosition();
    } catch (const engine::Error &error) {
        reportFailure(error);
    }
}

bool FrmZipCode::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        watchActivation();
    // The program came back to the front: once the activation is over.
    if (event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, this, &FrmZipCode::checkForChanges);
    if (event->type() == QEvent::Paint && m_readRestAfterPaint) {
        m_readRestAfterPaint = false;
        QTimer::singleShot(0, this, &FrmZipCode::readRestOfCursor);
    }
    return QWidget::event(event);
}

// The frame's MDI area tells when a child becomes active; the window may be
// put into its sub-window before or after that area is known.
void FrmZipCode::watchActivation()
{
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    if (!area || area == m_area)
        return;
    if (m_area) {
        disconnect(m_area, nullptr, this, nullptr);
        m_area->removeEventFilter(this);
    }
    m_area = area;
    area->installEventFilter(this);
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *window) {
        if (window && window->widget() == this)
            Form_Activate();
    });
    if (area->activeSubWindow() == sub)
        Form_Activate();
}

// ---- Close ------------------------------------------------------------------

void FrmZipCode::closeWindow()
{
    m_closingByCommand = true;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
    m_closingByCommand = false;
}

// The close box, the window menu and its keys close the window without the
// Close command: they leave the record as Close does, asking "ER05" first
// when a changed correction is open.
void FrmZipCode::closeEvent(QCloseEvent *event)
{
    if (!m_closingByCommand && !m_unloaded)
        m_commands->AskToSave();
    Form_Unload();
    event->accept();
}

void FrmZipCode::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    platform().setBusyPointer(false);
    if (goMainForm)
        goMainForm->RemoveToolBar();
}

void FrmZipCode::reportFailure(const std::exception &error)
{
    if (const auto *engineError = dynamic_cast<const engine::Error *>(&error))
        RecordCommands::showFailure(*engineError);
    else
        platform().msgBox(QString::fromUtf8(error.what()), MsgStyle::OkOnly);
}

// ---- Record-command protocol ------------------------------------------------

bool FrmZipCode::mbEditFlag() const { return m_commands->mbEditFlag; }
void FrmZipCode::setMbEditFlag(bool value) { m_commands->mbEditFlag = value; }
bool FrmZipCode::mbAllowEditFlag() const { return m_commands->mbAllowEditFlag; }
void FrmZipCode::setMbAllowEditFlag(bool value) { m_commands->mbAllowEditFlag = value; }
bool FrmZipCode::mbAddNewFlag() const { return m_commands->mbAddNewFlag; }
void FrmZipCode::setMbAddNewFlag(bool value) { m_commands->mbAddNewFlag = value; }
bool FrmZipCode::mbAllowAddNewFlag() const { return m_commands->mbAllowAddNewFlag; }
void FrmZipCode::setMbAllowAddNewFlag(bool value) { m_commands->mbAllowAddNewFlag = value; }
bool FrmZipCode::mbAllowDeleteFlag() const { return m_commands->mbAllowDeleteFlag; }
void FrmZipCode::setMbAllowDeleteFlag(bool value) { m_commands->mbAllowDeleteFlag = value; }
bool FrmZipCode::mbToolbar() const { return m_commands->mbToolbar; }
void FrmZipCode::setMbToolbar(bool value) { m_commands->mbToolbar = value; }

void FrmZipCode::tbrFirst() { m_commands->tbrFirst(); }
void FrmZipCode::tbrPrevious() { m_commands->tbrPrevious(); }
void FrmZipCode::tbrNext() { m_commands->tbrNext(); }
void FrmZipCode::tbrLast() { m_commands->tbrLast(); }
void FrmZipCode::tbrAddnew() { m_commands->tbrAddnew(); }
void FrmZipCode::tbrCorrect() { m_commands->tbrCorrect(); }
void FrmZipCode::tbrSave() { (void)m_commands->tbrSave(); }
void FrmZipCode::tbrDelete() { m_commands->tbrDelete(); }
void FrmZipCode::tbrRestore() { m_commands->tbrRestore(); }
void FrmZipCode::tbrClose() { m_commands->tbrClose(); }
