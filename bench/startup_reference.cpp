// startup_reference <database>: the reference of the start-up figure. The least
// a Qt program can do to show one postal code of the encrypted file: open it
// with the password, read one row, show it in one main window. Prints
// "first-paint cpu-ms=<process CPU time>" after the window's first paint and quits.
#include "engine/DefaultPassword.h"
#include "platform/FirstPaintExit.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>

#include <sqlite3.h>


namespace {

QString firstRow(const QString &path)
{
    sqlite3 *db = nullptr;
    QString row;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
        && sqlite3_key(db, engine::kDefaultPasswordUtf8, int(qstrlen(engine::kDefaultPasswordUtf8))) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT ZipCode, City, State FROM ZipCodeE ORDER BY ZipCode LIMIT 1", -1, &st,
                               nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 3; ++c)
                row += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))) + u' ';
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return row;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString row = firstRow(QString::fromLocal8Bit(argv[1]));
    if (row.isEmpty())
        return 1;
    QMainWindow window;
    window.setCentralWidget(new QLabel(row));
    window.resize(800, 600);
    app.installEventFilter(new FirstPaintExit([&window] { return &window; }, &app));
    window.show();
    return app.exec();
}
