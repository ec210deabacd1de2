// bench_zipcode <database> [figure]: times what a user does in the postal-code
// window against raw SQLCipher statements that read or write the same rows on
// the same connection, and measures how long the window goes without
// processing events while it fills.
//
// Works on a copy of <database> in a temporary folder (saving adds rows), with
// the real frame and window on the offscreen platform and settings in that
// folder. Figures: load, order, state, find, save, language, getword, memory,
// events. Any message box the window shows is reported: it means a figure did
// not do what it should. The events figure takes every action again inside the
// event loop and reports, for each, the longest time the window did not answer.
#include "BenchCommon.h"
#include "FindFloor.h"
#include "ZipcodeBenchTools.h"
#include "filestorage/FileStorage.h"

#include "platform/ProgramState.h"
#include "platform/Platform.h"
#include "engine/DefaultPassword.h"
#include "mainwindow/frmMain.h"
#include "zipcode/FrmZipCode.h"
#include "zipcode/PlaceFinder.h"
#include "places/PlaceIndex.h"
#include "zipcode/RecordCommands.h"
#include "zipcode/RecordForm.h"
#include "zipcode/StateRowsModel.h"
#include "zipcode/StateTree.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <array>

#include <sqlite3.h>

using bench::compare;
using bench::report;
using zipbench::FindFloor;
using zipbench::Probe;
using zipbench::Raw;
using zipbench::reportProbe;
using zipbench::g_sink;

namespace {

// Each find figure runs this many finds per timed run. The finds alternate between two values, and
// the count is even, so every run ends on the same value that the checks after it expect.
constexpr int kFinds = 100;      // finds per run
constexpr int kWords = 10000;    // GetWord calls per run
// Each save figure stores this many records per run on each side. The new-record figure therefore
// adds this many rows to the copy per run and side, and the final row-count check counts them all.
constexpr int kSaves = 5;        // saves per run

// Replaces the platform hooks for the whole run, so that no dialog, font chooser, help window,
// beep, busy pointer or detached process appears on the offscreen platform. Each message box is
// printed and counted, and main returns 1 when the count is not zero.
class SilentPlatform : public Platform {
public:
    int msgBox(const QString &prompt, int, const QString &) override
    {
        std::printf("!! message box during the benchmark: %s\n", qPrintable(prompt));
        ++messages;
        // Every box gets No, so the window continues down whatever path a No leads to, and the
        // benchmark carries on.
        return MsgAnswer::No;
    }
    bool chooseFont(QFont &, QWidget *) override { return false; }
    bool startDetached(const QString &, const QStringList &, QString *) override { return false; }
    void showHelp(const QString &, QWidget *) override {}
    void Beep() override {}
    void setBusyPointer(bool) override {}
    int messages = 0;
};


// Looks only at the root's direct children and compares their KeyRole data exactly with the state
// text. When nothing matches, or the tree has no root, it stops the program with qFatal, so a
// caller always gets a real node.
QTreeWidgetItem *stateNode(StateTree *tree, const QString &state)
{
    QTreeWidgetItem *root = tree->root();
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (root->child(i)->data(0, StateTree::KeyRole).toString() == state)
            return root->child(i);
    }
    qFatal("no node for state %s", qPrintable(state));
}

