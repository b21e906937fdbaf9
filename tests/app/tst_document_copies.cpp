#include "ScreenHarness.h"

#include "auth/AuthService.h"
#include "documents/PrescriptionPdfService.h"
#include "ui/QmlUi.h"

#include <QDir>
#include <QFile>

using namespace screentest;

// The copies "Abrir" writes for the system's viewer hold health data: they go when the session
// ends, and a start-up without a session clears what an earlier run left.
class TestDocumentCopies : public QObject {
    Q_OBJECT

    Backend m_backend;

    static QString writeCopy(const QString& name) {
        PrescriptionPdf pdf;
        pdf.bytes = "%PDF-1.4 receta";
        pdf.fileName = name;
        return PrescriptionPdfService::writePrivateCopy(pdf, QmlUi::documentsFolder());
    }
    static QStringList copies() {
        return QDir(QmlUi::documentsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

private Q_SLOTS:
    void initTestCase() { m_backend.start(); }
    void cleanupTestCase() { m_backend.stop(); }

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
        QVERIFY(QDir().mkpath(QmlUi::documentsFolder()));
        writeCopy(QStringLiteral("receta_Ana_20250305.pdf"));
        QCOMPARE(copies().size(), 1);
        {
            apptest::AppWindow app;
            QVERIFY(app.window);
            QVERIFY(providers.restored());
            QVERIFY(!providers->auth()->isAuthenticated());
            QVERIFY(QTest::qWaitFor([] { return copies().isEmpty(); }, 5000));
            QVERIFY(!QDir(QmlUi::documentsFolder()).exists());
        }
    }
};

QTEST_MAIN(TestDocumentCopies)
#include "tst_document_copies.moc"
