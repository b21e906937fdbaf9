#include "ScreenHarness.h"

#include "auth/AuthService.h"
#include "documents/PrescriptionPdfService.h"
#include "platform/PrivateDocuments.h"
#include "ui/QmlUi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace screentest;

// The copies "Abrir" writes for the system's viewer hold health data: only their owner reads them,
// they go when the session ends, and a start-up without a session clears what an earlier run left.
class TestDocumentCopies : public QObject {
    Q_OBJECT

    Backend m_backend;

    static QString writeCopy(const QString& name) {
        return PrivateDocuments::write("%PDF-1.4 receta", name);
    }
    static QStringList copies() {
        return QDir(PrivateDocuments::folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private Q_SLOTS:
    void initTestCase() { m_backend.start(); }
    void cleanupTestCase() { m_backend.stop(); }

    void privateCopyIsOwnerOnly() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDateTime now(QDate(2025, 3, 5), QTime(10, 0));
        const PrescriptionPdf pdf = PrescriptionPdfService::build(std::nullopt, Json{{"nombre", "Ana Torres"}},
                                                                  Json{{"nombre", "Dr. Luis"}}, Json::object(), now);
        const QString folder = dir.filePath(QStringLiteral("datos/recetas"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
        const QString stale = QDir(folder).filePath(pdf.fileName);
        {
            QFile f(stale);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        QVERIFY(QFile::setPermissions(stale, QFileDevice::Permissions(0x6644)));

        const QString path = PrivateDocuments::write(pdf.bytes, pdf.fileName, folder);
        QCOMPARE(path, stale);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), pdf.bytes);
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(folder) & others, QFileDevice::Permissions());
        QVERIFY(QFile::permissions(path) & QFileDevice::ReadOwner);
    }

    // A prescription whose file name was cut to its limit is written under that name.
    void copyUnderALongName() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDateTime now(QDate(2025, 3, 5), QTime(10, 0));
        const Json patient{{"nombre", json::toStd(QString(QStringLiteral("中")).repeated(200))}};
        const PrescriptionPdf pdf = PrescriptionPdfService::build(std::nullopt, patient, Json{{"nombre", "Dr. Luis"}},
                                                                  Json::object(), now);
        const QString path = PrivateDocuments::write(pdf.bytes, pdf.fileName, dir.filePath(QStringLiteral("largos")));
        QVERIFY(QFile::exists(path));
    }

    void copiesGoAtSignOut() {
        Clinic clinic(m_backend);
        QmlUi ui;
        ui.followSession(clinic.providers->auth());
        writeCopy(QStringLiteral("receta_Ana_20250305.pdf"));
        writeCopy(QStringLiteral("receta_Luis_20250305.pdf"));
        // A session that goes on (a refresh, a change of profile) keeps them.
        Q_EMIT clinic.providers->auth()->changed();
        QCOMPARE(copies().size(), 2);

        await(clinic.providers->auth()->signOut());
        QCOMPARE(copies(), QStringList());
        // The next session's copies are written as before.
        await(clinic.providers->auth()->signIn(clinic.email, Clinic::kPassword));
        QVERIFY(QFile::exists(writeCopy(QStringLiteral("receta_Ana_20250305.pdf"))));
        await(clinic.providers->auth()->signOut());
        QCOMPARE(copies(), QStringList());
    }

    // The running application: its window's Ui follows the session from the start, so the copies
    // of a run that ended without signing out (a crash, a power cut) go once it starts signed out.
    void aSignedOutStartClearsWhatWasLeft() {
        apptest::Providers providers(nullptr, m_backend.baseUrl, false);
        QVERIFY(QDir().mkpath(PrivateDocuments::folder()));
        writeCopy(QStringLiteral("receta_Ana_20250305.pdf"));
        QCOMPARE(copies().size(), 1);
        {
            apptest::AppWindow app;
            QVERIFY(app.window);
            QVERIFY(providers.restored());
            QVERIFY(!providers->auth()->isAuthenticated());
            QVERIFY(QTest::qWaitFor([] { return copies().isEmpty(); }, 5000));
            QVERIFY(!QDir(PrivateDocuments::folder()).exists());
        }
    }
};

QTEST_MAIN(TestDocumentCopies)
#include "tst_document_copies.moc"
