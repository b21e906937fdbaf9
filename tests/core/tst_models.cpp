/*
 * Checks the patient list model and the agenda day model by loading small JSON records and reading
 * the rows back through model roles. A tester object attached to a model turns a breach of the
 * item-model rules, such as a row signal that doesn't match the row count, into a test failure.
 * For the patient list, the ids shown after a filter change are compared with fixed lists or with
 * what `filterPatients` selects directly, so the model's row bookkeeping is tested against the
 * plain search rule. Signal spies are created after the step they should ignore, because they
 * count only from their creation on.
 */
#include "TestKit.h"
#include "models/AgendaDayModel.h"
#include "models/PatientListModel.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

namespace {

// Record 2 has no document type and record 5 has only an id, so both take the missing-value paths.
// "Ana" and "Mariana" differ in whether "ana" begins the name or lies inside it. The ids and their
// order are relied on by the tests below.
JsonList somePatients() {
    return {
        J(R"({"id":1,"nombre":"Ana Torres","documentType":"DNI","documentNumber":"45120001","telefono":"987000001"})"),
        J(R"({"id":2,"nombre":"Mariana","documentNumber":"40000002"})"),
        J(R"({"id":3,"nombre":"John Smith","documentType":"PAS","documentNumber":"X998877"})"),
        J(R"({"id":4,"nombre":"José Quispe","documentType":"CE","documentNumber":"001122334"})"),
        J(R"({"id":5})"),
    };
}

// A register with many names, so filters remove and restore rows in many places.
JsonList generatedPatients(int n, quint32 seed) {
    // Two of these syllables hold letters outside ASCII, and so do the last two capitals, so a
    // name must be built with `fromUtf8` for them to arrive as single characters.
    static const char* syllables[] = {"a", "na", "ma", "ri", "jo", "sé", "lu", "z", "pe", "dro", "Ñ", "É"};
    static const char* types[] = {"DNI", "CE", "PAS", "PTP", "OTRO", ""};
    // A fixed seed gives the same register on each run. The draws are taken in order, so adding a
    // syllable, a type or another draw changes the records that follow.
    QRandomGenerator rng(seed);
    JsonList out;
    for (int i = 0; i < n; ++i) {
        QString name;
        // `bounded(3)` gives 0 to 2, so a name has 2 to 4 syllables.
        const int parts = 2 + int(rng.bounded(3));
        for (int p = 0; p < parts; ++p)
            name += QString::fromUtf8(syllables[rng.bounded(int(std::size(syllables)))]);
        Json p = Json::object();
        p["id"] = i;
        p["nombre"] = name.toStdString();
        // The last entry stores an empty type rather than leaving the key out.
        p["documentType"] = types[rng.bounded(int(std::size(types)))];
        p["documentNumber"] = std::to_string(rng.bounded(100000));
        out.push_back(std::move(p));
    }
    return out;
}

// Reads the ids through `data`, as a view would, so a wrong mapping from row to record shows up
// here as well as a wrong row count.
QStringList shownIds(const QAbstractItemModel& model) {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.data(model.index(r, 0), PatientListModel::RecordIdRole).toString();
    return out;
}

// `filterPatients` returns positions in the list, not ids, so each one is looked up in the same
// list that was passed in.
QStringList expectedIds(const JsonList& patients, const QString& search) {
    QStringList out;
    for (int i : filterPatients(patients, search))
        out << json::text(patients[std::size_t(i)], "id");
    return out;
}

} // namespace

