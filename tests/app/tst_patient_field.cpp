#include "AppHarness.h"
#include "TestKit.h"

#include "domain/Patients.h"
#include "features/agenda/AppointmentFormState.h"
#include "features/clinicalrecords/ClinicalRecordFormState.h"
#include "ui/QmlUi.h"

#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(SanviraPlugin)

namespace {

// Two patients of the same name told apart by their documents, accents, a patient without a
// name, and one without a document.
JsonList patients() {
    return {J(R"({"id": "p1", "nombre": "María López Quispe", "documentType": "DNI", "documentNumber": "40000001"})"),
            J(R"({"id": "p2", "nombre": "María López Quispe", "documentType": "CE", "documentNumber": "001234567"})"),
            J(R"({"id": "p3", "nombre": "José Ñahui", "documentType": "DNI", "documentNumber": "45120000"})"),
            J(R"({"id": "p4", "nombre": "Ana Torres"})"),
            J(R"({"id": "p5", "documentNumber": "70000000"})")};
}

} // namespace

// The patient field of the appointment and consultation forms: the search rule as a table, then
// the field as a person uses it in a real window, with the keyboard and the mouse.
class TestPatientField : public QObject {
    Q_OBJECT

    std::unique_ptr<apptest::RealUi> m_real;
    apptest::AppWindow* m_app = nullptr;

    // The entries the open list shows, as "label | detail".
    QStringList listed() const {
        QQuickItem* list = m_app->named(QStringLiteral("patientSearchList"));
        if (!list)
            return {QStringLiteral("<no list>")};
        return listOf(list->property("model").toList(), {QStringLiteral("label"), QStringLiteral("detail")});
    }
    QString fieldText() const { return m_app->textOf(QStringLiteral("patientSearchInput")); }

private Q_SLOTS:
    void init() {
        m_real = std::make_unique<apptest::RealUi>();
        m_app = &m_real->app;
    }
    void cleanup() { m_real.reset(); }

