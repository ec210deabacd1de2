/*
 * Tests Criteria, which parses text of the form `field = 'value'` joined by "and" into an ordered
 * list of field and value terms and prints it back. parse checks that each accepted text yields
 * exactly the expected pairs in order. rejects checks that each bad text throws engine::Error with
 * ErrSyntax and a non-empty description. roundTrip requires parse(toString()) to equal the
 * original. textForm fixes the printed form and the equality rule, and survivesArbitraryInput
 * feeds random texts to the parser.
 */
#include "engine/Criteria.h"
#include "engine/Error.h"

#include <QRandomGenerator>
#include <QtTest>

using engine::Criteria;

// Registering Criteria as a metatype lets roundTrip_data use it as a test data column and
// roundTrip fetch it with QFETCH.
Q_DECLARE_METATYPE(Criteria)

class TestCriteria : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void rejects_data();
    void rejects();
    void roundTrip_data();
    void roundTrip();
    void textForm();
    void survivesArbitraryInput();
};

using Terms = QList<QPair<QString, QString>>;
// Expected (field, value) pairs in the order the parser must produce them.
Q_DECLARE_METATYPE(Terms)

void TestCriteria::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Terms>("terms");

    QTest::addRow("one term") << "ZipCode = '10200'" << Terms{{"ZipCode", "10200"}};
    QTest::addRow("two terms, window form") << "Zipcode = '10200' and City = 'Bang Rak'"
                                            << Terms{{"Zipcode", "10200"}, {"City", "Bang Rak"}};
    // The keyword matches in any case, and no blanks are needed around '=' or before AND, because
    // the closing quote already ends the value.
    QTest::addRow("keyword case, free blanks") << "  zipcode='1'AND   city =  'x'  "
                                               << Terms{{"zipcode", "1"}, {"city", "x"}};
    QTest::addRow("three terms") << "a = '1' and b = '2' And c = '3'" << Terms{{"a", "1"}, {"b", "2"}, {"c", "3"}};
    // Two quotes inside a value stand for one, so 'O''Brien' yields O'Brien.
    QTest::addRow("doubled quote") << "City = 'O''Brien'" << Terms{{"City", "O'Brien"}};
    // Traced: the opening quote, then '' giving one quote, then the closing quote, so the value is
    // a single quote.
    QTest::addRow("only a quote") << "City = ''''" << Terms{{"City", "'"}};
    QTest::addRow("empty value") << "Zipcode = ''" << Terms{{"Zipcode", ""}};
    QTest::addRow("blanks kept inside") << "City = '  a  b  '" << Terms{{"City", "  a  b  "}};
    // The '' pairs are quotes inside the value, so the whole rest of the text is one value holding
    // "and State =".
    QTest::addRow("value looks like syntax") << "City = 'x'' and State = ''y'"
                                             << Terms{{"City", "x' and State = 'y"}};
    QTest::addRow("thai") << QString::fromUtf8("State = 'กรุงเทพมหานคร' and City = 'น้ำพอง'")
                          << Terms{{"State", QString::fromUtf8("กรุงเทพมหานคร")}, {"City", QString::fromUtf8("น้ำพอง")}};
    QTest::addRow("multi-line value") << "Note = 'a\nb\r\nc'" << Terms{{"Note", "a\nb\r\nc"}};
    QTest::addRow("underscore and digits in name") << "_f1 = 'v'" << Terms{{"_f1", "v"}};
}

void TestCriteria::parse()
{
    QFETCH(QString, text);
    QFETCH(Terms, terms);
    const Criteria c = Criteria::parse(text);
    // Comparing sizes first keeps the at(i) calls below in range for both lists.
    QCOMPARE(c.terms().size(), terms.size());
    for (qsizetype i = 0; i < terms.size(); ++i) {
        QCOMPARE(c.terms().at(i).field, terms.at(i).first);
        QCOMPARE(c.terms().at(i).value, terms.at(i).second);
    }
}

