// Clinical records without a window: the record form (fall-backs, payload, BMI, save rules), the
// history rows and the record page.

#include "TestKit.h"
#include "domain/ClinicalRecords.h"

#include <QTest>

namespace {

// Turns a payload into compact JSON text, so one string comparison checks the keys, their order,
// and whether a value is a number or a text (`24.4` against `"24.4"`). A payload with the right
// values in another key order therefore fails.
QString dump(const Json& j) {
    return QString::fromStdString(j.dump());
}

// Stands for "no value" in the data tables, whose QString columns cannot hold an optional. The
// empty string cannot do that job, because some rows need it as a value of its own, such as the
// empty page name in prescriptionPatient_data().
const QString kNone = QStringLiteral("<none>");

// The sixteen texts in a fixed order: history, S, O, A, P, Rp., instructions, code, description,
// then weight, height, PA, FC, FR, temperature, SpO2.
QStringList fields(const ClinicalRecordForm& f) {
    // The data rows address these texts by position: 1 is S, 3 is A, 4 is P, 5 is Rp., 9 the
    // weight and 10 the height. Moving an entry means changing setFields() and those indexes too.
    // The patient, the tab and the secondary diagnoses are not in the list, so a test that needs
    // them checks them separately.
    return {f.history, f.subjective, f.objective, f.assessment,        f.plan,    f.prescription,
            f.instructions, f.cie10,     f.cie10Description, f.weightKg,  f.heightCm, f.bloodPressure,
            f.heartRate,           f.respiratoryRate,        f.temperature,      f.spo2};
}

// Writes the sixteen texts straight into the members and so goes around setCie10(). A code and
// description set here stay exactly as typed, which lets payload() show that submit() does the
// trimming and the catalogue lookup by itself.
void setFields(ClinicalRecordForm& f, const QStringList& v) {
    // On a mismatch QCOMPARE records the failure and returns from this helper alone, with the form
    // untouched; the calling test goes on. Without the check, a short list would be read past its
    // end in the loop below.
    QCOMPARE(v.size(), 16);
    // Same order as fields(). The two must change together, or a value set under one position is
    // read back under another.
    QString* targets[] = {&f.history, &f.subjective, &f.objective, &f.assessment, &f.plan, &f.prescription,
                          &f.instructions, &f.cie10, &f.cie10Description, &f.weightKg, &f.heightCm,
                          &f.bloodPressure, &f.heartRate, &f.respiratoryRate, &f.temperature, &f.spo2};
    for (int i = 0; i < 16; ++i)
        *targets[i] = v[i];
}

// Flattens each section to "title|body", so comparing two string lists checks titles, bodies and
// the order of the sections at once, and a failure prints readable text.
QStringList sectionTexts(const QList<clinicaldetail::Section>& sections) {
    QStringList out;
    for (const auto& s : sections)
        out << s.title + QLatin1Char('|') + s.body;
    return out;
}

} // namespace

