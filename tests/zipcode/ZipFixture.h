#pragma once

#include "platform/ProgramState.h"
#include "platform/Settings.h"
#include "engine/Database.h"
#include "mainwindow/frmMain.h"
#include "support/ScriptedPlatform.h"
#include "support/TestDb.h"
#include "zipcode/FrmZipCode.h"
#include "zipcode/RecordForm.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QRadioButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>

namespace testsupport {

/// The labels the postal-code window reads, with texts that tell the languages apart.
inline QList<LabelRow> zipLabels()
{
    QList<LabelRow> rows;
    for (const char *key : {"T2900", "FZ001", "FZ002", "FZ003", "FZ004", "FZ005", "FZ006", "HZ001", "HZ002",
                            "HZ003", "HZ004", "HZ005", "HZ006", "HZ007", "TZ001", "TZ002", "TZ003", "TZ004",
                            "TZ005", "TZ006", "ER01", "ER051", "ER02", "ER03", "ER04", "ER05", "ER30", "ER50",
                            "ER51", "ER52", "ER53", "ER54", "ER55", "SV001", "SV002", "SV003", "SV004", "TZ009",
                            "TZ010"}) {
        const QString id = QString::fromLatin1(key);
        rows.append({id, QStringLiteral("en-") + id, QStringLiteral("th-") + id, {}});
    }
    // Where the record stands: texts that take the numbers.
    rows.append({QStringLiteral("TZ007"), QStringLiteral("en %1 of %2"), QStringLiteral("th %1 จาก %2"), {}});
    rows.append({QStringLiteral("TZ008"), QStringLiteral("en %1"), QStringLiteral("th %1"), {}});
    // Texts that name a code or a number.
    rows.append({QStringLiteral("ER56"), QStringLiteral("en-ER56 %1"), QStringLiteral("th-ER56 %1"), {}});
    rows.append({QStringLiteral("ER57"), QStringLiteral("en-ER57 %1"), QStringLiteral("th-ER57 %1"), {}});
    rows.append({QStringLiteral("ER58"), QStringLiteral("en-ER58 %1"), QStringLiteral("th-ER58 %1"), {}});
    return rows;
}

/// Six English rows for the editing tests. Code order: 10100, 37000, 50000
/// (Mueang Chiang Mai), 50000 (San Sai), 63000, 82000; a note of two lines and
/// a state with a quote.
inline QList<ZipRow> editRows()
{
    return {
        {u"10100"_qs, u"Samphanthawong"_qs, u"Bangkok"_qs, u"Chakkrawat"_qs, {}},
        {u"37000"_qs, u"Mueang Amnat"_qs, u"Amnat Charoen"_qs, {}, {}},
        {u"50000"_qs, u"Mueang Chiang Mai"_qs, u"Chiang Mai"_qs, {}, u"Old town\nsecond line"_qs},
        {u"50000"_qs, u"San Sai"_qs, u"Chiang Mai"_qs, {}, {}},
        {u"63000"_qs, u"Mueang Tak"_qs, u"Tak"_qs, {}, {}},
        {u"82000"_qs, u"Takua Pa"_qs, u"Phang'nga"_qs, {}, {}},
    };
}

/// `rows` as readTable gives them back.
inline QStringList tableLines(const QList<ZipRow> &rows)
{
    QStringList lines;
    for (const ZipRow &r : rows) {
        QStringList cells;
        for (const QVariant &v : {r.zipCode, r.city, r.state, r.postoffice, r.note})
            cells << (v.isNull() ? u"<null>"_qs : v.toString());
        lines << cells.join(u'|');
    }
    return lines;
}

/// The text entry field `index` of the window shows.
inline QString fieldText(FrmZipCode *w, int index)
{
    return w->recordForm()->txtFields(index)->text();
}

/// Clicks into entry field `index`, as a user gives it the focus.
inline void clickField(FrmZipCode *w, int index)
{
    QWidget *field = w->recordForm()->txtFieldWidget(index);
    auto *note = qobject_cast<QAbstractScrollArea *>(field);
    QTest::mouseClick(note ? note->viewport() : field, Qt::LeftButton);
}

/// Gives entry field `index` the focus by the keyboard, as Tab or Enter
/// moving on does: its whole text is selected, so the next key replaces it.
inline void tabInto(FrmZipCode *w, int index)
{
    w->recordForm()->txtFieldWidget(index)->setFocus(Qt::TabFocusReason);
}

/// Types `text` into whatever has the focus in the active window, one key per
/// character (Thai characters included).
inline void typeKeys(const QString &text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        const Qt::Key key = u >= 0x20 && u < 0x7f ? Qt::Key(QChar(u).toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, static_cast<QWindow *>(nullptr), key, QString(ch), Qt::NoModifier);
    }
}

/// Presses one key in the active window.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(static_cast<QWindow *>(nullptr), key, modifiers);
}

/// Selects the whole text of the focused one-line field by keys and types `text` over it.
inline void typeOver(const QString &text)
{
    pressKey(Qt::Key_End);
    pressKey(Qt::Key_Home, Qt::ShiftModifier);
    if (text.isEmpty())
        pressKey(Qt::Key_Backspace);
    else
        typeKeys(text);
}