void TestCriteria::rejects_data()
{
    QTest::addColumn<QString>("text");
    // Each of these must fail: missing parts, "or", a keyword run into the next name, operators
    // other than a single '=', double quotes, brackets, a leading digit, trailing text, and a
    // value given before the name.
    for (const char *bad : {"", "   ", "City", "City =", "City = 'x", "City = x", "= 'x'", "City = 'x' and",
                            "City = 'x' and ", "City = 'x' or State = 'y'", "City = 'x' andState = 'y'",
                            "City == 'x'", "City = 'x''", "1City = 'x'", "City = \"x\"", "City = 'x' State = 'y'",
                            "City = 'x';", "City <> 'x'", "City = 'x' and and State = 'y'", "[City] = 'x'",
                            "City = 'a' 'b'", "City LIKE 'x'", "'x' = City"})
        QTest::addRow("%s", bad) << QString::fromLatin1(bad);
    // Field names are refused when made of non-ASCII letters, even though values may hold Thai.
    QTest::addRow("non-ascii name") << QString::fromUtf8("เมือง = 'x'");
}

void TestCriteria::rejects()
{
    QFETCH(QString, text);
    try {
        Criteria::parse(text);
        QFAIL("accepted");
    } catch (const engine::Error &e) {
        // Every refusal must be ErrSyntax, not another error number or exception type.
        QCOMPARE(e.number(), int(engine::ErrSyntax));
        QVERIFY(!e.description().isEmpty());
    }
}

void TestCriteria::roundTrip_data()
{
    QTest::addColumn<Criteria>("criteria");
    QTest::addRow("plain") << Criteria().eq("ZipCode", "10200");
    // Quotes at both ends and inside force toString to double every quote correctly.
    QTest::addRow("quotes everywhere") << Criteria().eq("City", "'O''Brien'''").eq("State", "'");
    QTest::addRow("empty and blanks") << Criteria().eq("City", "").eq("State", "  ");
    QTest::addRow("thai with marks") << Criteria().eq("State", QString::fromUtf8("เชียงใหม่ ที่ น้ำ"));
    QTest::addRow("lines") << Criteria().eq("Note", "one\ntwo\r\n");
    QTest::addRow("and inside") << Criteria().eq("City", "a' and City = 'b");
}

void TestCriteria::roundTrip()
{
    QFETCH(Criteria, criteria);
    // Depends on operator== as fixed in textForm: names compare without regard to case, values
    // exactly.
    QCOMPARE(Criteria::parse(criteria.toString()), criteria);
}

void TestCriteria::textForm()
{
    QCOMPARE(Criteria().eq("ZipCode", "10200").eq("City", "O'Brien").toString(),
             QStringLiteral("ZipCode = '10200' and City = 'O''Brien'"));
    // Field names compare without regard to case; values exactly.
    QVERIFY(Criteria().eq("zipcode", "1") == Criteria().eq("ZipCode", "1"));
    QVERIFY(!(Criteria().eq("City", "a") == Criteria().eq("City", "A")));
    // Criteria with different numbers of terms are unequal.
    QVERIFY(!(Criteria().eq("City", "a") == Criteria().eq("City", "a").eq("State", "b")));
}

void TestCriteria::survivesArbitraryInput()
{
    // Random texts built from the characters the grammar cares about: each
    // parses or fails with 3075, and nothing else happens.
    const QString alphabet = QString::fromUtf8("aAnNdD = '''' \t\nZipCode_1ก้\"[]();") + QChar(0) + QChar(0xD800);
    // A fixed seed produces the same 20000 texts on every run, so a failure repeats.
    QRandomGenerator rng(20240601);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = int(rng.bounded(24));
        for (int k = 0; k < length; ++k)
            text.append(alphabet.at(int(rng.bounded(alphabet.size()))));
        // Every fourth text starts with a valid opening, so more inputs get as far as scanning a
        // value.
        if (i % 4 == 0)
            text = QStringLiteral("City = '") + text;
        try {
            const Criteria c = Criteria::parse(text);
            // Any accepted text must yield at least one term.
            QVERIFY(!c.terms().isEmpty());
            ++accepted;
        } catch (const engine::Error &e) {
            QCOMPARE(e.number(), int(engine::ErrSyntax));
        }
    }
    // Guards against the loop passing only because every text was refused.
    QVERIFY(accepted > 0);
}

QTEST_GUILESS_MAIN(TestCriteria)
#include "tst_criteria.moc"
