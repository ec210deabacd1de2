// The key derivation of the storage: the standard PBKDF2-HMAC-SHA1 result,
// by the published vectors and against the library's general routine.
#include "filestorage/KeyDerivation.h"

#include <QRandomGenerator>
#include <QtTest>

#include <openssl/evp.h>

class KeyDerivationTest : public QObject {
    Q_OBJECT

private slots:
    // RFC 6070's vectors: one block and a part of a second, a password and a
    // salt with a NUL inside.
    void publishedVectors_data()
    {
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("1 round") << QByteArray("password") << QByteArray("salt") << 1
                                 << QByteArray("0c60c80f961f0e71f3a9b524af6012062fe037a6");
        QTest::newRow("2 rounds") << QByteArray("password") << QByteArray("salt") << 2
                                  << QByteArray("ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957");
        QTest::newRow("4096 rounds") << QByteArray("password") << QByteArray("salt") << 4096
                                     << QByteArray("4b007901b765489abead49d926f721d065a429c1");
        QTest::newRow("25 bytes") << QByteArray("passwordPASSWORDpassword")
                                  << QByteArray("saltSALTsaltSALTsaltSALTsaltSALTsalt") << 4096
                                  << QByteArray("3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
        QTest::newRow("NUL inside") << QByteArray("pass\0word", 9) << QByteArray("sa\0lt", 5) << 4096
                                    << QByteArray("56fa6aa75548099dcc37d7f03425e0c3");
    }

    void publishedVectors()
    {
        QFETCH(QByteArray, secret);
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(QByteArray, expected);
        QCOMPARE(engine::pbkdf2HmacSha1(secret, salt, iterations, int(expected.size() / 2)).toHex(), expected);
    }

    // The storage's own sizes (a 32-byte key, a 16-byte salt, 64,000 and 2
    // rounds), a secret longer than a hash block, an empty one: as the
    // library derives them.
    void sameAsTheLibrary_data()
    {
        QTest::addColumn<int>("secretSize");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<int>("length");
        QTest::newRow("file key") << 11 << 64000 << 32;
        QTest::newRow("mac key") << 32 << 2 << 32;
        QTest::newRow("block-long secret") << 64 << 3 << 32;
        QTest::newRow("secret over a block") << 65 << 3 << 41;
        QTest::newRow("empty secret") << 0 << 5 << 20;
    }

    void sameAsTheLibrary()
    {
        QFETCH(int, secretSize);
        QFETCH(int, iterations);
        QFETCH(int, length);
        auto *random = QRandomGenerator::global();
        QByteArray secret(secretSize, '\0'), salt(16, '\0');
        for (char &c : secret)
            c = char(random->bounded(256));
        for (char &c : salt)
            c = char(random->bounded(256));
        QByteArray expected(length, '\0');
        QVERIFY(PKCS5_PBKDF2_HMAC_SHA1(secret.constData(), int(secret.size()),
                                       reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                                       iterations, length, reinterpret_cast<unsigned char *>(expected.data()))
                == 1);
        QCOMPARE(engine::pbkdf2HmacSha1(secret, salt, iterations, length).toHex(), expected.toHex());
    }
};

QTEST_GUILESS_MAIN(KeyDerivationTest)
#include "tst_keyderivation.moc"