/// Types `value` into the search box and clicks the search button.
inline void search(FrmZipCode *w, const QString &value)
{
    QTest::mouseClick(w->recordForm()->Text1(), Qt::LeftButton);
    typeOver(value);
    QCOMPARE(w->recordForm()->Text1()->text(), value);
    QTest::mouseClick(w->recordForm()->Command1(), Qt::LeftButton);
}

/// The record frame's controls that must never be cut or overlap.
inline QList<QWidget *> formControls(RecordForm *form)
{
    QList<QWidget *> controls;
    for (int i = 0; i < RecordForm::kLabelCount; ++i)
        controls << form->Label1(i);
    for (int i = 0; i < RecordForm::kFieldCount; ++i)
        controls << form->txtFieldWidget(i);
    for (int i = 0; i < 3; ++i)
        controls << form->Option1(i);
    controls << form->Text1() << form->Command1() << form->positionLabel();
    return controls;
}

/// "Browsing", "Correcting", "Adding", "Both", or "Closed" for no window.
inline QString editingState(FrmZipCode *w)
{
    if (!w)
        return u"Closed"_qs;
    if (w->mbEditFlag() && w->mbAddNewFlag())
        return u"Both"_qs;
    if (w->mbEditFlag())
        return u"Correcting"_qs;
    return w->mbAddNewFlag() ? u"Adding"_qs : u"Browsing"_qs;
}

/// The fixture's texts of label keys, as the window shows them in English.
inline QStringList englishTexts(const QStringList &keys)
{
    QStringList texts;
    for (const QString &key : keys)
        texts << u"en-"_qs + key;
    return texts;
}

/// A frame placement as a later start finds it (a frame of 1600 x 1000 at
/// 96 dots an inch): the postal-code window keeps its own size instead of
/// following the frame's as on a first start.
inline void storeFramePlacement()
{
    for (const char *key : {"MainLeft", "MainTop"})
        SaveSetting(QString::fromLatin1(key), QStringLiteral("300"));
    SaveSetting(QStringLiteral("MainWidth"), QStringLiteral("24000"));
    SaveSetting(QStringLiteral("MainHeight"), QStringLiteral("15000"));
}

/// A program folder with a fixture database open as goDatabase, the real
/// frame, and the postal-code window opened by the frame as it does at start.
struct ZipFixture {
    TempSettings settings;
    ScriptedPlatform platform;
    QTemporaryDir dir;
    QString dbPath;
    std::unique_ptr<frmMain> frame;

    ZipFixture(const QList<ZipRow> &thai, const QList<ZipRow> &english, const QString &language = QStringLiteral("E"),
               const QString &fontFace = QStringLiteral("Loma"), double fontSize = 10,
               const QList<LabelRow> &labels = zipLabels())
    {
        resetProgramState();
        setProgramFolder(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("DATA"));
        dbPath = makeDatabase(dir.path() + QStringLiteral("/DATA/Velmora.mdb"), thai, english, language,
                              labels, fontFace, fontSize);
        goDatabase = engine::Database::open(dbPath, password());
        gcDatabasePath = dbPath;
        gcPassword = password();
    }

    ~ZipFixture()
    {
        frame.reset();
        frmMain::setChildFactory({});
        resetProgramState();
    }

    /// Shows the frame, which opens the postal-code window; returns that window.
    FrmZipCode *open()
    {
        frmMain::setChildFactory([] { return new FrmZipCode; });
        frame = std::make_unique<frmMain>();
        goMainForm = frame.get();
        frame->show();
        // Focus moves between fields only in the active window.
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame.get()))
            qWarning("the frame did not become the active window");
        return window();
    }

    /// Triggers the frame's record command `name` (toolbar "tbr..." or menu
    /// "mnuRecord..."), as a click would. A disabled one is refused: false.
    bool trigger(const QString &name) const
    {
        QAction *command = action(name);
        if (!command) {
            qWarning("no command %s", qPrintable(name));
            return false;
        }
        if (!command->isEnabled()) {
            qWarning("command %s is disabled", qPrintable(name));
            return false;
        }
        command->trigger();
        // A closed window goes away at the next deferred delete.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return true;
    }

    /// The postal-code window, while it is open.
    FrmZipCode *window() const
    {
        const QList<QMdiSubWindow *> subs = frame->mdiArea()->subWindowList();
        return subs.isEmpty() ? nullptr : qobject_cast<FrmZipCode *>(subs.first()->widget());
    }

    /// A record command of the frame (toolbar button "tbr" + key, or Record-menu item).
    QAction *action(const QString &name) const { return frame->findChild<QAction *>(name); }

    /// The enabled state of the navigation and editing buttons, in toolbar order.
    QList<bool> buttons() const
    {
        QList<bool> states;
        for (const char *key : {"First", "Previous", "Next", "Last", "New", "Restore", "Save", "Correct", "Delete"})
            states << action(QStringLiteral("tbr") + QString::fromLatin1(key))->isEnabled();
        return states;
    }
};

} // namespace testsupport
