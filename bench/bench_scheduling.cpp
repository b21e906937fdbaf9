// The scheduling lists at clinic scale: the patients search per keystroke over 10,000 patients
// (target under 2 ms a filter) and the agenda's week of 500 appointments (under 1 ms).
#include "domain/Appointments.h"
#include "models/AgendaDayModel.h"
#include "models/PatientListModel.h"

#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <vector>

namespace {

// makePatients and makeWeek index this table and kLast with a literal 24, so removing a name
// without changing those moduli would read past the end, and an added one would never be picked.
const char* kFirst[] = {"Ana",    "José",   "María", "Luis",   "Rosa",   "Jorge", "Carmen", "Pedro",
                        "Lucía",  "Miguel", "Elena", "Julio",  "Sofía",  "Raúl",  "Martha", "César",
                        "Isabel", "Óscar",  "Paola", "Víctor", "Gladys", "Hugo",  "Noemí",  "Iván"};
const char* kLast[] = {"Quispe",   "Flores",   "Sánchez", "Rodríguez", "García",   "Huamán",
                       "Mamani",   "Chávez",   "Ramos",   "Torres",    "Díaz",     "Mendoza",
                       "Castillo", "Vargas",   "Núñez",   "Rojas",     "Cruz",     "Gómez",
                       "Ruiz",     "Espinoza", "Salazar", "Paredes",   "Valdivia", "Córdova"};
// DNI is repeated to weight the mix: i % 10 gives six patients in ten a DNI and one in ten each of
// the other four types.
const char* kTypes[] = {"DNI", "DNI", "DNI", "DNI", "DNI", "DNI", "CE", "PAS", "PTP", "OTRO"};

// Everything derives from i, so each run measures the same register. The three divisors make the
// name parts change at different paces: i = 1000 gives first name 16, surnames 41 % 24 = 17 and
// 142 % 24 = 22, so "Isabel Gómez Valdivia", with DNI 40037000.
JsonList makePatients(int n) {
    JsonList out;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        Json p = Json::object();
        p["id"] = "pat-" + std::to_string(100000 + i);
        p["nombre"] = std::string(kFirst[i % 24]) + " " + kLast[(i / 24) % 24] + " " + kLast[(i / 7) % 24];
        p["documentType"] = kTypes[i % 10];
        // The step of 37 keeps the numbers distinct and, for 10,000 patients, eight digits long
        // (40000000 to 40369963), so they all share the prefix "40".
        p["documentNumber"] = std::to_string(40000000 + i * 37);
        p["telefono"] = std::to_string(987000000 + i);
        out.push_back(std::move(p));
    }
    return out;
}

// Appointments are dealt out to the seven days in turn. With n = 500 = 7 * 71 + 3, the first three
// days get 72 and the other four get 71, which is the count the tests below expect for Thursday.
JsonList makeWeek(int n, const QDate& monday) {
    static const char* statuses[] = {"pendiente",  "confirmada", "en_sala",
                                    "completada", "cancelada",  "no_asistio"};
    JsonList out;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        Json a = Json::object();
        a["id"] = "cita-" + std::to_string(i);
        // The step of 13 keeps these ids inside the 10,000 made by makePatients: the last of 500
        // is pat-106487. The name on the next line is built separately and does not come from that
        // patient.
        a["pacienteId"] = "pat-" + std::to_string(100000 + i * 13);
        a["pacienteNombre"] = std::string(kFirst[i % 24]) + " " + kLast[(i / 3) % 24];
        a["pacienteTelefono"] = std::to_string(987000000 + i);
        a["fecha"] = monday.addDays(i % 7).toString(Qt::ISODate).toStdString();
        // Times in a scattered order so the day list really sorts.
        const int minutes = 7 * 60 + (i * 53) % (12 * 60);
        // Both parts are padded to two digits. Times run from 07:00 to 18:59, and since 53 and 720
        // share no factor none repeats within 500 appointments. Thursday's first three, i = 3, 10
        // and 17, come out as 09:39, 15:50 and 10:01.
        a["hora"] = QStringLiteral("%1:%2")
                        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                        .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                        .toStdString();
        a["motivo"] = "Control";
        // Six statuses against seven days share no factor, so each day gets a mix of all of them.
        a["estado"] = statuses[i % 6];
        out.push_back(std::move(a));
    }
    return out;
}

} // namespace

class BenchScheduling : public QObject {
    Q_OBJECT
    JsonList patients;
    JsonList week;
    // Must be a Monday: makeWeek counts its days from here, and the tests below name 6 March,
    // offset 3, as a literal date.
    const QDate monday{2025, 3, 3};

private Q_SLOTS:
    // Qt Test runs this once before the other slots, which only read the two lists, so they do not
    // depend on each other's order.
    void initTestCase() {
        patients = makePatients(10000);
        week = makeWeek(500, monday);
    }

