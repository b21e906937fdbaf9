/*
 * Runs KeychainSecretStore against a live Secret Service and checks the outcome twice: through the
 * store's own asynchronous calls, waited for with await, and through direct QtKeychain reads that
 * show which entries really exist. Every test and data row works under its own random service
 * name, so entries left by one cannot affect the next. The cases cover overwriting, splitting long
 * values into chunks, clearing old chunks, deleting through the stored index, overlapping writes
 * and refused keys. The whole suite is skipped unless the environment announces a private keyring.
 */
#include "auth/store/KeychainSecretStore.h"

#include "Await.h"

#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <qt6keychain/keychain.h>

namespace {

// What the Secret Service holds for one entry name, read past the store.
std::optional<QByteArray> rawEntry(const QString& service, const QString& name) {
    QKeychain::ReadPasswordJob job(service);
    // The job lives on the stack, while QtKeychain jobs by default delete themselves once
    // finished.
    job.setAutoDelete(false);
    job.setKey(name);
    QEventLoop loop;
    // Connected before the start, so the finished signal cannot be missed and leave the loop
    // waiting forever.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    // A missing entry is a normal answer here, and many checks rely on it. Any other error aborts
    // the run, since returning nothing would let a failed read pass as a deleted entry.
    if (job.error() == QKeychain::EntryNotFound)
        return std::nullopt;
    if (job.error() != QKeychain::NoError)
        qFatal("raw keychain read failed: %s", qPrintable(job.errorString()));
    // Raw bytes, because a chunk may end in the middle of a UTF-8 character and would not survive
    // decoding to text.
    return job.binaryData();
}

// A JWT-sized text longer than one Windows credential (2,560 bytes).
QString longValue(int bytes, QChar fill) {
    QString s;
    // Length is counted in UTF-8 bytes, not characters. A two-byte fill can overshoot by one:
    // asking for 5 bytes of ñ gives 6.
    while (s.toUtf8().size() < bytes)
        s += fill;
    return s;
}

} // namespace

class TestKeychain : public QObject {
    Q_OBJECT

