#pragma once
// The test server: a PostgreSQL cluster that scripts/test.sh starts for the
// tests (its address in VELMORA_TEST_PG). A test binary runs on it instead
// of on files when VELMORA_TEST_STORAGE is "server" (CTest runs the engine's
// tables of cases both ways); makeDatabase then makes each database as a
// schema of its own on the server and returns its address.

#include <QString>
#include <QStringList>

namespace testsupport {

/// True when this test process runs on the test server.
bool onServer();
/// The test server's address; empty when there is none.
QString serverAddress();
/// The address of a new, empty database on the test server: a schema of its
/// own (dropped when the process ends), chosen by the address's search_path.
QString freshServerDatabase();
/// Runs `sql` on the test server as its superuser (in the database of the
/// address `address`, its search_path included; the server's own when empty).
void serverExecute(const QString &sql, const QString &address = {});
/// The text of the one value `sql` reads on the test server; empty for NULL or no row.
QString serverValue(const QString &sql, const QString &address = {});
/// `address` with the libpq options `options` ("-c name=value ...") added.
QString withServerOptions(const QString &address, const QString &options);

/// A PostgreSQL cluster of a test's own (scripts/pgcluster.sh) in a folder
/// of its own, for tests that stop and start the server under the program
/// without troubling the other tests. Stopped when the object goes.
class PrivateCluster {
public:
    /// `pattern` names the temporary folder, as QTemporaryDir takes it.
    explicit PrivateCluster(const QString &pattern);
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster &) = delete;
    PrivateCluster &operator=(const PrivateCluster &) = delete;

    /// Starts the server (made on the first start) unless it runs; false when it cannot.
    bool start();
    /// Stops it at once (fast shutdown); false when it cannot.
    bool stop();
    /// The address of its database velmora_test, once it was started.
    QString address() const;

private:
    bool run(const QString &function);

    struct Impl;
    Impl *d;
};

} // namespace testsupport

/// In initTestCase: the tests are skipped, saying why, when they are to run
/// on the test server and none was started (scripts/test.sh starts one).
#define VELMORA_SKIP_WITHOUT_SERVER()                                                                                   \
    do {                                                                                                               \
        if (testsupport::onServer() && testsupport::serverAddress().isEmpty())                                         \
            QSKIP("VELMORA_TEST_PG is not set: no PostgreSQL test server (scripts/test.sh starts one)");              \
    } while (false)

/// In initTestCase of tests that need the test server whatever the storage.
#define VELMORA_REQUIRE_SERVER()                                                                                        \
    do {                                                                                                               \
        if (testsupport::serverAddress().isEmpty())                                                                    \
            QSKIP("VELMORA_TEST_PG is not set: no PostgreSQL test server (scripts/test.sh starts one)");              \
    } while (false)