class TestModels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void patientRoles() {
        PatientListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setPatients(somePatients());
        QCOMPARE(model.rowCount(), 5);
        // The model is unfiltered here, so row numbers equal positions in the loaded list.
        const QModelIndex first = model.index(0);
        // Each row as the list shows it: title, subtitle (a missing name is "—", a missing type DNI),
        // the document type's label.
        QCOMPARE_GOLDEN(rowsOf(model, {PatientListModel::TitleRole, PatientListModel::SubtitleRole,
                                       PatientListModel::DocumentLabelRole}),
                        "patients-list");
        QCOMPARE(model.data(first, Qt::DisplayRole).toString(), QString("Ana Torres"));
        QCOMPARE(model.data(first, PatientListModel::RecordRole).toMap().value("id").toLongLong(), 1);
        QCOMPARE(model.get(3).value("nombre").toString(), QString("José Quispe"));
        // A row past the end gives an empty map, and a negative one gives no patient.
        QVERIFY(model.get(9).isEmpty());
        QVERIFY(!model.patientAt(-1));
        QVERIFY(model.roleNames().values().contains("subtitle"));
    }

    void patientFilterCases_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        // Records 2 and 5 have no stored type and are still found, because a missing type is
        // searched as DNI.
        QTest::newRow("dni") << "dni" << QStringList{"1", "2", "5"};
        // The stored code is PAS. The match comes from its label, "Pasaporte".
        QTest::newRow("pasa") << "pasa" << QStringList{"3"};
        QTest::newRow("ANA") << "ANA" << QStringList{"1"};
        QTest::newRow("jose") << "jose" << QStringList{"4"};
        QTest::newRow("words in any order") << "quispe JOSE" << QStringList{"4"};
        QTest::newRow("trailing blank") << "ana " << QStringList{"1"};
    }
    void patientFilterCases() {
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        PatientListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setPatients(somePatients());
        QSignalSpy count(&model, &PatientListModel::countChanged);
        model.setFilter(search);
        QCOMPARE(shownIds(model), ids);
        QCOMPARE(model.count(), ids.size());
        // The count signal is due only when the number of rows changes. The cases listed all leave
        // fewer than 5 rows, so each expects one signal.
        QCOMPARE(count.count(), ids.size() == 5 ? 0 : 1);
        model.setFilter("");
        QCOMPARE(model.rowCount(), 5);
    }

    // Typing, deleting and replacing the search in any order always shows exactly what the search
    // rule selects, and the model stays consistent for views throughout.
    void patientFilterSequences() {
        const JsonList patients = generatedPatients(400, 7);
        PatientListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setPatients(patients);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        // The steps lengthen, shorten and replace the text, and also change only its case or
        // accent. A model that narrowed its current rows without looking at the full list again
        // would fail where "mari" goes back to "mar".
        const QStringList typed{"",   "m",    "ma",   "mar", "mari", "mar", "ma",   "m",   "",
                                "jo", "josé", "JOSÉ", "jos", "dni",  "dn",  "pasa", "ptp", "1",
                                "12", "ñ",    "Ñ",    "é",   "",     "a ",  "a"};
        for (const QString& search : typed) {
            model.setFilter(search);
            QCOMPARE(shownIds(model), expectedIds(patients, search));
        }
        // Narrowing may be told to views as removed rows or as a reset; either is accepted here,
        // since the ids are what matter.
        QVERIFY(removed.count() > 0 || reset.count() > 0);

        QRandomGenerator rng(11);
        const QString alphabet = QStringLiteral("amrjoéñz 1");
        QString search;
        for (int step = 0; step < 300; ++step) {
            // With text present, about one step in three deletes a letter. Otherwise the text
            // grows to 4 characters, and a further step at that length clears it at once, which
            // brings all rows back in one change.
            if (!search.isEmpty() && rng.bounded(3) == 0)
                search.chop(1);
            else if (search.size() < 4)
                search += alphabet[int(rng.bounded(int(alphabet.size())))];
            else
                search.clear();
            model.setFilter(search);
            QCOMPARE(shownIds(model), expectedIds(patients, search));
        }
        Q_UNUSED(inserted);
    }

    // The spies start after the load, so its signals don't count. "an" keeps row 0 and removes
    // four rows, "ana" changes nothing, and the empty filter puts the four back, which gives one
    // removal and one insertion.
    void patientSmallChangesMoveRowsWithoutReset() {
        PatientListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setPatients(somePatients());
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.setFilter("an");  // keeps 1
        model.setFilter("ana"); // same rows: nothing to tell
        model.setFilter("");
        QCOMPARE(reset.count(), 0);
        QCOMPARE(removed.count(), 1); // rows 1..4 leave as one run
        QCOMPARE(inserted.count(), 1);
    }

    void patientReloadKeepsRowsInPlace() {
        PatientListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setPatients(somePatients());
        // Only record 1 is shown from here on, as "Ana Torres" is the one name with a word
        // beginning with "a".
        model.setFilter("a");
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        // Same ids in the same order (a live tick): updated in place, filter applied again.
        JsonList renamed = somePatients();
        // Neither new name begins with "a", so the shown ids stay the same and the reload needs no
        // row signals.
        renamed[3]["nombre"] = "Pedro";
        renamed[4]["nombre"] = "Carla";
        model.setPatients(renamed);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(shownIds(model), expectedIds(renamed, "a"));
        QCOMPARE(model.filter(), QString("a"));

        // Another set of patients starts afresh.
        JsonList fewer = somePatients();
        // With record 1 gone, no name left begins with "a". The expected list is empty, which also
        // shows that the filter outlives the reset.
        fewer.erase(fewer.begin());
        model.setPatients(fewer);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(shownIds(model), expectedIds(fewer, "a"));
        model.setPatients({});
        QCOMPARE(model.rowCount(), 0);
        model.setFilter("zz");
        QCOMPARE(model.rowCount(), 0);
    }

    // Three of the four records fall on 7 March. They are sorted by time with the missing time
    // first, so the ids run 4, 2, 1 and the row numbers below follow that order.
    void agendaDay() {
        const JsonList week{
            J(R"({"id":1,"fecha":"2025-03-07","hora":"09:00","pacienteNombre":"Ana","pacienteTelefono":"987654321","estado":"confirmada"})"),
            J(R"({"id":2,"fecha":"2025-03-07","hora":"08:30","motivo":"Control","estado":"cancelada"})"),
            J(R"({"id":3,"fecha":"2025-03-08","hora":"07:00"})"),
            J(R"({"id":4,"fecha":"2025-03-07","pacienteTelefono":"--"})"),
        };
        AgendaDayModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy count(&model, &AgendaDayModel::countChanged);
        model.setDay(week, QDate(2025, 3, 7));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(count.count(), 1);
        auto role = [&](int row, int r) { return model.data(model.index(row), r); };
        QCOMPARE(role(0, AgendaDayModel::RecordIdRole).toString(), QString("4"));
        QCOMPARE(role(0, AgendaDayModel::TimeRole).toString(), QString());
        QCOMPARE(role(0, AgendaDayModel::PatientNameRole).toString(), QString("—"));
        // "--" has no digits but still counts as a phone, since it is not empty.
        QCOMPARE(role(0, AgendaDayModel::HasPhoneRole).toBool(), true);
        QCOMPARE(role(0, AgendaDayModel::StatusLabelRole).toString(), QString("Pendiente"));
        QCOMPARE(role(1, AgendaDayModel::TimeRole).toString(), QString("08:30"));
        QCOMPARE(role(1, AgendaDayModel::ReasonRole).toString(), QString("Control"));
        QCOMPARE(role(1, AgendaDayModel::StatusLabelRole).toString(), QString("Cancelada"));
        QCOMPARE(role(1, AgendaDayModel::StatusCodeRole).toString(), QString("cancelada"));
        QCOMPARE(role(0, AgendaDayModel::StatusCodeRole).toString(), QString("pendiente")); // none stored
        QCOMPARE(role(1, AgendaDayModel::HasPhoneRole).toBool(), false);
        // Row 2 is confirmed and has a phone. Row 1 is cancelled and has none, so it can't tell
        // which of the two reasons refuses the reminder; the block further down separates them.
        QCOMPARE(role(2, AgendaDayModel::OffersReminderRole).toBool(), true);
        QCOMPARE(role(1, AgendaDayModel::OffersReminderRole).toBool(), false);
        QCOMPARE(role(2, AgendaDayModel::PatientNameRole).toString(), QString("Ana"));
        QCOMPARE(role(2, Qt::AccessibleTextRole).toString(), QString("09:00, Ana, Confirmada"));
        QCOMPARE(model.get(2).value("pacienteTelefono").toString(), QString("987654321"));
        QCOMPARE(json::text(*model.appointmentAt(1), "id"), QString("2"));

        // A reminder for a cancelled or completed appointment would remind of nothing.
        {
            // Both records have a phone, so the status alone decides.
            AgendaDayModel ended;
            ended.setDay({J(R"({"id":7,"fecha":"2025-03-07","hora":"10:00","pacienteTelefono":"987654321","estado":"cancelada"})"),
                          J(R"({"id":8,"fecha":"2025-03-07","hora":"11:00","pacienteTelefono":"987654321","estado":"completada"})")},
                         QDate(2025, 3, 7));
            QCOMPARE(ended.rowCount(), 2);
            for (int row = 0; row < 2; ++row) {
                QCOMPARE(ended.data(ended.index(row), AgendaDayModel::HasPhoneRole).toBool(), true);
                QCOMPARE(ended.data(ended.index(row), AgendaDayModel::OffersReminderRole).toBool(), false);
            }
        }

        model.setDay(week, QDate(2025, 3, 9));
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.appointmentAt(0));
        // The second signal comes from the drop from 3 rows to 0.
        QCOMPARE(count.count(), 2);
    }
};

// Runs without a GUI application, which is enough for models. The moc file included after it is
// needed because the test class is declared in this source file.
QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
