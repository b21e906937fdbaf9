// Clinical records on the physician's keystroke path and behind the PDF button: reading the whole
// ICD-10 catalogue, searches that match nothing, typical searches, a code typed by hand, and
// building one prescription.
#include "domain/ClinicalRecords.h"
#include "services/Cie10Service.h"
#include "documents/PrescriptionPdfService.h"

#include <QTest>

namespace {

Json J(const char* text) {
    return Json::parse(text);
}

} // namespace

class BenchClinical : public QObject {
    Q_OBJECT
    Cie10Service loaded;
    Json patient, doctor, record, longRecord;

private Q_SLOTS:
    void initTestCase() {
        qInfo("catalogue: %lld entries", qlonglong(loaded.entries().size()));
        patient = J(R"({"id": "p1", "nombre": "Ana María Pérez", "documentType": "DNI", "documentNumber": "45678912"})");
        doctor = J(R"({"nombre": "Dra. Lucía Quispe", "especialidad": "Medicina familiar", "cmp": "045678"})");
        record = J(R"({"analisis": "Faringitis aguda", "cie10": "J02.9",
            "cie10Descripcion": "Faringitis aguda, no especificada",
            "prescripcion": "Amoxicilina 500 mg, 1 cápsula cada 8 horas por 7 días\nParacetamol 500 mg si hay fiebre",
            "indicaciones": "Líquidos abundantes. Volver si persiste la fiebre.",
            "vitals": {"pesoKg": "70,5", "tallaCm": "170", "imc": 24.4, "presionArterial": "120/80", "fc": "72",
                       "temperatura": "38,2", "spo2": "97"}})");
        longRecord = record;
        std::string lines;
        for (int i = 1; i <= 120; ++i)
            lines += std::to_string(i) + ". Medicamento, una tableta cada ocho horas durante siete días\n";
        longRecord["prescripcion"] = lines;
    }

    void loadCatalogue() {
        qsizetype count = 0;
        QBENCHMARK {
            Cie10Service service;
            count = service.entries().size();
        }
        QCOMPARE(count, qsizetype(14408));
    }

    // A word that begins no word of the catalogue: answered from the sorted word list alone.
    void searchMatchingNothing() {
        qsizetype found = -1;
        QBENCHMARK {
            found = loaded.find(QStringLiteral("xqz")).size();
        }
        QCOMPARE(found, qsizetype(0));
    }

    // Words that each begin catalogue words but never meet in one entry: every entry holding the
    // rarer word is looked at.
    void searchWordsNeverTogether() {
        qsizetype found = -1;
        QBENCHMARK {
            found = loaded.find(QStringLiteral("faringitis fractura")).size();
        }
        QCOMPARE(found, qsizetype(0));
    }

    void searchTypical() {
        qsizetype found = 0;
        QBENCHMARK {
            found = loaded.find(QStringLiteral("faringitis")).size();
        }
        QVERIFY(found > 0);
    }

    // Begun words with an everyday phrase among them.
    void searchWordsAndPhrase() {
        QString first;
        QBENCHMARK {
            first = loaded.find(QStringLiteral("diab tip 2")).value(0).code();
        }
        QCOMPARE(first, QStringLiteral("E11.9"));
    }

    void exactCode() {
        std::optional<Cie10Entry> entry;
        QBENCHMARK {
            entry = loaded.exact(QStringLiteral("j06.9"));
        }
        QVERIFY(entry);
    }

    void buildPrescription() {
        int pages = 0;
        QBENCHMARK {
            pages = PrescriptionPdfService::build(std::nullopt, patient, doctor, record, QDateTime::currentDateTime())
                        .pageCount;
        }
        QCOMPARE(pages, 1);
    }

    void buildLongPrescription() {
        int pages = 0;
        QBENCHMARK {
            pages = PrescriptionPdfService::build(std::nullopt, patient, doctor, longRecord, QDateTime::currentDateTime())
                        .pageCount;
        }
        QVERIFY(pages > 1);
    }

    // The history's row texts for a big clinic: as many records as patients, each record's
    // patient found by id through the table of names made once for the whole list.
    void historyRows_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("10000") << 10000;
        QTest::newRow("1000") << 1000;
    }
    void historyRows() {
        QFETCH(int, size);
        JsonList patients, records;
        for (int i = 0; i < size; ++i) {
            const std::string id = "p" + std::to_string(i);
            patients.push_back(Json{{"id", id}, {"nombre", "Paciente Núñez " + std::to_string(i)}});
            records.push_back(Json{{"id", "r" + std::to_string(i)}, {"pacienteId", "p" + std::to_string(size - 1 - i)},
                                   {"fecha", "2025-03-04T10:00:00Z"}, {"diagnostico", "Faringitis aguda"}});
        }
        qsizetype chars = 0;
        QBENCHMARK {
            chars = 0;
            const clinicalhistory::PatientNames names = clinicalhistory::patientNames(patients);
            for (const Json& r : records)
                chars += clinicalhistory::recordSubtitle(r, names).size() + clinicalhistory::recordTitle(r).size();
        }
        QVERIFY(chars > 0);
    }
};

QTEST_GUILESS_MAIN(BenchClinical)
#include "bench_clinical.moc"