    QString m_service;

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Skipping in initTestCase skips every test, so an ordinary run never touches the user's
        // own keyring.
        if (qEnvironmentVariable("SANVIRA_PRIVATE_KEYRING") != QLatin1String("1"))
            QSKIP("needs a private Secret Service: run through tests/support/with-keyring.sh");
    }

    void init() {
        // Runs before each data row too, not just once per test function.
        m_service = QStringLiteral("sanvira-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    }

    void writeReadOverwrite() {
        KeychainSecretStore store(m_service);
        // Reading a key that was never written gives nullopt rather than an exception.
        QCOMPARE(await(store.read(QStringLiteral("sanvira_id_token"))), std::nullopt);
        await(store.write(QStringLiteral("sanvira_id_token"), QStringLiteral("eyJ.first.sig")));
        await(store.write(QStringLiteral("sanvira_email"), QStringLiteral("ñandú@clínica.pe")));
        QCOMPARE(await(store.read(QStringLiteral("sanvira_id_token"))),
                 std::optional<QString>(QStringLiteral("eyJ.first.sig")));
        QCOMPARE(await(store.read(QStringLiteral("sanvira_email"))),
                 std::optional<QString>(QStringLiteral("ñandú@clínica.pe")));
        await(store.write(QStringLiteral("sanvira_id_token"), QStringLiteral("eyJ.second.sig")));
        QCOMPARE(await(store.read(QStringLiteral("sanvira_id_token"))),
                 std::optional<QString>(QStringLiteral("eyJ.second.sig")));
        // Written to the Secret Service itself, under the service name.
        QCOMPARE(rawEntry(m_service, QStringLiteral("sanvira_id_token")),
                 std::optional<QByteArray>("eyJ.second.sig"));
        QVERIFY(rawEntry(m_service, KeychainSecretStore::kIndexKey));
    }

    void longValuesAreSplit_data() {
        QTest::addColumn<QString>("value");
        // With 2,560 bytes to an entry, these rows need 1, 2 and 3 chunks; 6000 splits into 2560,
        // 2560 and 880.
        QTest::newRow("exactly one entry") << longValue(2560, QLatin1Char('a'));
        QTest::newRow("one byte over") << longValue(2561, QLatin1Char('b'));
        QTest::newRow("three entries") << longValue(6000, QLatin1Char('c'));
        // Two-byte characters: a chunk border falls inside one of them.
        QTest::newRow("split inside a character") << QStringLiteral("x") + longValue(5200, QChar(0x00F1));
    }
    void longValuesAreSplit() {
        QFETCH(QString, value);
        KeychainSecretStore store(m_service);
        await(store.write(QStringLiteral("sanvira_id_token"), value));
        QCOMPARE(await(store.read(QStringLiteral("sanvira_id_token"))),
                 std::optional<QString>(value));
        const qsizetype bytes = value.toUtf8().size();
        // Division rounded up. The ñ row has 1 + 5200 = 5201 bytes, and (5201 + 2559) / 2560 gives
        // 3.
        const int chunks =
            int((bytes + KeychainSecretStore::kMaxEntryBytes - 1) / KeychainSecretStore::kMaxEntryBytes);
        for (int n = 0; n < chunks; ++n) {
            const auto raw =
                rawEntry(m_service, KeychainSecretStore::chunkName(QStringLiteral("sanvira_id_token"), n));
            QVERIFY(raw);
            QVERIFY(raw->size() <= KeychainSecretStore::kMaxEntryBytes);
        }
        // The first index past the end must be empty, which shows that no surplus chunk was
        // written.
        QVERIFY(
            !rawEntry(m_service, KeychainSecretStore::chunkName(QStringLiteral("sanvira_id_token"), chunks)));

        // Read back by another store object: nothing is kept in memory.
        KeychainSecretStore again(m_service);
        QCOMPARE(await(again.read(QStringLiteral("sanvira_id_token"))),
                 std::optional<QString>(value));
    }

    void shorterValueRemovesStaleChunks() {
        KeychainSecretStore store(m_service);
        const QString key = QStringLiteral("sanvira_access_token");
        await(store.write(key, longValue(7000, QLatin1Char('z'))));
        // 7000 bytes fill chunks 0 to 2. Checking the last one first gives its absence after the
        // short write a meaning.
        QVERIFY(rawEntry(m_service, KeychainSecretStore::chunkName(key, 2)));
        await(store.write(key, QStringLiteral("short")));
        QCOMPARE(await(store.read(key)), std::optional<QString>(QStringLiteral("short")));
        QVERIFY(!rawEntry(m_service, KeychainSecretStore::chunkName(key, 1)));
        QVERIFY(!rawEntry(m_service, KeychainSecretStore::chunkName(key, 2)));
    }

    void deleteAllRemovesEntriesOfEarlierStores() {
        {
            // This store is gone before the deletion, so the later one can learn the names only
            // from what the service holds.
            KeychainSecretStore earlier(m_service);
            await(
                earlier.write(QStringLiteral("sanvira_id_token"), longValue(6000, QLatin1Char('i'))));
            await(earlier.write(QStringLiteral("sanvira_refresh_token"), QStringLiteral("r")));
            await(earlier.write(QStringLiteral("some_other_key"), QStringLiteral("o")));
        }
        const QString otherService = m_service + QStringLiteral("-other");
        KeychainSecretStore other(otherService);
        await(other.write(QStringLiteral("sanvira_id_token"), QStringLiteral("kept")));

        KeychainSecretStore later(m_service);
        await(later.deleteAll());
        for (const QString& key : {QStringLiteral("sanvira_id_token"),
                                   QStringLiteral("sanvira_refresh_token"), QStringLiteral("some_other_key")})
            QCOMPARE(await(later.read(key)), std::nullopt);
        // The store reporting no value does not prove that the chunks are gone, so each of the
        // three is looked up directly.
        for (int n = 0; n < 3; ++n)
            QVERIFY(
                !rawEntry(m_service, KeychainSecretStore::chunkName(QStringLiteral("sanvira_id_token"), n)));
        QVERIFY(!rawEntry(m_service, KeychainSecretStore::kIndexKey));
        // Another service name is another store.
        QCOMPARE(await(other.read(QStringLiteral("sanvira_id_token"))),
                 std::optional<QString>(QStringLiteral("kept")));
        await(other.deleteAll());

        // Deleting an empty store is fine, and the store works again afterwards.
        await(later.deleteAll());
        await(later.write(QStringLiteral("sanvira_id_token"), QStringLiteral("again")));
        QCOMPARE(await(later.read(QStringLiteral("sanvira_id_token"))),
                 std::optional<QString>(QStringLiteral("again")));
    }

    void concurrentWritesAllReachTheIndex() {
        KeychainSecretStore store(m_service);
        int done = 0;
        const QStringList keys{QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k3"),
                               QStringLiteral("k4"), QStringLiteral("k5")};
        // The writes start without waiting for one another. If two of them updated the index from
        // the same earlier copy, one name would be lost.
        for (const QString& key : keys)
            store.write(key, key + QStringLiteral("-value")).then([&done] { ++done; });
        // Keeps the event loop turning while it polls, so the pending writes can finish, for at
        // most 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(done, keys.size(), 20000);
        // A new store finds the names through the index, so any key still present after deleteAll
        // was missing from it.
        KeychainSecretStore fresh(m_service);
        await(fresh.deleteAll());
        for (const QString& key : keys)
            QVERIFY2(!rawEntry(m_service, key), qPrintable(key));
    }

    void badKeysAreRefused_data() {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << "";
        // Such a key could collide with the name of another key's chunk, and the index name would
        // overwrite the list that deleteAll depends on.
        QTest::newRow("chunk separator") << "sanvira_id_token#1";
        QTest::newRow("the index") << KeychainSecretStore::kIndexKey;
    }
    void badKeysAreRefused() {
        QFETCH(QString, key);
        KeychainSecretStore store(m_service);
        // The write and the wait are both inside the check, so the exception counts whether it is
        // thrown at once or arrives with the result.
        QVERIFY_THROWS_EXCEPTION(StoreException, await(store.write(key, QStringLiteral("v"))));
    }
};

QTEST_GUILESS_MAIN(TestKeychain)
#include "tst_keychain.moc"