    // Loading the register into the model: row texts and search keys, once per load.
    void loadPatients() {
        PatientListModel model;
        // Emptying the model first makes every iteration load from zero rows; the cost of emptying
        // is part of the figure.
        QBENCHMARK {
            model.setPatients({});
            model.setPatients(patients);
        }
        QCOMPARE(model.rowCount(), 10000);
    }

    // One search change at a time, from `from` to `to`; the figure is the median of 200 changes.
    void filterKeystroke_data() {
        // Qt Test runs filterKeystroke once per row below, and QFETCH finds the values by these
        // column names, so they must match the variables there.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("'' > 'm' (scan all)") << ""
                                             << "m";
        QTest::newRow("'m' > 'ma' (narrowing)") << "m"
                                                << "ma";
        QTest::newRow("'ros' > 'rosa'") << "ros"
                                        << "rosa";
        QTest::newRow("'tor' > 'to' (widening)") << "tor"
                                                 << "to";
        QTest::newRow("'a' > '' (all back)") << "a"
                                             << "";
        QTest::newRow("'' > 'dni' (short label)") << ""
                                                  << "dni";
        QTest::newRow("'quispe' > 'quispe ' (few rows)") << "quispe"
                                                         << "quispe ";
        QTest::newRow("'4000' > '40001' (number)") << "4000"
                                                   << "40001";
        QTest::newRow("'zz' > 'z' (nothing to all-but)") << "zz"
                                                         << "z";
    }
    void filterKeystroke() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        PatientListModel model;
        model.setPatients(patients);
        std::vector<qint64> ns;
        ns.reserve(200);
        QElapsedTimer timer;
        // Setting `from` again before the clock starts puts the model back in the same state each
        // time, so only the step to `to` is measured. The elapsed time is read before push_back
        // stores it.
        for (int rep = 0; rep < 200; ++rep) {
            model.setFilter(from);
            timer.start();
            model.setFilter(to);
            ns.push_back(timer.nsecsElapsed());
        }
        std::sort(ns.begin(), ns.end());
        // With 200 sorted samples this is index 100, the upper of the two middle ones; the p95
        // below is index 190, which leaves nine slower samples above it.
        const double medianMs = double(ns[ns.size() / 2]) / 1e6;
        const double p95Ms = double(ns[ns.size() * 95 / 100]) / 1e6;
        qInfo("%s -> %s: %d rows, median %.3f ms, p95 %.3f ms", qPrintable(from), qPrintable(to),
              model.rowCount(), medianMs, p95Ms);
        // Hands Qt Test the median as this row's result, in place of a QBENCHMARK block, which
        // would have timed the untimed reset to `from` as well.
        QTest::setBenchmarkResult(medianMs, QTest::WalltimeMilliseconds);
    }

    // A whole typing session through the model: "torres" letter by letter, then deleted back.
    void filterTypingSession() {
        PatientListModel model;
        model.setPatients(patients);
        // The list ends with the empty text, so each iteration starts unfiltered and the final
        // check sees all rows. The figure covers all twelve changes, not one keystroke.
        const QStringList keystrokes{"t",     "to",   "tor", "torr", "torre", "torres",
                                     "torre", "torr", "tor", "to",   "t",     ""};
        QBENCHMARK {
            for (const QString& s : keystrokes)
                model.setFilter(s);
        }
        QCOMPARE(model.rowCount(), 10000);
    }

    // The agenda's week: grouping by day, badges, the selected day sorted by time.
    void buildWeek() {
        agenda::WeekView view;
        QBENCHMARK {
            view = agenda::buildWeek(week, QDate(2025, 3, 6), QDate(2025, 3, 6));
        }
        // Cell 3 is Thursday, counting from Monday as 0. Its 71 includes cancelled and missed
        // appointments, since makeWeek gives that day 71 across all statuses.
        QCOMPARE(view.cells[3].count, 71);
        QCOMPARE(int(view.dayItems.size()), 71);
    }

    // The same, plus handing the day to its list model.
    void buildWeekIntoDayModel() {
        AgendaDayModel model;
        QBENCHMARK {
            const auto view = agenda::buildWeek(week, QDate(2025, 3, 6), QDate(2025, 3, 6));
            model.setAppointments(view.dayItems);
        }
        QCOMPARE(model.rowCount(), 71);
    }
};

QTEST_GUILESS_MAIN(BenchScheduling)
#include "bench_scheduling.moc"