    void searchRule_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("empty lists all") << "" << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("no accent finds the accented name") << "maria" << QList<int>{0, 1};
        QTest::newRow("words in any order") << "quispe mar" << QList<int>{0, 1};
        QTest::newRow("document number by prefix") << "4512" << QList<int>{2};
        QTest::newRow("name and document tell twins apart") << "maria 0012" << QList<int>{1};
        QTest::newRow("document type") << "ce" << QList<int>{1};
        QTest::newRow("enie without its tilde") << "nahui" << QList<int>{2};
        QTest::newRow("capitals do not matter") << "ANA" << QList<int>{3};
        QTest::newRow("a nameless patient by document") << "7000" << QList<int>{4};
        QTest::newRow("nothing matches") << "zzz" << QList<int>{};
    }
    void searchRule() {
        QFETCH(QString, query);
        QFETCH(QList<int>, expected);
        const PatientChoiceIndex index(patientChoiceOptions(patients()));
        QCOMPARE(index.match(query, 50), expected);
        QCOMPARE(index.count(query), int(expected.size()));
        QCOMPARE(index.match(query, 1), expected.mid(0, 1));
    }

    void optionsCarryTheDocument() {
        const QVariantList options = patientChoiceOptions(patients());
        QCOMPARE(options.size(), 5);
        QCOMPARE(options[0].toMap().value("detail").toString(), QStringLiteral("DNI: 40000001"));
        QCOMPARE(options[1].toMap().value("detail").toString(), QStringLiteral("CE: 001234567"));
        QCOMPARE(options[3].toMap().value("detail").toString(), QString()); // no number, no detail
        QCOMPARE(options[4].toMap().value("label").toString(), QStringLiteral("—"));
        // The forms list the same entries.
        QCOMPARE(AppointmentForm::patientOptions(patients()), options);
        QCOMPARE(ClinicalRecordForm::patientOptions(patients()), options);
    }

    // Typing filters the list, the keyboard chooses, and the form holds the chosen patient: the
    // second "María López Quispe", told apart by her document.
    void typingAndEnterChooseThePatient() {
        auto out = collect(AppointmentFormDialog::open(std::nullopt, QDate(2026, 12, 15), patients(), m_app->window));
        m_app->settle(300);
        auto* form = m_app->window->findChild<AppointmentFormState*>();
        QVERIFY(form);
        QQuickItem* input = m_app->named(QStringLiteral("patientSearchInput"));
        QVERIFY(input);
        QVERIFY(input->hasActiveFocus()); // the first field takes the first keystrokes

        m_app->type("maria");
        QCOMPARE(listed(), QStringList({"María López Quispe | DNI: 40000001", "María López Quispe | CE: 001234567"}));
        m_app->keys(Qt::Key_Down); // from the first to the second
        m_app->keys(Qt::Key_Return);
        QCOMPARE(form->patientIndex(), 1);
        QVERIFY(!m_app->named(QStringLiteral("patientSearchList")));
        QCOMPARE(fieldText(), QStringLiteral("María López Quispe · CE: 001234567"));

        // Nothing matches: the list says so and Enter chooses nothing.
        QTest::keyClick(m_app->window, Qt::Key_A, Qt::ControlModifier);
        m_app->type("zzz");
        QQuickItem* empty = m_app->named(QStringLiteral("patientSearchEmpty"));
        QVERIFY(empty);
        QCOMPARE(empty->property("text").toString(), QStringLiteral("Sin resultados para «zzz»"));
        QCOMPARE(form->patientIndex(), 1);
        // Esc closes the list and shows the chosen patient again; the dialog stays.
        m_app->keys(Qt::Key_Escape);
        QVERIFY(!m_app->named(QStringLiteral("patientSearchList")));
        QCOMPARE(fieldText(), QStringLiteral("María López Quispe · CE: 001234567"));
        QVERIFY(!out->done);

        // A click on an entry chooses it.
        QTest::keyClick(m_app->window, Qt::Key_A, Qt::ControlModifier);
        m_app->type("4512");
        QCOMPARE(listed(), QStringList({"José Ñahui | DNI: 45120000"}));
        QQuickItem* list = m_app->named(QStringLiteral("patientSearchList"));
        QVERIFY(list);
        const QList<QQuickItem*> rows =
            m_app->items([&](QQuickItem* i) { return i->inherits("QQuickItemDelegate") && list->isAncestorOf(i); });
        QCOMPARE(rows.size(), 1);
        m_app->click(rows.first());
        QCOMPARE(form->patientIndex(), 2);
        QCOMPARE(fieldText(), QStringLiteral("José Ñahui · DNI: 45120000"));

        // The chosen patient travels with the saved appointment.
        m_app->click(m_app->button(form->submitText()));
        QTRY_VERIFY(out->done);
        QVERIFY(out->value && *out->value);
        QCOMPARE(json::text(**out->value, "pacienteId"), QStringLiteral("p3"));
    }

    // Leaving the field after typing, without choosing, keeps the earlier choice: a half-typed
    // name never becomes a patient.
    void leavingWithoutChoosingKeepsTheChoice() {
        Json existing = J(R"({"id": "a1", "pacienteId": "p4", "pacienteNombre": "Ana Torres", "fecha": "2026-12-15",
                             "hora": "09:00", "motivo": "", "estado": "pendiente"})");
        auto out = collect(AppointmentFormDialog::open(existing, QDate(2026, 12, 15), patients(), m_app->window));
        m_app->settle(300);
        auto* form = m_app->window->findChild<AppointmentFormState*>();
        QVERIFY(form);
        QCOMPARE(fieldText(), QStringLiteral("Ana Torres"));
        m_app->type("jos");
        QCOMPARE(listed(), QStringList({"José Ñahui | DNI: 45120000"}));
        m_app->keys(Qt::Key_Tab);
        QVERIFY(!m_app->named(QStringLiteral("patientSearchList")));
        QCOMPARE(fieldText(), QStringLiteral("Ana Torres"));
        QCOMPARE(form->patientIndex(), 3);
    }
};

QTEST_MAIN(TestPatientField)
#include "tst_patient_field.moc"
