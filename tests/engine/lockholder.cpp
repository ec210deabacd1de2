// A second copy of the program for the lock tests. Opens the database named on
// the command line (the password comes on the first line of standard input, not
// on the command line), then answers one command per line:
//   lock T R | unlock T R | probe T R | edit KEY | set FIELD VALUE | update | close | quit
//   mode     "readonly" or "readwrite": how the file was opened
//   read KEY the English text of label KEY, "none" when there is no such row
//   add CODE CITY STATE | delete CODE
//            adds a postal-code row to both languages' tables, or deletes a code's rows there
//   begin    starts a write and changes every label row, leaving it open (its
//            journal stays beside the file when the holder is then killed)
// Each answer is one line: "ok", "busy", "locked", "free", "readonly",
// "readwrite" or "error N".
// With "repair N" after the path it repairs the file instead, and kills
// itself with SIGKILL just before step N of the repair (0: never).
#include "engine/Database.h"
#include "engine/RecordLocks.h"
#include "repair/Salvage.h"
#include "engine/TableRecordset.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    in.setEncoding(QStringConverter::Utf8);
    auto say = [](const QString &text) {
        std::fputs(text.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    if (argc < 2)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const QString password = in.readLine();

    if (argc >= 4 && QByteArray(argv[2]) == "repair") {
        const int killAt = QByteArray(argv[3]).toInt();
        try {
            engine::repairDatabase(path, password, [killAt](int step) {
                if (step == killAt)
                    std::raise(SIGKILL);
            });
            say(QStringLiteral("ok"));
            return 0;
        } catch (const engine::Error &e) {
            say(QStringLiteral("error %1").arg(e.number()));
            return 1;
        }
    }

    std::unique_ptr<engine::Database> db;
    std::unique_ptr<engine::TableRecordset> labels;
    const int owner = 0;
    try {
        db = engine::Database::open(path, password);
        say(QStringLiteral("ready"));
    } catch (const engine::Error &e) {
        say(QStringLiteral("error %1").arg(e.number()));
        return 1;
    }

    while (!in.atEnd()) {
        const QStringList words = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        const QString command = words.first();
        try {
            if (command == QLatin1String("edit"))
                labels.reset(); // until this edit takes
            if (command == QLatin1String("lock")) {
                say(db->locks().tryLock(words.value(1), words.value(2).toLongLong(), &owner) ? QStringLiteral("ok")
                                                                                             : QStringLiteral("busy"));
            } else if (command == QLatin1String("unlock")) {
                db->locks().unlock(words.value(1), words.value(2).toLongLong(), &owner);
                say(QStringLiteral("ok"));
            } else if (command == QLatin1String("probe")) {
                say(db->locks().isLockedElsewhere(words.value(1), words.value(2).toLongLong()) ? QStringLiteral("locked")
                                                                                                : QStringLiteral("free"));
            } else if (command == QLatin1String("edit")) {
                labels = std::make_unique<engine::TableRecordset>(*db, QStringLiteral("FormLabel"));
                labels->setIndex(QStringLiteral("ID"));
                labels->Seek(QStringLiteral("="), words.value(1));
                labels->Edit();
                say(QStringLiteral("ok"));
            } else if (command == QLatin1String("set") && !labels) {
                say(QStringLiteral("error 0")); // no edit took
            } else if (command == QLatin1String("set")) {
                labels->setField(words.value(1), words.mid(2).join(QLatin1Char(' ')));
                say(QStringLiteral("ok"));
            } else if (command == QLatin1String("update") && !labels) {
                say(QStringLiteral("error 0"));
            } else if (command == QLatin1String("update")) {
                labels->Update();
                say(QStringLiteral("ok"));
            } else if (command == QLatin1String("mode")) {
                say(db->readOnly() ? QStringLiteral("readonly") : QStringLiteral("readwrite"));
            } else if (command == QLatin1String("read")) {
                engine::TableRecordset table(*db, QStringLiteral("FormLabel"));
                table.setIndex(QStringLiteral("ID"));
                table.Seek(QStringLiteral("="), words.value(1));
                say(table.NoMatch() ? QStringLiteral("none") : table.field(QStringLiteral("English")).toString());
            } else if (command == QLatin1String("add") && words.size() == 4) {
                engine::WriteTransaction tx(*db);
                for (const char *table : {"ZipCode", "ZipCodeE"}) {
                    engine::Statement st = db->prepare(
                        QStringLiteral("INSERT INTO %1 (ZipCode, City, State) VALUES (?1, ?2, ?3)")
                            .arg(QLatin1String(table)));
                    st.bind(1, words.at(1)).bind(2, words.at(2)).bind(3, words.at(3));
                    st.run();
                }
                tx.commit();
                say(QStringLiteral("ok"));
            } else if (command == QLatin1String("delete") && words.size() == 2) {
                engine::WriteTransaction tx(*db);
                for (const char *table : {"ZipCode", "ZipCodeE"}) {
                    engine::Statement st =
                        db->prepare(QStringLiteral("DELETE FROM %1 WHERE ZipCode = ?1").arg(QLatin1String(table)));
                    st.bind(1, words.at(1));
                    st.run();
                }
                tx.commit();
                say(QStringLiteral("ok"));
            } else if (command == QLatin1String("begin")) {
                db->execute(QStringLiteral("BEGIN IMMEDIATE"));
                db->execute(QStringLiteral("UPDATE FormLabel SET English = English"));
                say(QStringLiteral("ok"));
            } else if (command == QLatin1String("close")) {
                labels.reset();
                db->close();
                say(QStringLiteral("ok"));
            } else if (command == QLatin1String("quit")) {
                say(QStringLiteral("ok"));
                return 0;
            } else {
                say(QStringLiteral("error 0"));
            }
        } catch (const engine::Error &e) {
            say(QStringLiteral("error %1").arg(e.number()));
        }
    }
    return 0;
}