// Qt Test pairs each `name_data()` slot with the slot `name()` and runs the latter once for every
// row. The class has no fields, and the tests that need a form build their own, so rows do not
// depend on each other or on their order.
class TestClinicalRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- body mass index

    void bodyMassIndex_data() {
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("line");
        // A QVariant can say "no index" by being invalid, which a double column could not do
        // without giving up some number as a marker. bodyMassIndex() compares isValid() with
        // has_value().
        QTest::addColumn<QVariant>("imc"); // invalid: no index
        // 70.5 kg at 1.70 m is 70.5 / 2.89 = 24.39, shown as 24.4. A comma or a point may be
        // typed, but the line is written with a point.
        QTest::newRow("decimal comma") << "70,5" << "170" << "IMC: 24.4 kg/m²" << QVariant(24.4);
        QTest::newRow("decimal point") << "70.5" << "170" << "IMC: 24.4 kg/m²" << QVariant(24.4);
        QTest::newRow("blanks around") << " 80 " << "\t180 " << "IMC: 24.7 kg/m²" << QVariant(24.7);
        // At 100 cm the index equals the weight, and 24.25 is exact in binary, so this is a true
        // tie. Rounding half to even would give 24.2; the rule here gives 24.3.
        QTest::newRow("tie rounds away from zero") << "24.25" << "100" << "IMC: 24.3 kg/m²" << QVariant(24.3);
        QTest::newRow("whole index keeps one decimal") << "100" << "200" << "IMC: 25.0 kg/m²" << QVariant(25.0);
        // Both values sit on the edge of the accepted range: 0.5 / 6.25 = 0.08, which rounds to
        // 0.1 and is still shown.
        QTest::newRow("lightest and tallest") << "0,5" << "250" << "IMC: 0.1 kg/m²" << QVariant(0.1);
        // Only plausible values give an index: a height in metres is not read as centimetres.
        QTest::newRow("height in metres") << "70" << "1.70" << "" << QVariant();
        QTest::newRow("letters before the weight") << "abc8000" << "170" << "" << QVariant();
        QTest::newRow("weight above 400") << "8000" << "170" << "" << QVariant();
        // Arithmetic alone would give -24.25 here, so it is the range of the weight that has to
        // stop it, not a failed division.
        QTest::newRow("negative weight") << "-24.25" << "100" << "" << QVariant();
        // As a number this would be 100 and give 25.0, the same as the whole-index row above. No
        // index is expected, since only plain decimal notation counts as a typed weight.
        QTest::newRow("exponent") << "1e2" << "200" << "" << QVariant();
        QTest::newRow("weight zero") << "0" << "170" << "" << QVariant();
        QTest::newRow("height zero") << "70" << "0" << "" << QVariant();
        QTest::newRow("height negative") << "70" << "-170" << "" << QVariant();
        QTest::newRow("height blank") << "70" << "  " << "" << QVariant();
        QTest::newRow("weight in words") << "setenta" << "170" << "" << QVariant();
        QTest::newRow("unit typed") << "70 kg" << "170" << "" << QVariant();
        QTest::newRow("two separators") << "70,5,1" << "170" << "" << QVariant();
        // Qt's own text-to-double conversion accepts "inf" and "nan", so a successful conversion
        // is not proof of a usable weight. These two rows keep that from reaching the line.
        QTest::newRow("infinity") << "inf" << "170" << "" << QVariant();
        QTest::newRow("not a number") << "nan" << "170" << "" << QVariant();
        // These are Arabic-Indic digits for 70. Unicode-aware digit tests accept them, whereas the
        // weight must be typed with the digits 0 to 9.
        QTest::newRow("other digits") << "٧٠" << "170" << "" << QVariant();
        // With these values the squared height underflows to zero and the quotient becomes
        // infinite, so the pair has to be refused before any division.
        QTest::newRow("overflow") << "1e308" << "1e-300" << "" << QVariant();
    }
    void bodyMassIndex() {
        QFETCH(QString, weight);
        QFETCH(QString, height);
        QFETCH(QString, line);
        QFETCH(QVariant, imc);
        QCOMPARE(vitals::bodyMassIndexLine(weight, height), line);
        // The text and the number come from two functions, and both must agree on when there is no
        // index: an empty line goes with an empty optional.
        const auto rounded = vitals::roundedBodyMassIndex(weight, height);
        QCOMPARE(rounded.has_value(), imc.isValid());
        // The comparison above has already left the test if the two sides disagree, so this only
        // guards the dereference in the rows where no index is expected.
        if (rounded)
            QCOMPARE(*rounded, imc.toDouble());
    }

    // ---- the checks of each vital

    void vitalProblem_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        const QString weight = "pesoKg", height = "tallaCm", pa = "presionArterial", temp = "temperatura";
        // Vitals are optional, so an empty or blank text is not a problem. Only something typed
        // can be refused.
        QTest::newRow("empty weight") << weight << "" << false;
        QTest::newRow("blank height") << height << "  " << false;
        QTest::newRow("weight, comma") << weight << " 70,5 " << false;
        // The limits themselves are accepted: 0.5 and 400 pass, while 0,4 and 400.1 are refused.
        // The height (30), the temperature (45) and the saturation (100) have rows for an accepted
        // limit as well.
        QTest::newRow("weight, lowest") << weight << "0.5" << false;
        QTest::newRow("weight, highest") << weight << "400" << false;
        QTest::newRow("weight below") << weight << "0,4" << true;
        QTest::newRow("weight above") << weight << "400.1" << true;
        QTest::newRow("weight with letters") << weight << "abc8000" << true;
        QTest::newRow("weight with unit") << weight << "70kg" << true;
        QTest::newRow("weight, two separators") << weight << "70,5.1" << true;
        // A general number parser would take "+70" as 70. A sign is refused here just like letters
        // or a unit, because the whole text must be a plain number.
        QTest::newRow("weight, sign") << weight << "+70" << true;
        QTest::newRow("height in cm") << height << "170" << false;
        QTest::newRow("height in metres") << height << "1.70" << true;
        QTest::newRow("height, lowest") << height << "30" << false;
        QTest::newRow("height above") << height << "251" << true;
        QTest::newRow("temperature") << temp << "36,8" << false;
        // 37.8 typed without its point is a valid number, so only the upper limit catches it.
        QTest::newRow("temperature without its point") << temp << "378" << true;
        QTest::newRow("temperature, highest") << temp << "45" << false;
        QTest::newRow("temperature below") << temp << "29.9" << true;
        QTest::newRow("heart rate") << "fc" << "72" << false;
        QTest::newRow("heart rate above") << "fc" << "251" << true;
        QTest::newRow("heart rate below") << "fc" << "19" << true;
        QTest::newRow("breathing rate") << "fr" << "16" << false;
        QTest::newRow("breathing rate above") << "fr" << "81" << true;
        QTest::newRow("breathing rate below") << "fr" << "4" << true;
        QTest::newRow("saturation") << "spo2" << "100" << false;
        QTest::newRow("saturation above") << "spo2" << "101" << true;
        QTest::newRow("saturation below") << "spo2" << "49" << true;
        // The field holds the bare number. The percent sign is added when the record page builds
        // its line, so a typed one would be shown twice.
        QTest::newRow("saturation with sign") << "spo2" << "98%" << true;
        QTest::newRow("PA") << pa << "120/80" << false;
        // Blanks are allowed around each number as well as around the whole text.
        QTest::newRow("PA, blanks") << pa << " 120 / 80 " << false;
        QTest::newRow("PA, limits") << pa << "260/160" << false;
        QTest::newRow("PA, lowest") << pa << "50/30" << false;
        // This is 150/95 with the slash forgotten. It is refused as it stands, not split into two
        // numbers.
        QTest::newRow("PA without slash") << pa << "15095" << true;
        // Each number is within its own range, 80 as systolic and 120 as diastolic, so only the
        // comparison between the two refuses this pair. The next row shows that equal values are
        // refused too: systolic must be strictly higher.
        QTest::newRow("PA, diastolic above systolic") << pa << "80/120" << true;
        QTest::newRow("PA, equal") << pa << "90/90" << true;
        QTest::newRow("PA, systolic above") << pa << "261/90" << true;
        QTest::newRow("PA, diastolic below") << pa << "120/29" << true;
        // Weight and temperature take a decimal comma, but both halves of a blood pressure must be
        // whole numbers.
        QTest::newRow("PA, decimals") << pa << "120,5/80" << true;
        QTest::newRow("PA, three numbers") << pa << "120/80/60" << true;
        // A key without a rule reports no problem whatever the text is, so a new vital goes
        // unchecked until a rule for it exists.
        QTest::newRow("unknown key") << "otro" << "abc" << false;
    }
    void vitalProblem() {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        // There is one message per key, whatever the fault: out of range, letters and a missing
        // slash all give the same example of correct input. The rows therefore need only a refused
        // flag.
        const QMap<QString, QString> messages{
            {"pesoKg", "Peso en kilogramos, p. ej. 70,5"},
            {"tallaCm", "Talla en centímetros, p. ej. 170"},
            {"presionArterial", "Presión arterial como sistólica/diastólica, p. ej. 120/80"},
            {"temperatura", "Temperatura en °C, p. ej. 36,8"},
            {"fc", "Frecuencia cardiaca en latidos por minuto, p. ej. 72"},
            {"fr", "Frecuencia respiratoria en respiraciones por minuto, p. ej. 16"},
            {"spo2", "Saturación de oxígeno en %, p. ej. 98"},
        };
        // An accepted value returns an empty optional, which becomes an empty string here so that
        // both outcomes fit one comparison.
        QCOMPARE(vitals::problem(key, text).value_or(QString()), refused ? messages.value(key) : QString());
    }

    // ---- the form's initial values

    void initialValues_data() {
        // An empty byte array means the form gets no record at all. That differs from a record
        // lacking every key, since the mere presence of a record turns the form into an edit.
        QTest::addColumn<QByteArray>("existing"); // empty: a new record
        QTest::addColumn<QString>("patientArg");  // kNone: not given
        QTest::addColumn<QString>("patientId");  // kNone: none
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("bmiLine");
        // Sixteen null strings. Null and empty QStrings compare equal, so these rows cannot tell a
        // member never set from one set to "". The later lists copy this one and change single
        // positions.
        const QStringList empty(16);
        QTest::newRow("new, patient given") << QByteArray() << "p1" << "p1" << empty << "";
        QTest::newRow("new, no patient") << QByteArray() << kNone << kNone << empty << "";
        QStringList legacy = empty;
        legacy[1] = "tos";
        legacy[3] = "faringitis";
        legacy[4] = "amoxicilina";
        legacy[5] = "amoxicilina";
        // `tratamiento` is the fall-back for two fields, P and Rp., so one old value appears in
        // both. The record's own patient, p9, also wins over the p1 passed to the constructor.
        QTest::newRow("legacy keys fill S, A, P and Rp.")
            << QByteArray(R"({"pacienteId": "p9", "sintomas": "tos", "diagnostico": "faringitis",
                             "tratamiento": "amoxicilina"})")
            << "p1" << "p9" << legacy << "";
        QStringList emptyWins = empty;
        emptyWins[1] = "";
        emptyWins[4] = "reposo";
        // The fall-back asks whether the newer key holds a value, not whether its text is filled.
        // An S or Rp. that was cleared on purpose must not come back from `sintomas` or
        // `tratamiento`.
        QTest::newRow("empty newer key wins")
            << QByteArray(R"({"subjetivo": "", "sintomas": "fiebre", "plan": "reposo",
                             "prescripcion": "", "tratamiento": "paracetamol"})")
            << kNone << kNone << emptyWins << "";
        QStringList nullFalls = empty;
        nullFalls[1] = "fiebre";
        nullFalls[3] = "dengue";
        // Null counts as missing, unlike the empty text in the row before. The same goes for the
        // patient: a null `pacienteId` lets the constructor's p2 through.
        QTest::newRow("null newer key falls back")
            << QByteArray(R"({"pacienteId": null, "subjetivo": null, "sintomas": "fiebre",
                             "analisis": null, "diagnostico": "dengue"})")
            << "p2" << "p2" << nullFalls << "";
        QStringList all{"asma", "S", "O", "A", "P", "Rp", "ind", "J06.9", "Infección", "70,5", "170", "120/80",
                        "72", "18", "37,5", "98"};
        // The numeric patient id 42 becomes the text "42". The stored imc of 30 contradicts the
        // weight and height on purpose: the line shows 24.4, so it is worked out from those two.
        QTest::newRow("every key")
            << QByteArray(R"({"pacienteId": 42, "antecedentes": "asma", "subjetivo": "S", "objetivo": "O",
                             "analisis": "A", "plan": "P", "prescripcion": "Rp", "indicaciones": "ind",
                             "cie10": "J06.9", "cie10Descripcion": "Infección",
                             "vitals": {"pesoKg": "70,5", "tallaCm": "170", "imc": 30, "presionArterial": "120/80",
                                        "fc": "72", "fr": "18", "temperatura": "37,5", "spo2": "98"}})")
            << kNone << "42" << all << "IMC: 24.4 kg/m²";
        QStringList numbers = empty;
        numbers[9] = "70.5";
        numbers[10] = "170";
        // A JSON number becomes text with a point, 70.5, and a whole one gets no decimals, 170.
        // Both forms are readable as typed input, so the index still comes out.
        QTest::newRow("numbers in text form, stored imc ignored")
            << QByteArray(R"({"vitals": {"pesoKg": 70.5, "tallaCm": 170, "imc": 30}})") << kNone << kNone << numbers
            << "IMC: 24.4 kg/m²";
        QTest::newRow("stored imc without weight shows nothing")
            << QByteArray(R"({"vitals": {"imc": 30}})") << kNone << kNone << empty << "";
        // A `vitals` of the wrong type is read as no vitals. The form must still open, with the
        // other fields unaffected.
        QTest::newRow("vitals not an object") << QByteArray(R"({"vitals": "alto"})") << kNone << kNone << empty << "";
    }
    void initialValues() {
        QFETCH(QByteArray, existing);
        QFETCH(QString, patientArg);
        QFETCH(QString, patientId);
        QFETCH(QStringList, values);
        QFETCH(QString, bmiLine);
        const std::optional<Json> record = existing.isEmpty() ? std::nullopt : std::optional<Json>(J(existing));
        // The constructor tells "no patient passed" from a patient with an empty id, so the marker
        // is turned back into an empty optional here.
        const std::optional<QString> arg = patientArg == kNone ? std::nullopt : std::optional<QString>(patientArg);
        const ClinicalRecordForm form(record, arg);
        QCOMPARE(form.patientId.value_or(kNone), patientId);
        QCOMPARE(fields(form), values);
        QCOMPARE(form.bodyMassIndexLine(), bmiLine);
        QCOMPARE(form.tab, ClinicalRecordTab::Soap);
        // The title and the button depend only on whether a record was passed, not on what it
        // contains.
        QCOMPARE(form.title(), record ? QStringLiteral("Editar atención (SOAP)") : QStringLiteral("Nueva atención (SOAP)"));
        QCOMPARE(form.submitLabel(), record ? QStringLiteral("Actualizar") : QStringLiteral("Guardar"));
    }

    // ---- the record written

    void payload_data() {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("expected");
        // S, A and P are each written twice, under the newer key and the older one (`subjetivo`
        // and `sintomas`, `analisis` and `diagnostico`, `plan` and `tratamiento`), so readers of
        // either key find them. The typed description gives way to the catalogue's, and `imc` is
        // the one vital written as a number.
        QTest::newRow("texts trimmed, fifteen keys in order, filled vitals only")
            << QStringList({" asma ", " tos\n", " faringe roja ", " faringitis ", " reposo ", " amoxicilina 500 ",
                            " líquidos ", " J02.9 ", " Faringitis aguda ", " 70,5 ", " 170 ", "", " 72 ", "", "",
                            " 98 "})
            << R"({"pacienteId":"p1","templateType":"soap","antecedentes":"asma","subjetivo":"tos",)"
               R"("objetivo":"faringe roja","analisis":"faringitis","plan":"reposo","sintomas":"tos",)"
               R"("diagnostico":"faringitis","tratamiento":"reposo","prescripcion":"amoxicilina 500",)"
               R"("indicaciones":"líquidos","cie10":"J02.9","cie10Descripcion":"Faringitis aguda, no especificada",)"
               R"("vitals":{"pesoKg":"70,5","tallaCm":"170","imc":24.4,"fc":"72","spo2":"98"}})";
        // A blank Rp. is judged after trimming, so two spaces also take the plan's text. `vitals`
        // stays in the payload as an empty object instead of being left out.
        QTest::newRow("empty Rp. takes P; no vitals give an empty object")
            << QStringList({"", "tos", "", "gripe", "reposo", "  ", "", "", "", " ", "", "", "", "", "", ""})
            << R"({"pacienteId":"p1","templateType":"soap","antecedentes":"","subjetivo":"tos","objetivo":"",)"
               R"("analisis":"gripe","plan":"reposo","sintomas":"tos","diagnostico":"gripe","tratamiento":"reposo",)"
               R"("prescripcion":"reposo","indicaciones":"","cie10":"","cie10Descripcion":"","vitals":{}})";
        // With the plan empty as well, Rp. has nothing to take and stays empty. The decimal comma
        // of 37,5 is kept, because vitals are stored as the typed text after trimming and not as
        // numbers.
        QTest::newRow("no index without a height; vitals as typed")
            << QStringList({"", "tos", "", "gripe", "", "", "", "", "", "70", "", " 120/80 ", "", "20",
                            "37,5", ""})
            << R"({"pacienteId":"p1","templateType":"soap","antecedentes":"","subjetivo":"tos","objetivo":"",)"
               R"("analisis":"gripe","plan":"","sintomas":"tos","diagnostico":"gripe","tratamiento":"",)"
               R"("prescripcion":"","indicaciones":"","cie10":"","cie10Descripcion":"",)"
               R"("vitals":{"pesoKg":"70","presionArterial":"120/80","fr":"20","temperatura":"37,5"}})";
        // The code is looked up without regard to blanks and capitals, and the catalogue then
        // supplies both spelling and description, so " j06.9 " with "Otra cosa" cannot be stored
        // as a mismatched pair.
        QTest::newRow("a typed code in the catalogue's spelling; a description without code dropped")
            << QStringList({"", "tos", "", "gripe", "", "", "", " j06.9 ", "Otra cosa", "", "", "", "", "", "", ""})
            << R"({"pacienteId":"p1","templateType":"soap","antecedentes":"","subjetivo":"tos","objetivo":"",)"
               R"("analisis":"gripe","plan":"","sintomas":"tos","diagnostico":"gripe","tratamiento":"",)"
               R"("prescripcion":"","indicaciones":"",)"
               R"("cie10":"J06.9","cie10Descripcion":"Infección aguda de las vías respiratorias superiores, no especificada",)"
               R"("vitals":{}})";
        // A code of one blank counts as none, and a description never stands alone in the payload,
        // even when it is the text of a real entry.
        QTest::newRow("no code, no description")
            << QStringList({"", "tos", "", "gripe", "", "", "", " ", "Hipertensión esencial (primaria)", "", "", "",
                            "", "", "", ""})
            << R"({"pacienteId":"p1","templateType":"soap","antecedentes":"","subjetivo":"tos","objetivo":"",)"
               R"("analisis":"gripe","plan":"","sintomas":"tos","diagnostico":"gripe","tratamiento":"",)"
               R"("prescripcion":"","indicaciones":"","cie10":"","cie10Descripcion":"","vitals":{}})";
    }
    void payload() {
        QFETCH(QStringList, values);
        QFETCH(QString, expected);
        ClinicalRecordForm form(std::nullopt, QStringLiteral("p1"));
        setFields(form, values);
        // submit() returns the payload, or nothing when the form may not be saved. The QVERIFY has
        // to come before the dereference.
        const auto saved = form.submit();
        QVERIFY(saved);
        QCOMPARE(dump(*saved), expected);
    }

    // Opening and saving an old record unchanged moves it to the newer keys without losing the
    // older ones. The stored `id` and `fecha` are not part of the payload, so the form's output
    // alone does not identify the record being edited.
    void legacyRecordRoundTrip() {
        const Json legacy = J(R"({"id": "r1", "pacienteId": "p1", "fecha": "2024-06-03T10:15:00",
                                  "sintomas": "tos", "diagnostico": "faringitis", "tratamiento": "amoxicilina"})");
        const ClinicalRecordForm form(legacy, QStringLiteral("p1"));
        const auto saved = form.submit();
        QVERIFY(saved);
        QCOMPARE(dump(*saved),
                 QStringLiteral(R"({"pacienteId":"p1","templateType":"soap","antecedentes":"","subjetivo":"tos",)"
                                R"("objetivo":"","analisis":"faringitis","plan":"amoxicilina","sintomas":"tos",)"
                                R"("diagnostico":"faringitis","tratamiento":"amoxicilina",)"
                                R"("prescripcion":"amoxicilina","indicaciones":"","cie10":"",)"
                                R"("cie10Descripcion":"","vitals":{}})"));
    }

    // Two rules meet here. On opening, the stored empty `prescripcion` hides `diclofenaco`; on
    // saving, the empty Rp. takes the plan. The result must be `reposo`: falling back to the older
    // treatment would prescribe a drug that had been removed.
    void emptyPrescriptionBeatsOlderTreatment() {
        const Json record = J(R"({"pacienteId": "p1", "subjetivo": "dolor", "analisis": "lumbago",
                                  "plan": "reposo", "prescripcion": "", "tratamiento": "diclofenaco"})");
        const ClinicalRecordForm form(record);
        QCOMPARE(form.prescription, QString());
        const auto saved = form.submit();
        QVERIFY(saved);
        QCOMPARE(dump((*saved)["prescripcion"]), QStringLiteral("\"reposo\""));
    }

    // ---- secondary diagnoses

    // The list read from a record, changed in the form, and written: a record from before the
    // list is written without the key, as ever; one that had the key always writes it, so
    // removing the last entry clears the stored list.
    void secondaryRoundTrip_data() {
        // The key is written when the record already had it or when the list has entries. Leaving
        // it out after the last removal would give no sign that the stored list should be emptied,
        // hence `[]` in that case.
        QTest::addColumn<QByteArray>("record"); // "" for a new form
        QTest::addColumn<QStringList>("actions"); // "+CODE" adds the catalogue's entry, "-N" removes row N
        QTest::addColumn<QString>("written"); // the payload's `cie10Secundarios`, kNone when absent
        QTest::addColumn<QString>("title");    // the history row's title of the record written
        // This description differs from the catalogue's text for E11.9 on purpose. The rows that
        // keep it show that stored entries are written back as they were and not refreshed from
        // the catalogue.
        const QByteArray dm2 = R"({"codigo": "E11.9", "descripcion": "Diabetes tipo 2"})";
        QTest::newRow("new, none") << QByteArray() << QStringList() << kNone << "gripe";
        QTest::newRow("new, two added in order")
            << QByteArray() << QStringList({"+E11.9", "+E78.5"})
            << R"([{"codigo":"E11.9","descripcion":"Diabetes mellitus no insulinodependiente, sin mención de complicación"},)"
               R"({"codigo":"E78.5","descripcion":"Hiperlipidemia no especificada"}])"
            << "gripe + E11.9, E78.5";
        QTest::newRow("older record, untouched") << QByteArray(R"({"pacienteId": "p1", "cie10": "I10"})")
                                                 << QStringList() << kNone << "gripe";
        QTest::newRow("older record, one added")
            << QByteArray(R"({"pacienteId": "p1", "cie10": "I10"})") << QStringList({"+E66.9"})
            << R"([{"codigo":"E66.9","descripcion":"Obesidad, no especificada"}])" << "gripe + E66.9";
        // X99 has an empty description and still survives the trip: an entry needs a code, not a
        // description.
        QTest::newRow("stored list kept as it was")
            << QByteArray(R"({"pacienteId": "p1", "cie10": "I10", "cie10Secundarios": [)" + dm2 +
                          R"(, {"codigo": "X99", "descripcion": ""}]})")
            << QStringList() << R"([{"codigo":"E11.9","descripcion":"Diabetes tipo 2"},{"codigo":"X99","descripcion":""}])"
            << "gripe + E11.9, X99";
        QTest::newRow("last one removed: an empty list clears it")
            << QByteArray(R"({"pacienteId": "p1", "cie10Secundarios": [)" + dm2 + "]}") << QStringList({"-0"}) << "[]"
            << "gripe";
        // "-0" removes E11.9 and leaves two rows, so "-5" points past the end and must do nothing.
        // J45.9 is then appended. With three codes, the title names the first two and counts the
        // rest: "y 1 más".
        QTest::newRow("the first of three removed")
            << QByteArray(R"({"pacienteId": "p1", "cie10Secundarios": [)" + dm2 +
                          R"(, {"codigo": "E78.5"}, {"codigo": "E66.9", "descripcion": "Obesidad"}]})")
            << QStringList({"-0", "-5", "+J45.9"})
            << R"([{"codigo":"E78.5","descripcion":""},{"codigo":"E66.9","descripcion":"Obesidad"},)"
               R"({"codigo":"J45.9","descripcion":"Asma, no especificado"}])"
            << "gripe + E78.5, E66.9 y 1 más";
        QTest::newRow("stored empty list stays empty")
            << QByteArray(R"({"pacienteId": "p1", "cie10Secundarios": []})") << QStringList() << "[]" << "gripe";
        // What counts is that the key exists, not that it holds a list. The unusable text is read
        // as no entries, and saving replaces it with `[]`.
        QTest::newRow("not a list reads as none, and is cleared")
            << QByteArray(R"({"pacienteId": "p1", "cie10Secundarios": "E11.9"})") << QStringList() << "[]" << "gripe";
        // Plain strings, nulls and objects with an empty or missing `codigo` are skipped one by
        // one, without dropping the whole list. The remaining code is trimmed but keeps its lower
        // case, as stored codes are not respelled.
        QTest::newRow("entries without a code left out, codes trimmed")
            << QByteArray(R"({"pacienteId": "p1", "cie10Secundarios": ["E11.9", null, {"codigo": ""},
                             {"descripcion": "x"}, {"codigo": " e11.9 ", "descripcion": "D"}]})")
            << QStringList() << R"([{"codigo":"e11.9","descripcion":"D"}])" << "gripe + e11.9";
    }
    void secondaryRoundTrip() {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, actions);
        QFETCH(QString, written);
        QFETCH(QString, title);
        std::optional<Json> existing;
        if (!record.isEmpty())
            existing = J(record);
        ClinicalRecordForm form(existing, QStringLiteral("p1"));
        // S and A are needed for a save, and the patient comes from the constructor or the record.
        // Without all three, submit() would return nothing and the list could not be checked.
        form.subjective = "tos";
        form.assessment = "gripe";
        for (const QString& action : actions) {
            if (action.startsWith('+')) {
                const auto entry = Cie10Service::instance().exact(action.mid(1));
                QVERIFY(entry);
                // addSecondary() returns a message only when it refuses, so success is an empty
                // optional. The replacement text makes a refusal show its message in the test
                // output.
                QCOMPARE(form.addSecondary(*entry).value_or("<added>"), QStringLiteral("<added>"));
            } else {
                // The row number refers to the list as it is at that moment, after the earlier
                // actions, not to the list first read.
                form.removeSecondary(action.mid(1).toInt());
            }
        }
        const auto saved = form.submit();
        QVERIFY(saved);
        QCOMPARE(saved->contains("cie10Secundarios") ? dump((*saved)["cie10Secundarios"]) : kNone, written);
        // Always right after the principal diagnosis, before the vitals.
        QStringList keys;
        // Walks the payload in the order its keys are kept, which is what makes the position
        // checks below meaningful.
        for (auto it = saved->begin(); it != saved->end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys.last(), QStringLiteral("vitals"));
        if (written != kNone)
            QCOMPARE(keys.indexOf("cie10Secundarios"), keys.indexOf("cie10Descripcion") + 1);
        // What the backend would answer reads back the same list.
        Json answered = *saved;
        answered["diagnostico"] = "gripe";
        QCOMPARE(clinicalhistory::recordTitle(answered), title);
        // The form is reopened from the payload alone, with no patient passed, and must list the
        // same entries, descriptions included. This ties what submit() writes to what the
        // constructor reads.
        const ClinicalRecordForm reopened(answered);
        QCOMPARE(secondarydiagnoses::lines(reopened.cie10Secondary), secondarydiagnoses::lines(form.cie10Secondary));
    }

    // A pick the list cannot take: the principal code or one listed (capitals aside), or an
    // eleventh; the message says why and the list stays as it was. A principal code moved onto a
    // listed one blocks the save under the code.
    void secondaryRefusals() {
        ClinicalRecordForm form(std::nullopt, QStringLiteral("p1"));
        form.subjective = "tos";
        form.assessment = "HTA";
        form.chooseCie10(Cie10Entry("I10", "Hipertensión esencial (primaria)"));
        const QString again = QStringLiteral("Ese diagnóstico ya está en la consulta");
        // The principal code is I10, so this pick is refused although the secondary list is still
        // empty. The comparison ignores capitals, and the description plays no part in it.
        QCOMPARE(form.addSecondary(Cie10Entry("i10", "Hipertensión")).value_or(""), again);
        QCOMPARE(form.addSecondary(Cie10Entry("E11.9", "Diabetes")).value_or("<added>"), QStringLiteral("<added>"));
        QCOMPARE(form.addSecondary(Cie10Entry("e11.9 ", "Diabetes")).value_or(""), again);
        // E11.9 already fills one place, so nine more codes, A01 to A09, bring the list to exactly
        // ten. The loop starts at 1 for that reason.
        for (int i = 1; i < secondarydiagnoses::kMax; ++i)
            QCOMPARE(form.addSecondary(Cie10Entry(QStringLiteral("A0%1").arg(i), "x")).value_or("<added>"), QStringLiteral("<added>"));
        QCOMPARE(form.cie10Secondary.size(), 10);
        // B00 is in neither the list nor the principal field, so only the limit can refuse it, and
        // the message has to be the one about the count.
        QCOMPARE(form.addSecondary(Cie10Entry("B00", "x")).value_or(""),
                 QStringLiteral("Se admiten hasta 10 diagnósticos secundarios"));
        QCOMPARE(form.cie10Secondary.size(), 10);
        // Index 10 is one past the last row, 9. Indexes outside the list are ignored, so a stale
        // row number does no harm.
        form.removeSecondary(10);
        form.removeSecondary(-1);
        QCOMPARE(form.cie10Secondary.size(), 10);
        QVERIFY(form.submit());

        // setCie10() has no message to return, so the clash is allowed to arise here and is only
        // found by validate(). It is the mirror of the check addSecondary() makes when the
        // principal code comes first.
        form.setCie10(QStringLiteral("e11.9"));
        const ClinicalRecordFormErrors errors = form.validate();
        QCOMPARE(errors.cie10.value_or(""), QStringLiteral("Ya está entre los diagnósticos secundarios"));
        QVERIFY(!form.submit());
        QCOMPARE(int(form.tabAfterBlockedSave()), int(ClinicalRecordTab::Cie10));
        // Row 0 is E11.9, the first entry added. Removing either side of the clash is enough to
        // make the form valid again.
        form.removeSecondary(0);
        QVERIFY(form.validate().ok());
    }

    // ---- saving

    void save_data() {
        QTest::addColumn<bool>("patientChoice");
        QTest::addColumn<QString>("patientId"); // kNone: none
        QTest::addColumn<QString>("subjective");
        QTest::addColumn<QString>("assessment");
        // Tabs travel through the table as plain ints, so the enum needs no registration with Qt's
        // meta-type system, and a failure prints a number.
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("saves");
        QTest::addColumn<QStringList>("messages"); // paciente, S, A ("" for none)
        QTest::addColumn<int>("tabAfter");
        const int soap = int(ClinicalRecordTab::Soap);
        const int prescriptionTab = int(ClinicalRecordTab::Prescription);
        const int vitalsTab = int(ClinicalRecordTab::Vitals);
        QTest::newRow("complete") << false << "p1" << "tos" << "gripe" << prescriptionTab << true << QStringList({"", "", ""})
                                  << prescriptionTab;
        // S and A are both on the SOAP tab, so a save blocked from another tab has to switch
        // there; otherwise the message would sit out of sight.
        QTest::newRow("S empty on the Receta tab")
            << false << "p1" << "" << "gripe" << prescriptionTab << false << QStringList({"", "Requerido", ""}) << soap;
        // Blanks and line breaks do not count as an assessment: the text is judged after trimming.
        QTest::newRow("A blank on the Signos tab")
            << false << "p1" << "tos" << " \n " << vitalsTab << false << QStringList({"", "", "Requerido"}) << soap;
        // The missing patient gets a message but does not move the user, who stays on the Receta
        // tab. Only faults that belong to a tab change it.
        QTest::newRow("drop-down without a choice")
            << true << kNone << "tos" << "gripe" << prescriptionTab << false
            << QStringList({"Seleccione paciente", "", ""}) << prescriptionTab;
        QTest::newRow("drop-down with a choice") << true << "p2" << "tos" << "gripe" << soap << true
                                                 << QStringList({"", "", ""}) << soap;
        // With no drop-down there is no field to carry the message, so validate() gives none of
        // the three texts, yet submit() still returns nothing. A caller must therefore look at
        // submit()'s result and not only at the messages.
        QTest::newRow("no patient list and no patient: silent")
            << false << kNone << "tos" << "gripe" << soap << false << QStringList({"", "", ""}) << soap;
    }
    void save() {
        QFETCH(bool, patientChoice);
        QFETCH(QString, patientId);
        QFETCH(QString, subjective);
        QFETCH(QString, assessment);
        QFETCH(int, tab);
        QFETCH(bool, saves);
        QFETCH(QStringList, messages);
        QFETCH(int, tabAfter);
        ClinicalRecordForm form(std::nullopt, std::nullopt, patientChoice);
        if (patientId != kNone)
            form.patientId = patientId;
        form.subjective = subjective;
        form.assessment = assessment;
        form.tab = ClinicalRecordTab(tab);
        const ClinicalRecordFormErrors errors = form.validate();
        QCOMPARE(QStringList({errors.patient.value_or(""), errors.subjective.value_or(""), errors.assessment.value_or("")}),
                 messages);
        QCOMPARE(form.submit().has_value(), saves);
        // This is asked after successful saves too, where the answer must be the tab already open.
        QCOMPARE(int(form.tabAfterBlockedSave()), tabAfter);
    }

    // A code not in the catalogue and implausible vitals block the save with their message and
    // show the first tab holding one; nothing typed is lost.
    void saveChecksCodeAndVitals_data() {
        // Each pair is split at its first equals sign. Keys must be `cie10` or one of the seven
        // vitals in the map below. The expected messages have to be listed in sorted order,
        // because the test sorts what it collects.
        QTest::addColumn<QStringList>("typed"); // key=value pairs
        QTest::addColumn<QStringList>("messages"); // key: message
        QTest::addColumn<int>("tabAfter");
        const int vitalsTab = int(ClinicalRecordTab::Vitals);
        const int cie10 = int(ClinicalRecordTab::Cie10);
        const int prescriptionTab = int(ClinicalRecordTab::Prescription);
        QTest::newRow("height in metres")
            << QStringList({"pesoKg=70", "tallaCm=1.70"}) << QStringList({"tallaCm: Talla en centímetros, p. ej. 170"})
            << vitalsTab;
        QTest::newRow("every fault the physician met")
            << QStringList({"pesoKg=abc8000", "presionArterial=15095", "temperatura=378"})
            << QStringList({"pesoKg: Peso en kilogramos, p. ej. 70,5",
                            "presionArterial: Presión arterial como sistólica/diastólica, p. ej. 120/80",
                            "temperatura: Temperatura en °C, p. ej. 36,8"})
            << vitalsTab;
        // The typed text contains the valid code e11.9. The whole text has to match, so one stray
        // letter blocks the save.
        QTest::newRow("unknown code") << QStringList({"cie10=Ie11.9"})
                                      << QStringList({"cie10: Código CIE-10 no encontrado"}) << cie10;
        // Both faults are reported, but only one tab can be shown. Signos comes before CIE-10 in
        // the order of the tabs, so the vitals win.
        QTest::newRow("vitals before the code")
            << QStringList({"cie10=XX", "fc=300"})
            << QStringList({"cie10: Código CIE-10 no encontrado",
                            "fc: Frecuencia cardiaca en latidos por minuto, p. ej. 72"})
            << vitalsTab;
        QTest::newRow("plausible values and a code in lower case")
            << QStringList({"pesoKg=70,5", "tallaCm=170", "presionArterial=120/80", "fc=72", "fr=16",
                            "temperatura=36.8", "spo2=98", "cie10=e11.9"})
            << QStringList() << prescriptionTab;
    }
    void saveChecksCodeAndVitals() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, messages);
        QFETCH(int, tabAfter);
        ClinicalRecordForm form(std::nullopt, QStringLiteral("p1"));
        form.subjective = "tos";
        form.assessment = "gripe";
        form.tab = ClinicalRecordTab::Prescription;
        // Pointers into this form, so a pair can be stored by its key. A key not in the map yields
        // a null pointer and would crash at the assignment in the loop, so a new vital needs an
        // entry here before a row uses it.
        QMap<QString, QString*> targets{{"pesoKg", &form.weightKg}, {"tallaCm", &form.heightCm},
                                        {"presionArterial", &form.bloodPressure}, {"fc", &form.heartRate},
                                        {"fr", &form.respiratoryRate}, {"temperatura", &form.temperature},
                                        {"spo2", &form.spo2}};
        for (const QString& pair : typed) {
            const QString key = pair.section('=', 0, 0), value = pair.section('=', 1);
            if (key == "cie10")
                form.setCie10(value);
            else
                *targets.value(key) = value;
        }
        // A copy from before validate(), submit() and tabAfterBlockedSave(), compared at the end
        // to show that a blocked save neither clears nor rewrites a typed text.
        const ClinicalRecordForm before = form;
        const ClinicalRecordFormErrors errors = form.validate();
        QStringList shown;
        if (errors.cie10)
            shown << "cie10: " + *errors.cie10;
        for (auto it = errors.vitals.cbegin(); it != errors.vitals.cend(); ++it)
            shown << it.key() + ": " + it.value();
        // The code's message is collected first and the vitals follow in the order of their own
        // container, so sorting makes the comparison independent of both.
        shown.sort();
        QCOMPARE(shown, messages);
        QCOMPARE(errors.ok(), messages.isEmpty());
        QCOMPARE(form.submit().has_value(), messages.isEmpty());
        QCOMPARE(int(form.tabAfterBlockedSave()), tabAfter);
        QCOMPARE(fields(form), fields(before));
    }

    // The code field typed by hand: a stale description goes at once; a code of the catalogue
    // (capitals and blanks aside) brings its own.
    void typedCode_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("description");
        // An unknown text stays in the field as typed so it can be corrected, while the
        // description left from I10 has to go; otherwise it would describe a code no longer there.
        QTest::newRow("typo") << "Ie11.9" << "Ie11.9" << "";
        QTest::newRow("a code being typed") << "E11." << "E11." << "";
        QTest::newRow("cleared") << "" << "" << "";
        QTest::newRow("exact, lower case") << "e11.9" << "E11.9"
                                           << "Diabetes mellitus no insulinodependiente, sin mención de complicación";
        // The blanks are dropped on a match, and the description is back even though the code is
        // the one chosen before.
        QTest::newRow("exact, blanks") << " I10 " << "I10" << "Hipertensión esencial (primaria)";
        // The typed text is matched against codes only. A word that occurs in a description is not
        // searched for and selects nothing.
        QTest::newRow("a word, not a code") << "hipertension" << "hipertension" << "";
    }
    void typedCode() {
        QFETCH(QString, typed);
        QFETCH(QString, code);
        QFETCH(QString, description);
        ClinicalRecordForm form;
        // Every row starts from a chosen code with its description, so an empty description
        // afterwards proves that it was cleared and not merely never set.
        form.chooseCie10(Cie10Entry("I10", "Hipertensión esencial (primaria)"));
        form.setCie10(typed);
        QCOMPARE(form.cie10, code);
        QCOMPARE(form.cie10Description, description);
    }

    void patientDropDown() {
        // Covers a text id with a name, a numeric id without a name and a null name. All three
        // stay in the list: the id becomes text, and a missing or null name becomes a dash, so
        // option positions match the patients' positions.
        const JsonList patients{J(R"({"id": "a", "nombre": "Ana"})"), J(R"({"id": 7})"),
                                J(R"({"id": "c", "nombre": null})")};
        const QVariantList options = ClinicalRecordForm::patientOptions(patients);
        QCOMPARE(options.size(), 3);
        QCOMPARE(options[0].toMap().value("value").toString(), QStringLiteral("a"));
        QCOMPARE(options[0].toMap().value("label").toString(), QStringLiteral("Ana"));
        QCOMPARE(options[1].toMap().value("value").toString(), QStringLiteral("7"));
        QCOMPARE(options[1].toMap().value("label").toString(), QStringLiteral("—"));
        QCOMPARE(options[2].toMap().value("label").toString(), QStringLiteral("—"));
        ClinicalRecordForm form(std::nullopt, QStringLiteral("7"), true);
        // The form keeps the id as text, so "7" has to find the patient whose id is the number 7.
        // An id not in the list gives -1, that is, no selection.
        QCOMPARE(form.patientIndex(patients), 1);
        form.patientId = QStringLiteral("x");
        QCOMPARE(form.patientIndex(patients), -1);
        QCOMPARE(ClinicalRecordForm::tabTitles(), QStringList({"SOAP", "Signos", "CIE-10", "Receta"}));
    }

    // ---- history rows

    void historyRow_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("listed patient, date") << QByteArray(R"({"pacienteId": "a", "diagnostico": "Gripe",
                                                               "fecha": "2024-06-03T10:15:00"})")
                                              << "Gripe" << "Ana Díaz · 3/6/2024";
        // The title reads `diagnostico` alone. Records written by the form carry A under that key
        // as well, so this case concerns records that hold only the newer key.
        QTest::newRow("analisis only is titled Consulta")
            << QByteArray(R"({"pacienteId": "a", "analisis": "Gripe", "fecha": "2024-06-03"})") << "Consulta"
            << "Ana Díaz · 3/6/2024";
        // "Consulta" replaces a missing diagnosis, not an empty one, so the title is blank here.
        // The separator also stays when there is no date.
        QTest::newRow("empty diagnostico stays") << QByteArray(R"({"pacienteId": "a", "diagnostico": ""})") << ""
                                                 << "Ana Díaz · ";
        QTest::newRow("unlisted id shows the id") << QByteArray(R"({"pacienteId": "zz", "fecha": "ayer"})")
                                                  << "Consulta" << "zz · ayer";
        // The list does hold a patient with the number 7, "Numérico", yet the row shows the bare
        // id. History rows match text ids only, unlike the form's patientIndex(), which compares
        // ids in text form.
        QTest::newRow("numeric patient id matches no text") << QByteArray(R"({"pacienteId": 7})") << "Consulta"
                                                            << "7 · ";
        QTest::newRow("match without a name shows the id") << QByteArray(R"({"pacienteId": "b"})") << "Consulta"
                                                           << "b · ";
        // The name stored in the record helps only when the list has none; the next row shows a
        // listed name winning. The date is taken as written in the text, so 23:30Z stays on 3 June
        // in every time zone.
        QTest::newRow("archived patient named by the record")
            << QByteArray(R"({"pacienteId": "old", "pacienteNombre": "Luis Rojas",
                             "fecha": "2024-06-03T23:30:00Z"})")
            << "Consulta" << "Luis Rojas · 3/6/2024";
        QTest::newRow("listed name wins over the record's")
            << QByteArray(R"({"pacienteId": "a", "pacienteNombre": "Otro"})") << "Consulta" << "Ana Díaz · ";
        // In UTC this moment is already 4 June, 04:30. The row must show the day on which the
        // visit was written down.
        QTest::newRow("offset: the date as written")
            << QByteArray(R"({"pacienteId": "a", "fecha": "2024-06-03T23:30:00-05:00"})") << "Consulta"
            << "Ana Díaz · 3/6/2024";
        QTest::newRow("no patient id") << QByteArray(R"({"fecha": null})") << "Consulta" << "— · ";
        QTest::newRow("secondary diagnoses: their codes")
            << QByteArray(R"({"pacienteId": "a", "diagnostico": "Hipertensión esencial",
                             "cie10Secundarios": [{"codigo": "E11.9", "descripcion": "Diabetes"}]})")
            << "Hipertensión esencial + E11.9" << "Ana Díaz · ";
        // The title names at most two codes and counts the others, so four give "E11.9, E78.5 y 2
        // más". They are appended to the fall-back title in the same way as to a diagnosis.
        QTest::newRow("secondary diagnoses without a diagnosis")
            << QByteArray(R"({"pacienteId": "a", "cie10Secundarios": [{"codigo": "E11.9"}, {"codigo": "E78.5"},
                             {"codigo": "E66.9"}, {"codigo": "J45.9"}]})")
            << "Consulta + E11.9, E78.5 y 2 más" << "Ana Díaz · ";
        QTest::newRow("an empty list adds nothing")
            << QByteArray(R"({"pacienteId": "a", "diagnostico": "Gripe", "cie10Secundarios": []})") << "Gripe"
            << "Ana Díaz · ";
    }
    void historyRow() {
        QFETCH(QByteArray, record);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // The id "a" occurs twice, and the first entry must win. "b" has no name and 7 is numeric,
        // for the rows about those cases.
        const JsonList patients{J(R"({"id": 7, "nombre": "Numérico"})"), J(R"({"id": "a", "nombre": "Ana Díaz"})"),
                                J(R"({"id": "b"})"), J(R"({"id": "a", "nombre": "Ana repetida"})")};
        const Json r = J(record);
        QCOMPARE(clinicalhistory::recordTitle(r), title);
        QCOMPARE(clinicalhistory::recordSubtitle(r, patients), subtitle);
        // The table a whole history is named from says the same.
        QCOMPARE(clinicalhistory::recordSubtitle(r, clinicalhistory::patientNames(patients)), subtitle);
    }

    // ---- the record page

    void detailSections_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("sections");
        // The order is fixed by the page: vitals come between P and the prescription. The IMC is
        // the stored value, whereas the form works it out anew from weight and height.
        QTest::newRow("every section in order")
            << QByteArray(R"({"antecedentes": "asma", "subjetivo": "tos", "objetivo": "faringe roja",
                             "analisis": "faringitis", "plan": "reposo", "prescripcion": "amoxicilina",
                             "indicaciones": "líquidos", "cie10": "J02.9", "cie10Descripcion": "Faringitis aguda",
                             "vitals": {"pesoKg": "70,5", "tallaCm": "170", "imc": 24.4}})")
            << QStringList({"Antecedentes|asma", "S — Subjetivo|tos", "O — Objetivo|faringe roja",
                            "A — Análisis|faringitis", "P — Plan|reposo",
                            "Signos vitales|Peso: 70,5 kg · Talla: 170 cm · IMC: 24.4", "Prescripción|amoxicilina",
                            "Indicaciones|líquidos", "CIE-10|J02.9 — Faringitis aguda"});
        QTest::newRow("legacy keys")
            << QByteArray(R"({"sintomas": "tos", "diagnostico": "gripe", "tratamiento": "reposo",
                             "prescripcion": "paracetamol"})")
            << QStringList({"S — Subjetivo|tos", "A — Análisis|gripe", "P — Plan|reposo", "Prescripción|paracetamol"});
        // As in the form, an empty or blank newer key still hides the older one. The text is then
        // blank, so no section appears at all instead of an empty heading.
        QTest::newRow("empty newer key hides the section")
            << QByteArray(R"({"subjetivo": "", "sintomas": "tos", "analisis": "  ", "diagnostico": "gripe"})")
            << QStringList();
        // Here the page differs from the form, which fills Rp. from `tratamiento`. The page shows
        // the old treatment once, under P.
        QTest::newRow("prescripcion has no fall-back") << QByteArray(R"({"tratamiento": "reposo"})")
                                                       << QStringList({"P — Plan|reposo"});
        QTest::newRow("code without description") << QByteArray(R"({"cie10": "J06.9", "cie10Descripcion": ""})")
                                                   << QStringList({"CIE-10|J06.9"});
        QTest::newRow("description without code") << QByteArray(R"({"cie10Descripcion": "Resfriado"})")
                                                  << QStringList();
        QTest::newRow("empty vitals") << QByteArray(R"({"vitals": {}})") << QStringList();
        QTest::newRow("vitals not an object") << QByteArray(R"({"vitals": "alto"})") << QStringList();
        QTest::newRow("vitals with none of the keys") << QByteArray(R"({"vitals": {"otro": 1}})") << QStringList();
        // The keys are shuffled on purpose: the line follows its own order, not the record's. Each
        // part has its own unit, and a number such as 70.5 is shown with its point while texts
        // keep the typed comma.
        QTest::newRow("every vital")
            << QByteArray(R"({"vitals": {"spo2": "98", "fr": "18", "pesoKg": 70.5, "tallaCm": "170", "imc": 24.4,
                             "presionArterial": "120/80", "fc": "72", "temperatura": "37,5"}})")
            << QStringList({"Signos vitales|Peso: 70.5 kg · Talla: 170 cm · IMC: 24.4 · PA: 120/80 · FC: 72 lpm · "
                            "FR: 18 rpm · Temp: 37,5 °C · SpO₂: 98%"});
        QTest::newRow("numbers in text form") << QByteArray(R"({"objetivo": 36.5, "indicaciones": true})")
                                              << QStringList({"O — Objetivo|36.5", "Indicaciones|true"});
        // The raw string needs the delimiter x because the JSON contains `(primaria)"`, whose
        // bracket and quote would end a plain raw string. The stray "x" entry is skipped, and a
        // code without description stands alone, without the dash.
        QTest::newRow("secondary diagnoses after the code, one a line")
            << QByteArray(R"x({"cie10": "I10", "cie10Descripcion": "Hipertensión esencial (primaria)",
                             "cie10Secundarios": [{"codigo": "E11.9", "descripcion": "Diabetes mellitus tipo 2"},
                                                  {"codigo": "E66.9", "descripcion": ""}, "x"]})x")
            << QStringList({"CIE-10|I10 — Hipertensión esencial (primaria)",
                            "Diagnósticos secundarios|E11.9 — Diabetes mellitus tipo 2\nE66.9"});
        QTest::newRow("an empty list shows nothing") << QByteArray(R"({"cie10Secundarios": []})") << QStringList();
    }
    void detailSections() {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, sections);
        QCOMPARE(sectionTexts(clinicaldetail::sections(J(record))), sections);
    }

    // A vital that is missing, null or blank is left out of the record page's line alike.
    void vitalsLineLeavesOutMissingAndNull_data() {
        QTest::addColumn<QByteArray>("vitals");
        QTest::addColumn<QString>("line");
        QTest::newRow("missing") << QByteArray(R"({"fc": 72})") << "FC: 72 lpm";
        QTest::newRow("null") << QByteArray(R"({"pesoKg": null, "fc": 72})") << "FC: 72 lpm";
        QTest::newRow("empty text") << QByteArray(R"({"pesoKg": "", "fc": 72})") << "FC: 72 lpm";
        QTest::newRow("blank text") << QByteArray(R"({"pesoKg": "  ", "fc": 72})") << "FC: 72 lpm";
        QTest::newRow("every key null") << QByteArray(R"({"pesoKg": null, "tallaCm": null, "imc": null,
            "presionArterial": null, "fc": null, "fr": null, "temperatura": null, "spo2": null})") << "";
        // The test for leaving a vital out is missing, null or blank, not falsy, so a numeric zero
        // is still shown.
        QTest::newRow("zero is a value") << QByteArray(R"({"imc": 0, "spo2": null})") << "IMC: 0";
    }
    void vitalsLineLeavesOutMissingAndNull() {
        QFETCH(QByteArray, vitals);
        QFETCH(QString, line);
        QCOMPARE(clinicaldetail::vitalsText(J(vitals)), line);
        Json record = Json::object();
        record["vitals"] = J(vitals);
        const QStringList shown = sectionTexts(clinicaldetail::sections(record));
        // Checks the same vitals through the whole page: a line with no parts must remove the
        // section, heading included.
        QCOMPARE(shown, line.isEmpty() ? QStringList() : QStringList{"Signos vitales|" + line});
    }

    void detailDate_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("text");
        QTest::newRow("local") << QByteArray(R"({"fecha": "2024-06-03T10:15:00"})")
                               << "lunes 3 de junio de 2024, 10:15";
        // The time is shown as written, without conversion from UTC, and the hour keeps its
        // leading zero. The month name is the variant `setiembre`.
        QTest::newRow("UTC as written")
            << QByteArray(R"({"fecha": "2024-09-03T08:05:00Z"})") << "martes 3 de setiembre de 2024, 08:05";
        // Converted to UTC this would be 1 January 2025, 04:30, with another day, month and year
        // on the page. The written local time is what counts.
        QTest::newRow("offset as written") << QByteArray(R"({"fecha": "2024-12-31T23:30:00-05:00"})")
                                           << "martes 31 de diciembre de 2024, 23:30";
        QTest::newRow("missing") << QByteArray("{}") << "—";
        QTest::newRow("null") << QByteArray(R"({"fecha": null})") << "—";
        // A date that cannot be read is shown as stored, so the information is not lost behind a
        // dash.
        QTest::newRow("unreadable") << QByteArray(R"({"fecha": "ayer"})") << "ayer";
    }
    void detailDate() {
        QFETCH(QByteArray, record);
        QFETCH(QString, text);
        QCOMPARE(clinicaldetail::dateText(J(record)), text);
    }

    void prescriptionPatient_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("pageName"); // kNone: none
        QTest::addColumn<QString>("patient");
        // The text "5" finds the numeric id 5, and the listed patient is returned whole, with its
        // id still a number and the document type included.
        QTest::newRow("listed, id in text form") << QByteArray(R"({"pacienteId": "5"})") << "X"
                                                 << R"({"id":5,"nombre":"Rosa","documentType":"CE"})";
        // Without a listed patient the result holds a name and nothing else, so a prescription
        // made from it must cope with a missing id and document.
        QTest::newRow("no longer listed: the page's name") << QByteArray(R"({"pacienteId": "9"})") << "Luis"
                                                           << R"({"nombre":"Luis"})";
        QTest::newRow("no name either") << QByteArray(R"({"pacienteId": "9"})") << kNone << R"({"nombre":"Paciente"})";
        // An empty page name counts as no name. The record without `pacienteId` must also not be
        // matched to the listed patient who has no id, or "Sin id" would appear on the
        // prescription.
        QTest::newRow("no patient id") << QByteArray("{}") << "" << R"({"nombre":"Paciente"})";
    }
    void prescriptionPatient() {
        QFETCH(QByteArray, record);
        QFETCH(QString, pageName);
        QFETCH(QString, patient);
        const JsonList patients{J(R"({"nombre": "Sin id"})"), J(R"({"id": 5, "nombre": "Rosa", "documentType": "CE"})")};
        const std::optional<QString> name = pageName == kNone ? std::nullopt : std::optional<QString>(pageName);
        QCOMPARE(dump(clinicaldetail::prescriptionPatient(J(record), patients, name)), patient);
    }
};

// Supplies main() with a core application only, so the tests run without a display. The moc
// include after it is required because the Q_OBJECT class is declared in a source file and not in
// a header.
QTEST_GUILESS_MAIN(TestClinicalRecords)
#include "tst_clinicalrecords.moc"