// A failed check prints what failed and ends the process with status 1 at once. The later figures,
// the message-box count and the cleanup at the end of main are skipped.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::printf("!! check failed: %s\n", what);
        std::fflush(stdout);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen when QApplication is built, so the variable must be set before
    // that line. A platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_zipcode <database> [figure]\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    // The optional second argument picks one figure by its exact name. For example, "find" runs
    // only the find figures, and with no argument wanted() is true for every figure.
    const QString only = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    auto wanted = [&only](const char *figure) { return only.isEmpty() || only == QLatin1String(figure); };

    // A program folder and settings of its own: the user's are never touched.
    QTemporaryDir folder;
    // Settings, the program folder and the database all live in the temporary folder, which is
    // removed when folder goes out of scope at the end of main.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    setProgramFolder(folder.path());
    QDir(folder.path()).mkpath(QStringLiteral("DATA"));
    const QString path = folder.path() + QStringLiteral("/DATA/Velmora.mdb");
    // The copy goes to a fresh folder, so the target never exists beforehand. The saves then add
    // rows to the copy and never to the source.
    if (!QFile::copy(source, path))
        qFatal("cannot copy %s", qPrintable(source));
    // silent lives until the end of main, where setPlatform(nullptr) clears it again before it is
    // destroyed.
    SilentPlatform silent;
    setPlatform(&silent);

    gcPassword = QString::fromUtf8(engine::kDefaultPasswordUtf8);
    gcDatabasePath = path;
    goDatabase = engine::Database::open(path, gcPassword);
    // The reference statements run on the same open file as the window's engine, so both sides see
    // the same pages and the same cache.
    Raw raw(engine::fileHandle(*goDatabase));
    const qint64 rows = goDatabase->rowCount(QStringLiteral("ZipCodeE"));
    std::printf("database: %s, %lld rows in each postal-code table\n", qPrintable(source),
                static_cast<long long>(rows));

    // The factory is set before frmMain is built, so the shown main form opens a FrmZipCode as its
    // active child. processEvents lets that child appear before the check reads it.
    frmMain::setChildFactory([] { return new FrmZipCode; });
    goMainForm = new frmMain;
    goMainForm->show();
    QCoreApplication::processEvents();
    auto *child = qobject_cast<FrmZipCode *>(goMainForm->mdiArea()->activeSubWindow()->widget());
    check(child && gcLanguage == QLatin1String("E"), "the window opens in English");
    RecordForm *form = child->recordForm();
    StateTree *tree = child->stateTree();
    // field(i) reads the text box with index i. The saves and checks below use index 0 for the
    // code, 1 for the city, 2 for the state and 3 for the post office.
    auto field = [form](int i) { return form->txtFields(i)->text(); };
    auto choose = [form](int option) {
        // Only a button that is not yet checked is switched on. The cursor is reopened only when
        // the order really changes, and a call with the current order leaves the cursor as it is.
        if (!form->Option1(option)->isChecked())
            form->Option1(option)->setChecked(true); // reopens the cursor in that order
    };

    // The largest state of the English table, and the last values of each order.
    QString largest;
    // If the table is empty, the query returns no row. largest then stays empty and largestRows
    // stays 0.
    qsizetype largestRows = 0;
    {
        sqlite3_stmt *st = raw.prepare(QStringLiteral(
            "SELECT State, count(*) AS n FROM ZipCodeE GROUP BY State ORDER BY n DESC LIMIT 1"));
        if (sqlite3_step(st) == SQLITE_ROW) {
            largest = Raw::text(st, 0);
            largestRows = sqlite3_column_int64(st, 1);
        }
        sqlite3_finalize(st);
    }
    std::printf("largest state: %s, %lld rows (%.1f%%)\n", qPrintable(largest), static_cast<long long>(largestRows),
                100.0 * double(largestRows) / double(rows));

    // The window's cursor opens with its first rows and reads the rest as soon
    // as the window is idle. The figures below take the whole keyset, as the
    // references do: the window's operation, then the rest read at once.
    auto whole = [child] {
        // With no recordset open this does nothing. Otherwise the rest of the keyset is read at
        // once, so the timing covers the same whole result as the reference.
        if (engine::Recordset *rs = child->Data1().recordset())
            rs->readAll();
    };

    // The finder reads its index of places on a thread of its own after each
    // load: the figures below start once it is done, so that it does not take
    // the processor from the operation timed (the events figure below times
    // the operations with it).
    auto settleIndex = [child] {
        // Polls every 5 ms inside a short event loop, so the window keeps handling its events
        // while the finder loads. After 120 s it gives up and the figure starts anyway.
        QElapsedTimer waited;
        waited.start();
        while (child->placeFinder()->index().isLoading() && waited.elapsed() < 120000) {
            QEventLoop pause;
            QTimer::singleShot(5, &pause, &QEventLoop::quit);
            pause.exec();
        }
    };

    if (wanted("load")) {
        report("LoadData (code-order cursor, states, tree)", compare(
            [&] {
                raw.cursor(QStringLiteral("ZipCodeE"), QStringLiteral("ZipCode"));
                g_sink = g_sink + raw.states(QStringLiteral("ZipCodeE")).size();
            },
            [&] {
                child->LoadData();
                whole();
            }));
        // The tree must hold exactly one top-level node for each distinct state that the reference
        // lists.
        check(tree->root()->childCount() == raw.states(QStringLiteral("ZipCodeE")).size(), "one node per state");
    }

    if (wanted("order")) {
        settleIndex();
        // Each entry pairs a window option with the ORDER BY that the reference uses for it.
        // Option 0 also reads the states on the reference side, because the code order is loaded
        // together with its states.
        const struct {
            const char *name;
            int option;
            const char *order;
        } orders[] = {{"Order by City (Option1 1)", 1, "City, State"},
                      {"Order by State (Option1 2)", 2, "State, City"},
                      {"Order by ZipCode (Option1 0, with states)", 0, "ZipCode"}};
        for (const auto &o : orders) {
            report(o.name, compare(
                [&] {
                    raw.cursor(QStringLiteral("ZipCodeE"), QString::fromLatin1(o.order));
                    if (o.option == 0)
                        g_sink = g_sink + raw.states(QStringLiteral("ZipCodeE")).size();
                },
                [&] {
                    child->Option1_Click(o.option);
                    whole();
                }));
        }
        // Back to the code order, so the later figures start from the same cursor as after
        // LoadData.
        child->Option1_Click(0);
    }

    if (wanted("state")) {
        settleIndex();
        // The node is looked up before timing, so only the click and the filling of the list are
        // timed.
        QTreeWidgetItem *node = stateNode(tree, largest);
        report("click the largest state (list filled)", compare(
            [&] { g_sink = g_sink + raw.stateRows(QStringLiteral("ZipCodeE"), largest); },
            [&] { tree->tvwDB_NodeClick(node); }));
        // The list must hold exactly the rows that the GROUP BY query counted for the largest
        // state.
        check(tree->listModel()->rowCount() == largestRows, "the list holds every row of the state");
    }

    if (wanted("find")) {
        settleIndex();
        // The floor: the raw look-up and the same widget updates.
        FindFloor floor(*goMainForm, *form);
        using Shown = FindFloor::Shown;
        // The rest column keeps the reference on the same record as the window when several rows
        // share the searched value. For the city find, the SQL becomes "WHERE City = ? ORDER BY
        // State, rowid LIMIT 1".
        const struct {
            const char *name;
            int option;
            const char *field, *order;
            const char *rest; // the order after the searched field, which every match shares
        } finds[] = {{"find by code near the end (each)", 0, "ZipCode", "ZipCode", "rowid"},
                     {"find by city near the end (each)", 1, "City", "City, State", "State, rowid"},
                     {"find by state near the end (each)", 2, "State", "State, City", "City, rowid"}};
        for (const auto &f : finds) {
            // The cursor in that order, its rest read as the window reads it
            // once idle: the finds are timed, not the reading of the rest.
            choose(f.option);
            whole();
            settleIndex();
            // The last two values of the order, found in turn: each find shows
            // another record, as a user's finds do.
            sqlite3_stmt *st = raw.prepare(QStringLiteral("SELECT DISTINCT %1 FROM ZipCodeE ORDER BY %1 DESC LIMIT 2")
                                               .arg(QString::fromLatin1(f.field)));
            QStringList values;
            while (sqlite3_step(st) == SQLITE_ROW)
                values << Raw::text(st, 0);
            sqlite3_finalize(st);
            // Fewer than two distinct values leave nothing to alternate between, and the program
            // stops.
            check(values.size() == 2, "two last values");
            const QString value = values.at(0);
            const QString sql = QStringLiteral("SELECT rowid, ZipCode, City, State, Postoffice, Note FROM ZipCodeE "
                                               "WHERE %1 = ? ORDER BY %2 LIMIT 1")
                                    .arg(QString::fromLatin1(f.field), QString::fromLatin1(f.rest));
            // Each of the two values is found once without timing. What the window shows after
            // each is kept in after and handed to the floor's look-ups as the state to reproduce.
            std::array<Shown, 2> after;
            for (int v = 0; v < 2; ++v) {
                form->Text1()->setText(values.at(v));
                child->Command1_Click();
                after[size_t(v)] = floor.shown(*child);
            }
            report(f.name, bench::perOperation(compare(
                [&] { floor.lookUps(raw, sql, values, after, kFinds); },
                [&] {
                    for (int i = 0; i < kFinds; ++i) {
                        // The index alternates between 1 and 0. With kFinds = 100, i = 0 uses
                        // values.at(1) and i = 99 uses values.at(0), so each run ends on the
                        // greatest value. That is value, which the check below reads.
                        form->Text1()->setText(values.at(1 - i % 2));
                        child->Command1_Click();
                    }
                }), kFinds));
            // The field read is the text box of the searched column: 0 for code, 1 for city, 2 for
            // state. Here that index is the same as the option.
            check(field(f.option == 0 ? 0 : f.option == 1 ? 1 : 2) == value, "the find shows the record");
        }

        // Enter in the code field looks the typed code up: the first two
        // codes in turn, each shown from the other's record.
        choose(0);
        whole();
        settleIndex();
        child->tbrFirst();
        const QString first = field(0);
        // Steps forward from the first record until the code changes. codes then holds the first
        // code and the next distinct one.
        for (child->tbrNext(); field(0) == first; child->tbrNext()) {
        }
        const QStringList codes{first, field(0)};
        // twoCodes.at(0) is used at i = 99 and at every other even count of look-ups, so the first
        // code is what remains shown.
        const QString code = first; // shown after an even number of look-ups
        QWidget *zip = form->txtFieldWidget(0);
        auto lookUps = [&](const char *name, const QStringList &twoCodes) {
            std::array<Shown, 2> after;
            for (int v = 0; v < 2; ++v) {
                form->assignText(0, twoCodes.at(v));
                // The Return key is sent straight to the code field and handled synchronously, as
                // a user's Enter would be, without going through the event queue.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                QCoreApplication::sendEvent(zip, &press);
                after[size_t(v)] = floor.shown(*child);
            }
            report(name, bench::perOperation(compare(
                [&] {
                    floor.lookUps(raw,
                                  QStringLiteral("SELECT rowid, ZipCode, City, State, Postoffice, Note FROM ZipCodeE "
                                                 "WHERE ZipCode = ? ORDER BY rowid LIMIT 1"),
                                  twoCodes, after, kFinds, true);
                },
                [&] {
                    for (int i = 0; i < kFinds; ++i) {
                        form->assignText(0, twoCodes.at(1 - i % 2));
                        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                        QCoreApplication::sendEvent(zip, &press);
                    }
                }), kFinds));
        };
        // From the first record to another and back: First and Previous
        // change state at every look-up.
        lookUps("Enter look-up of a code (each)", codes);
        check(field(0) == code, "Enter shows the record of the code");
        // Two codes in the middle of the order, as most look-ups are.
        sqlite3_stmt *middle = raw.prepare(QStringLiteral(
            "SELECT DISTINCT ZipCode FROM ZipCodeE WHERE ZipCode > (SELECT ZipCode FROM ZipCodeE WHERE rowid = "
            "(SELECT max(rowid) / 2 FROM ZipCodeE)) ORDER BY ZipCode LIMIT 2"));
        QStringList middleCodes;
        while (sqlite3_step(middle) == SQLITE_ROW)
            middleCodes << Raw::text(middle, 0);
        sqlite3_finalize(middle);
        check(middleCodes.size() == 2, "two codes in the middle");
        lookUps("Enter look-up of a code in the middle (each)", middleCodes);
        // By the same alternation, the last look-up of each run uses middleCodes.at(0).
        check(field(0) == middleCodes.at(0), "Enter shows the record of the code");
    }

    if (wanted("save")) {
        choose(0);
        // The save figures work on the last record in code order. Its rowid is found from its code
        // and city, taking the smallest rowid when there are duplicates.
        child->tbrLast();
        const QString code = field(0), city = field(1);
        sqlite3_stmt *idOf = raw.prepare(QStringLiteral(
            "SELECT rowid FROM ZipCodeE WHERE ZipCode = ? AND City = ? ORDER BY rowid LIMIT 1"));
        Raw::bind(idOf, 1, code);
        Raw::bind(idOf, 2, city);
        check(sqlite3_step(idOf) == SQLITE_ROW, "the last record");
        const qint64 id = sqlite3_column_int64(idOf, 0);
        sqlite3_finalize(idOf);
        const QString find = QStringLiteral("SELECT rowid, ZipCode, City, State, Postoffice, Note FROM ZipCodeE "
                                            "WHERE ZipCode = ? AND City = ? ORDER BY rowid LIMIT 1");
        int serial = 0;
        report("save a corrected record (store, find)", bench::perOperation(compare(
            [&] {
                for (int i = 0; i < kSaves; ++i) {
                    // BEGIN IMMEDIATE takes the write lock at the start, so the update and the
                    // find that follows run in one write transaction, like the window's
                    // store-then-find.
                    raw.exec("BEGIN IMMEDIATE");
                    sqlite3_stmt *update = raw.prepare(
                        QStringLiteral("UPDATE ZipCodeE SET Postoffice = ? WHERE rowid = ?"));
                    Raw::bind(update, 1, QStringLiteral("Raw office %1").arg(++serial));
                    sqlite3_bind_int64(update, 2, id);
                    check(sqlite3_step(update) == SQLITE_DONE, "raw update");
                    sqlite3_finalize(update);
                    sqlite3_stmt *lookup = raw.prepare(find);
                    Raw::bind(lookup, 1, code);
                    Raw::bind(lookup, 2, city);
                    if (sqlite3_step(lookup) == SQLITE_ROW)
                        Raw::readRow(lookup);
                    sqlite3_finalize(lookup);
                    raw.exec("COMMIT");
                }
            },
            [&] {
                for (int i = 0; i < kSaves; ++i) {
                    child->tbrCorrect();
                    // Text box 3 is the post office, the same column that the reference's UPDATE
                    // writes.
                    form->assignText(3, QStringLiteral("Post office %1").arg(++serial));
                    child->tbrSave();
                }
            }), kSaves));
        check(field(3) == QStringLiteral("Post office %1").arg(serial), "the correction is stored and shown");

        const qint64 before = goDatabase->rowCount(QStringLiteral("ZipCodeE"));
        int added = 0;
        // added counts the rows inserted by both sides, and before was read before either side
        // ran. The check after the figure compares the real row count with before + added.
        report("save a new record (store, find)", bench::perOperation(compare(
            [&] {
                for (int i = 0; i < kSaves; ++i) {
                    raw.exec("BEGIN IMMEDIATE");
                    sqlite3_stmt *insert = raw.prepare(QStringLiteral(
                        "INSERT INTO ZipCodeE (ZipCode, City, State, Postoffice, Note) VALUES (?, ?, ?, ?, ?)"));
                    const QString newCity = QStringLiteral("Raw City %1").arg(++serial);
                    // Binds the five values to parameters 1 to 5 in column order. The code and the
                    // state are the same on every pass, and only the city changes with serial.
                    for (const auto &[c, v] : {std::pair{1, QStringLiteral("96999")}, std::pair{2, newCity},
                                               std::pair{3, largest}, std::pair{4, QStringLiteral("Office")},
                                               std::pair{5, QStringLiteral("Note")}})
                        Raw::bind(insert, c, v);
                    check(sqlite3_step(insert) == SQLITE_DONE, "raw insert");
                    sqlite3_finalize(insert);
                    sqlite3_stmt *lookup = raw.prepare(find);
                    Raw::bind(lookup, 1, QStringLiteral("96999"));
                    Raw::bind(lookup, 2, newCity);
                    if (sqlite3_step(lookup) == SQLITE_ROW)
                        Raw::readRow(lookup);
                    sqlite3_finalize(lookup);
                    raw.exec("COMMIT");
                    ++added;
                }
            },
            [&] {
                for (int i = 0; i < kSaves; ++i) {
                    child->tbrAddnew();
                    const QString newCity = QStringLiteral("New City %1").arg(++serial);
                    const QString values[] = {QStringLiteral("96999"), newCity, largest, QStringLiteral("Office"),
                                              QStringLiteral("Note")};
                    for (int f = 0; f < 5; ++f)
                        form->assignText(f, values[f]);
                    child->tbrSave();
                    ++added;
                    // The saved record must be the one shown after the save, with its city, which
                    // is unique to this pass.
                    check(field(1) == newCity, "the new record is stored and shown");
                }
            }), kSaves));
        check(goDatabase->rowCount(QStringLiteral("ZipCodeE")) == before + added, "every new record is stored");
    }

    if (wanted("language")) {
        report("language switch (frmMain, reload)", compare(
            [&] {
                // The other side switches each run; so does this one.
                static bool english = true;
                english = !english;
                const QString table = english ? QStringLiteral("ZipCodeE") : QStringLiteral("ZipCode");
                raw.exec("BEGIN IMMEDIATE");
                sqlite3_stmt *update = raw.prepare(QStringLiteral("UPDATE FormLabel SET English = ? WHERE ID = 'Lang'"));
                Raw::bind(update, 1, english ? QStringLiteral("E") : QStringLiteral("O"));
                check(sqlite3_step(update) == SQLITE_DONE, "raw label update");
                sqlite3_finalize(update);
                raw.exec("COMMIT");
                raw.cursor(table, QStringLiteral("ZipCode"));
                g_sink = g_sink + raw.states(table).size();
            },
            [&] {
                // The window switches to whichever language it is not showing, and whole() reads
                // the reloaded cursor through.
                if (gcLanguage == QLatin1String("E"))
                    goMainForm->mnuFileLanguageOther_Click();
                else
                    goMainForm->mnuFileLanguageEnglish_Click();
                whole();
            }));
        // After the figure the window is returned to English, with a non-empty state field, so the
        // later figures read the English table.
        if (gcLanguage != QLatin1String("E"))
            goMainForm->mnuFileLanguageEnglish_Click();
        check(gcLanguage == QLatin1String("E") && field(2) != QString(), "back in English");
    }

    if (wanted("getword")) {
        QStringList ids;
        // The ids are read in rowid order. Both sides then ask for them in turn with i %
        // ids.size(); with 250 ids, for example, each is asked 40 times out of 10,000.
        sqlite3_stmt *st = raw.prepare(QStringLiteral("SELECT ID FROM FormLabel ORDER BY rowid"));
        while (sqlite3_step(st) == SQLITE_ROW)
            ids << Raw::text(st, 0);
        sqlite3_finalize(st);
        report("10,000 GetWord calls", compare(
            [&] {
                sqlite3_stmt *lookup = raw.prepare(QStringLiteral("SELECT English FROM FormLabel WHERE ID = ?"));
                for (int i = 0; i < kWords; ++i) {
                    Raw::bind(lookup, 1, ids.at(i % ids.size()));
                    if (sqlite3_step(lookup) == SQLITE_ROW)
                        g_sink = g_sink + Raw::text(lookup, 0).size();
                    sqlite3_reset(lookup);
                }
                // The reference prepares its look-up once and resets it between calls, so only the
                // binding, the step and the reading are repeated.
                sqlite3_finalize(lookup);
            },
            [&] {
                for (int i = 0; i < kWords; ++i)
                    g_sink = g_sink + goMainForm->GetWord(ids.at(i % ids.size())).size();
            }));
    }

    if (wanted("memory")) {
        child->LoadData();
        whole();
        // The bytes held with the cursor loaded, minus the bytes held once the recordset is
        // dropped, are divided by its row count. For example, 80,000,000 bytes over 1,000,000 rows
        // prints 80.0.
        const size_t loaded = bench::allocatedBytes();
        const int count = child->Data1().recordset()->RecordCount();
        child->Data1().setRecordset(nullptr);
        const size_t without = bench::allocatedBytes();
        std::printf("cursor memory after LoadData: %.1f bytes per row (%d rows)  peak %ld kB\n",
                    double(loaded - without) / count, count, bench::peakKb());
        // Reloads, so that the figures after this one have an open cursor again.
        child->LoadData();
    }

    if (wanted("events")) {
        // Every timed action again, inside the event loop, as a user meets
        // it: the window reads the rest of its cursor and the finder its
        // index on their own, and the probe waits for both (the wait counts).
        // On the browse tab, where the progress bar shows.
        child->SSTab1()->setCurrentIndex(0);
        QCoreApplication::processEvents();
        // The probe watches the browse tab's progress bar, which is shown by switching to tab 0
        // and processing events first.
        Probe probe(tree->PrgLoad());
        // Waits until the keyset is complete, or no recordset is open, and the finder's index has
        // stopped loading. Each wait is 5 ms inside an event loop, up to 120 s in all.
        auto settled = [&] {
            QElapsedTimer waited;
            waited.start();
            for (;;) {
                engine::Recordset *rs = child->Data1().recordset();
                const bool read = !rs || rs->keysetComplete();
                if ((read && !child->placeFinder()->index().isLoading()) || waited.elapsed() > 120000)
                    break;
                QEventLoop pause; // sleeps in the event loop, as a window waiting for nothing does
                QTimer::singleShot(5, &pause, &QEventLoop::quit);
                pause.exec();
            }
        };
        // Each of the bench::g_runs runs includes the wait for the background reading, so the
        // probe's result covers the time until the window has fully settled.
        auto probeRuns = [&](const char *name, const std::function<void()> &operation) {
            std::vector<Probe::Result> results;
            for (int i = 0; i < bench::g_runs; ++i)
                results.push_back(probe.run([&] {
                    operation();
                    settled();
                }));
            reportProbe(name, results);
        };
        settled();
        probeRuns("events: LoadData", [&] { child->LoadData(); });
        probeRuns("events: Order by City", [&] { child->Option1_Click(1); });
        probeRuns("events: Order by State", [&] { child->Option1_Click(2); });
        probeRuns("events: Order by ZipCode", [&] { child->Option1_Click(0); });
        probeRuns("events: click the largest state",
                  [&] { tree->tvwDB_NodeClick(stateNode(tree, largest)); });
        const struct {
            const char *name;
            int option;
            const char *field;
        } finds[] = {{"events: find by code near the end", 0, "ZipCode"},
                     {"events: find by city near the end", 1, "City"},
                     {"events: find by state near the end", 2, "State"}};
        for (const auto &f : finds) {
            choose(f.option);
            settled();
            // Each find asks for the greatest value of its column, the last one in that order, so
            // every run finds the same record.
            sqlite3_stmt *st = raw.prepare(QStringLiteral("SELECT max(%1) FROM ZipCodeE").arg(QString::fromLatin1(f.field)));
            check(sqlite3_step(st) == SQLITE_ROW, "a last value");
            const QString value = Raw::text(st, 0);
            sqlite3_finalize(st);
            probeRuns(f.name, [&] {
                form->Text1()->setText(value);
                child->Command1_Click();
            });
        }
        choose(0);
        settled();
        // The Enter figure looks up the code of the last record in code order on each run.
        child->tbrLast();
        const QString lastCode = field(0);
        QWidget *zip = form->txtFieldWidget(0);
        probeRuns("events: Enter look-up of a code", [&] {
            form->assignText(0, lastCode);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(zip, &press);
        });
        int serial = 0;
        probeRuns("events: save a corrected record", [&] {
            child->tbrCorrect();
            form->assignText(3, QStringLiteral("Probe office %1").arg(++serial));
            child->tbrSave();
        });
        // The code 96998 keeps these records apart from the 96999 rows added by the save figure.
        // serial gives each new record its own city.
        probeRuns("events: save a new record", [&] {
            child->tbrAddnew();
            const QString values[] = {QStringLiteral("96998"), QStringLiteral("Probe City %1").arg(++serial), largest,
                                      QStringLiteral("Office"), QStringLiteral("Note")};
            for (int f = 0; f < 5; ++f)
                form->assignText(f, values[f]);
            child->tbrSave();
        });
        probeRuns("events: language switch", [&] {
            if (gcLanguage == QLatin1String("E"))
                goMainForm->mnuFileLanguageOther_Click();
            else
                goMainForm->mnuFileLanguageEnglish_Click();
        });
        // The language is returned to English and the window is left settled before the cleanup.
        if (gcLanguage != QLatin1String("E"))
            goMainForm->mnuFileLanguageEnglish_Click();
        settled();
    }

    std::printf("message boxes shown: %d\n", silent.messages);
    // The main form is deleted before the database is released. The platform is cleared last,
    // before silent goes out of scope.
    delete goMainForm;
    goMainForm = nullptr;
    goDatabase.reset();
    setPlatform(nullptr);
    // Any message box at all makes the run fail, even if every check passed.
    return silent.messages == 0 ? 0 : 1;
}
