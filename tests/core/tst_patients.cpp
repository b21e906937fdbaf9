/*
 * Checks the rules and texts for patients without any window: document types, number and phone
 * checks, typing filters, the form, the search, list rows and the patient page with its portal
 * links. Most tests are data-driven, so a `_data` method fills a table and the method of the same
 * name runs once per row, fetching columns by their names. JSON records go in as text and the
 * resulting Spanish texts are compared exactly, including separators and trailing blanks. Much of
 * the table space goes to absent, null, empty and wrongly typed values, since these often give
 * different results.
 */
#include "TestKit.h"
#include "domain/Patients.h"
#include "net/Errors.h"

#include <QTest>

#include <climits>

namespace {

using Message = std::optional<QString>;

// The validators return no value when the input is accepted. Turning that into a marker text lets
// the tables keep verdicts in a plain string column, and a failed comparison then prints something
// readable.
QString orValid(const Message& m) {
    return m ? *m : QStringLiteral("<valid>");
}

} // namespace

class TestPatients : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- document types

    void typesTable() {
        const auto& types = patientDocumentTypes();
        QCOMPARE(types.size(), 5);
        QStringList codes;
        for (const auto& t : types)
            codes << t.code;
        // The order is part of the rule: the form's type index and its option list count positions
        // in this table, so CE is 1 and PAS is 2.
        QCOMPARE(codes, QStringList({"DNI", "CE", "PAS", "PTP", "OTRO"}));
        QCOMPARE(types[0].label, QString("DNI \u2014 Documento Nacional de Identidad"));
        QCOMPARE(types[1].label, QString("CE \u2014 Carné de Extranjería"));
        QCOMPARE(types[3].label, QString("PTP \u2014 Permiso Temporal de Permanencia"));
        QCOMPARE(types[4].hint, QString("Número de documento"));
        QVERIFY(types[0].numericOnly && !types[2].numericOnly);
        QCOMPARE(patientDocumentTypeByCode("PAS").minLength, 6);
        // Codes are matched with their case. "pas" is not found and falls back to the DNI entry
        // instead of giving an error.
        QCOMPARE(patientDocumentTypeByCode("pas").code, QString("DNI"));
    }

    void shortLabel_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("label");
        QTest::newRow("DNI") << "DNI"
                             << "DNI";
        QTest::newRow("CE") << "CE"
                            << "CE";
        // PAS is the one listed code whose short label differs from the code itself.
        QTest::newRow("PAS") << "PAS"
                             << "Pasaporte";
        QTest::newRow("PTP") << "PTP"
                             << "PTP";
        QTest::newRow("OTRO") << "OTRO"
                              << "OTRO";
        QTest::newRow("lower-case pas") << "pas"
                                        << "DNI";
        QTest::newRow("absent") << ""
                                << "DNI";
        // An unlisted code is not shown as stored; it takes the DNI label, just like an absent
        // one.
        QTest::newRow("unlisted") << "RUC"
                                  << "DNI";
    }
    void shortLabel() {
        QFETCH(QString, code);
        QFETCH(QString, label);
        QCOMPARE(patientDocumentShortLabel(code), label);
    }

    // The rows fix the order of the checks: blanks around the value are dropped, then an empty
    // value is reported, then wrong characters, then the length. The bounds themselves are
    // accepted, so 8 digits pass for DNI and 20 characters pass for OTRO.
    void documentNumber_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("DNI 7 digits") << "DNI"
                                      << "1234567"
                                      << "Mínimo 8 caracteres";
        QTest::newRow("DNI 8 digits") << "DNI"
                                      << "12345678"
                                      << "<valid>";
        QTest::newRow("DNI surrounded by blanks") << "DNI"
                                                  << " 12345678 "
                                                  << "<valid>";
        // Five characters are too few as well, but the letter is reported first.
        QTest::newRow("DNI letter before length") << "DNI"
                                                  << "1234a"
                                                  << "Solo números";
        QTest::newRow("DNI 9 digits") << "DNI"
                                      << "123456789"
                                      << "Máximo 8 caracteres";
        // After trimming nothing is left, so the message is the one for an empty number rather
        // than the one for a short number.
        QTest::newRow("blanks only") << "CE"
                                     << "   "
                                     << "Ingrese el número de documento";
        QTest::newRow("empty") << "DNI"
                               << ""
                               << "Ingrese el número de documento";
        QTest::newRow("OTRO 3") << "OTRO"
                                << "abc"
                                << "Mínimo 4 caracteres";
        QTest::newRow("OTRO 20") << "OTRO"
                                 << "ABCDEFGHIJ0123456789"
                                 << "<valid>";
        QTest::newRow("OTRO 21") << "OTRO"
                                 << "ABCDEFGHIJ0123456789X"
                                 << "Máximo 20 caracteres";
        QTest::newRow("CE letters") << "CE"
                                    << "X12345678"
                                    << "<valid>";
        QTest::newRow("PAS 5") << "PAS"
                               << "AB123"
                               << "Mínimo 6 caracteres";
        QTest::newRow("PAS 13") << "PAS"
                                << "ABCDEFGHIJKLM"
                                << "Máximo 12 caracteres";
        // Eight characters would satisfy the DNI length, so the message can come only from the
        // digits rule. This shows that the fallback applies the whole DNI rule, not just its
        // length.
        QTest::newRow("unlisted code uses DNI") << "RUC"
                                                << "ABCDEFGH"
                                                << "Solo números";
        QTest::newRow("absent code uses DNI") << ""
                                              << "1234567"
                                              << "Mínimo 8 caracteres";
    }
    void documentNumber() {
        QFETCH(QString, code);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QCOMPARE(orValid(validatePatientDocumentNumber(value, code)), message);
    }

    // The two filters work in opposite orders. A document number is cut to its type's maximum and
    // then stripped of characters not allowed, while a phone is stripped to digits and then cut to
    // nine.
    void inputFilters_data() {
        QTest::addColumn<QString>("field"); // a document code, or "phone"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("DNI digits only") << "DNI"
                                         << "12a34-5"
                                         << "12345";
        QTest::newRow("DNI cut to 8") << "DNI"
                                      << "123456789"
                                      << "12345678";
        // The nine characters are cut to "1234-567", and removing the hyphen leaves seven digits.
        // Filtering first would have kept all eight.
        QTest::newRow("DNI cut before filtering") << "DNI"
                                                  << "1234-5678"
                                                  << "1234567";
        QTest::newRow("OTRO 21st cannot be typed") << "OTRO"
                                                   << "ABCDEFGHIJ0123456789X"
                                                   << "ABCDEFGHIJ0123456789";
        // The 13 characters lose the final "Z" in the cut to 12, then the hyphen, the blank and
        // the point are removed.
        QTest::newRow("PAS pasted 13 cut then filtered") << "PAS"
                                                         << "AB-12 34.567Z"
                                                         << "AB1234567";
        // Letters are kept only if they are plain ASCII, so "Ñ" and "á" are dropped and not turned
        // into "N" and "a".
        QTest::newRow("CE no ñ, accents, blanks") << "CE"
                                                  << "Ñá b-c9"
                                                  << "bc9";
        // The digits are 51987654321, and the first nine remain. The country code is not
        // recognised, so it uses up two of the nine places.
        QTest::newRow("phone digits then cut") << "phone"
                                               << "+51 987-654-321"
                                               << "519876543";
        // Cutting first would have lost the last two digits, because the two blanks take up
        // places.
        QTest::newRow("phone nine kept") << "phone"
                                         << "987 654 321"
                                         << "987654321";
        QTest::newRow("phone letters") << "phone"
                                       << "abc"
                                       << "";
    }
    void inputFilters() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        // "phone" is not a document code; it only picks the other filter, which takes no type.
        QCOMPARE(field == "phone" ? filterPatientPhone(typed) : filterPatientDocumentNumber(typed, field),
                 kept);
    }

    void phoneRule_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The phone is optional, so an empty value is valid. Text with no digits in it, as in the
        // next row, counts as empty too.
        QTest::newRow("empty") << ""
                               << "<valid>";
        QTest::newRow("separators only") << " - "
                                         << "<valid>";
        QTest::newRow("eight digits") << "98765432"
                                      << "Celular peruano: 9 dígitos";
        QTest::newRow("ten digits") << "9876543210"
                                    << "Celular peruano: 9 dígitos";
        // Nine digits pass the length check, which leaves the first digit as the only reason to
        // refuse.
        QTest::newRow("starts with 8") << "887654321"
                                       << "Debe empezar con 9";
        QTest::newRow("valid") << "987654321"
                               << "<valid>";
        // Separators are ignored when the digits are counted, so a number pasted with them needs
        // no cleaning before the check.
        QTest::newRow("valid with separators") << "987-654 321"
                                               << "<valid>";
    }
    void phoneRule() {
        QFETCH(QString, value);
        QFETCH(QString, message);
        QCOMPARE(orValid(validatePatientPhone(value)), message);
    }

    // ---- the patient form

    void formNewPatient() {
        // A form built without a record is a new patient and starts with DNI chosen, so the number
        // label, the hint and the digits-only setting are already those of DNI.
        PatientFormFields form;
        QVERIFY(form.isNew());
        QCOMPARE(form.title(), QString("Nuevo paciente"));
        QCOMPARE(form.submitLabel(), QString("Guardar"));
        QCOMPARE(form.documentType, QString("DNI"));
        QCOMPARE(form.numberLabel(), QString("Número de DNI"));
        QCOMPARE(form.numberHint(), QString("8 dígitos"));
        QVERIFY(form.numberNumericOnly());
        // All fields are checked in one pass, so the name and the number both have messages at the
        // same time. The empty phone has none.
        const auto errors = form.validate();
        QVERIFY(!errors.ok());
        QCOMPARE(errors.name, Message("Requerido"));
        QCOMPARE(errors.documentNumber, Message("Ingrese el número de documento"));
        QCOMPARE(errors.phone, Message());

        // The name is assigned directly and keeps its blanks until the payload trims them. The
        // number and the phone go through edit methods, which apply the typing filters at once, so
        // the "x" and the blanks are gone before validation.
        form.name = "  José Núñez ";
        form.editDocumentNumber("45123678x");
        form.editPhone("987 654 321");
        QCOMPARE(form.documentNumber, QString("45123678"));
        QVERIFY(form.validate().ok());
        // The payload is compared as dumped text, so the order of the keys is checked along with
        // the values. No id is sent for a new patient.
        QCOMPARE(QString::fromStdString(form.payload().dump()),
                 QString(R"({"nombre":"José Núñez","documentType":"DNI","documentNumber":"45123678",)"
                         R"("telefono":"987654321"})"));
    }

    // Changing the type never rewrites the number. The letter that DNI refuses stays in place and
    // is reported, so switching on to PAS, where 9 characters lie between 6 and 12, makes the same
    // number valid again.
    void formSwitchTypeKeepsNumber() {
        PatientFormFields form(
            J(R"({"id":4,"nombre":"Li Wei","documentType":"CE","documentNumber":"X12345678"})"));
        QVERIFY(!form.isNew());
        QCOMPARE(form.title(), QString("Editar paciente"));
        QCOMPARE(form.submitLabel(), QString("Actualizar"));
        QCOMPARE(form.typeIndex(), 1);
        QCOMPARE(form.numberLabel(), QString("Número de CE"));
        QVERIFY(form.validate().ok());
        form.setDocumentType("DNI");
        QCOMPARE(form.documentNumber, QString("X12345678"));
        QCOMPARE(form.validate().documentNumber, Message("Solo números"));
        form.setDocumentType("PAS");
        QCOMPARE(form.numberLabel(), QString("Número de Pasaporte"));
        QVERIFY(form.validate().ok());
    }

    void formRecordEdgeCases() {
        // No documentType: DNI. An unlisted one is kept and sent back, checked by the DNI rules.
        QCOMPARE(PatientFormFields(J(R"({"nombre":"Ana"})")).documentType, QString("DNI"));
        // The unlisted code has no position in the options, hence the index -1. The number is all
        // digits but has 11 of them, so the DNI rule reports the length. The payload still carries
        // RUC, so saving doesn't replace the stored type with DNI.
        PatientFormFields odd(J(R"({"nombre":"Ana","documentType":"RUC","documentNumber":"20123456789"})"));
        QCOMPARE(odd.typeIndex(), -1);
        QCOMPARE(odd.numberLabel(), QString("Número de DNI"));
        QCOMPARE(odd.validate().documentNumber, Message("Máximo 8 caracteres"));
        QCOMPARE(json::text(odd.payload(), "documentType"), QString("RUC"));
        // Values other than strings are read through their text form.
        PatientFormFields numeric(J(R"({"nombre":"Ana","documentNumber":45123678,"telefono":null})"));
        // A number stored as a JSON number becomes its digits, while null becomes an empty text
        // and not the word "null".
        QCOMPARE(numeric.documentNumber, QString("45123678"));
        QCOMPARE(numeric.phone, QString());
        QCOMPARE(PatientFormFields::typeOptions().size(), 5);
        // The options carry the short label, not the long one with the full name of the document.
        QCOMPARE(PatientFormFields::typeOptions()[2].toMap().value("label").toString(), QString("Pasaporte"));
    }

    // ---- the list: search, rows, deletion

    void search_data() {
        // A search is split into words, and each must begin a word of the name, the short type
        // label or the document number. Case and accents are ignored on both sides.
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty lists all") << "" << QStringList{"1", "2", "3", "4", "5", "6", "7"};
        QTest::newRow("blanks list all") << "  " << QStringList{"1", "2", "3", "4", "5", "6", "7"};
        // Record 5 holds the unlisted type XYZ and record 2 has no type, yet both are found
        // because their short label is DNI.
        QTest::newRow("dni by short label") << "dni" << QStringList{"1", "2", "5", "6", "7"};
        QTest::newRow("pasa finds passports") << "pasa" << QStringList{"3"};
        QTest::newRow("ANA begins Ana, not inside Mariana") << "ANA" << QStringList{"1"};
        QTest::newRow("mari begins Mariana and María") << "mari" << QStringList{"2", "7"};
        QTest::newRow("jose finds José") << "jose" << QStringList{"4"};
        QTest::newRow("josé finds José") << "JOSÉ" << QStringList{"4"};
        // "Mariana" begins with "maria" too, so a full name typed without its accent still brings
        // a longer one along.
        QTest::newRow("Maria finds María (and begins Mariana)") << "Maria" << QStringList{"2", "7"};
        QTest::newRow("words in any order") << "lopez maria" << QStringList{"7"};
        QTest::newRow("words begun") << "ló ma" << QStringList{"7"};
        QTest::newRow("ñ typed as n") << "nunez" << QStringList{"7"};
        // Records match one of the two words, but none matches both.
        QTest::newRow("every word must match") << "maria torres" << QStringList{};
        QTest::newRow("trailing blank") << "ana " << QStringList{"1"};
        // Record 6 stores its number as a JSON number, so this also shows that the search reads it
        // through its text form.
        QTest::newRow("number begun") << "4512" << QStringList{"1", "6"};
        // 45120001 contains "1200", but numbers match only from their beginning.
        QTest::newRow("number inside not matched") << "1200" << QStringList{};
        QTest::newRow("number and name") << "torres 45120001" << QStringList{"1"};
        // Record 1 has a phone beginning with these digits, so an empty result shows that phones
        // are left out of the search.
        QTest::newRow("phone not searched") << "987" << QStringList{};
        QTest::newRow("nobody") << "zz" << QStringList{};
    }
    void search() {
        QFETCH(QString, search);
        QFETCH(QStringList, ids);
        const JsonList patients{
            J(R"({"id":1,"nombre":"Ana Torres","documentType":"DNI","documentNumber":"45120001","telefono":"987000001"})"),
            J(R"({"id":2,"nombre":"Mariana","documentNumber":"40000002"})"),
            J(R"({"id":3,"nombre":"John Smith","documentType":"PAS","documentNumber":"X998877"})"),
            J(R"({"id":4,"nombre":"José Quispe","documentType":"CE","documentNumber":"001122334"})"),
            J(R"({"id":5,"documentType":"XYZ"})"),
            J(R"({"id":6,"nombre":"Luz","documentType":"DNI","documentNumber":45129999})"),
            J(R"({"id":7,"nombre":"María López Núñez","documentType":"DNI","documentNumber":"70000007"})"),
        };
        QStringList found;
        for (int i : filterPatients(patients, search))
            found << json::text(patients[std::size_t(i)], "id");
        QCOMPARE(found, ids);
    }

    // The subtitle always has the type label and a colon, even with no number after them. The
    // separator and the phone are added only when the phone is not empty, so a row never ends in a
    // dangling "·".
    void rows_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("full")
            << QByteArray(
                   R"({"nombre":"Ana","documentType":"DNI","documentNumber":"45120001","telefono":"987654321"})")
            << "Ana"
            << "DNI: 45120001 · 987654321";
        QTest::newRow("no phone ends with the number")
            << QByteArray(R"({"nombre":"Ana","documentType":"PAS","documentNumber":"X1"})") << "Ana"
            << "Pasaporte: X1";
        QTest::newRow("empty phone") << QByteArray(R"({"nombre":"Ana","documentNumber":"1","telefono":""})")
                                     << "Ana"
                                     << "DNI: 1";
        QTest::newRow("no number") << QByteArray(R"({"nombre":"Ana","documentType":"CE"})") << "Ana"
                                   << "CE: ";
        // In the list a missing name becomes a dash; the patient page uses the word "Paciente" for
        // the same case.
        QTest::newRow("no name") << QByteArray(R"({})") << "—"
                                 << "DNI: ";
    }
    void rows() {
        QFETCH(QByteArray, record);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const PatientRow row = PatientRow::from(Json::parse(record));
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
    }

    // A patient an online booking created waits for the staff: only `porConfirmar` exactly true.
    void onlineBookingNote_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("note");
        QTest::newRow("to confirm") << QByteArray(R"({"nombre":"Ana","porConfirmar":true})")
                                    << "Reserva online · por confirmar";
        QTest::newRow("confirmed") << QByteArray(R"({"nombre":"Ana","porConfirmar":false})") << "";
        QTest::newRow("absent") << QByteArray(R"({"nombre":"Ana"})") << "";
        QTest::newRow("null") << QByteArray(R"({"porConfirmar":null})") << "";
        // The text "true" and the number 1 are not the JSON value true, so neither marks a patient
        // as waiting.
        QTest::newRow("text true") << QByteArray(R"({"porConfirmar":"true"})") << "";
        QTest::newRow("number one") << QByteArray(R"({"porConfirmar":1})") << "";
    }
    void onlineBookingNote() {
        QFETCH(QByteArray, record);
        QFETCH(QString, note);
        const PatientRow row = PatientRow::from(Json::parse(record));
        QCOMPARE(row.note, note);
        // The tone goes with the note: a row without a note has an empty tone, so a warning colour
        // can't appear without its text.
        QCOMPARE(row.noteTone, note.isEmpty() ? QString() : QStringLiteral("warning"));
    }

    void deleteDialog() {
        QCOMPARE(PatientDeleteDialog::title(), QString("Eliminar paciente"));
        QCOMPARE(PatientDeleteDialog::message(J(R"({"nombre":"Ana"})")),
                 QString("¿Eliminar a Ana? Esta acción no se puede deshacer."));
        // With no name the sentence is worded differently, rather than leaving a gap or a dash
        // where the name would be.
        QCOMPARE(PatientDeleteDialog::message(J("{}")),
                 QString("¿Eliminar este paciente? Esta acción no se puede deshacer."));
    }

    // ---- the patient page

    void detailRecords_data() {
        // The title falls back to "Consulta" when the diagnosis is absent or null. Unlike the
        // phone in a list row, the separator in the subtitle stays even if one or both sides are
        // empty.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("local time as written")
            << QByteArray(R"({"diagnostico":"J00 Resfriado","fecha":"2025-03-07T09:05:00","sintomas":"Tos"})")
            << "J00 Resfriado"
            << "7/3/2025 09:05 · Tos";
        // The hour stays 14:05 as written and is not moved to the computer's time zone, so the
        // result is the same wherever the test runs.
        QTest::newRow("Z time in UTC")
            << QByteArray(R"({"fecha":"2025-03-07T14:05:00Z","sintomas":"Fiebre"})") << "Consulta"
            << "7/3/2025 14:05 · Fiebre";
        // A date that can't be parsed is passed through unchanged, so what was stored remains
        // visible.
        QTest::newRow("unreadable shown as is")
            << QByteArray(R"({"fecha":"ayer","sintomas":"Dolor"})") << "Consulta"
            << "ayer · Dolor";
        QTest::newRow("no fecha") << QByteArray(R"({"sintomas":"Dolor"})") << "Consulta"
                                  << " · Dolor";
        QTest::newRow("nothing") << QByteArray(R"({"diagnostico":null})") << "Consulta"
                                 << " · ";
    }
    void detailRecords() {
        QFETCH(QByteArray, record);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const Json r = Json::parse(record);
        QCOMPARE(patientdetail::recordTitle(r), title);
        QCOMPARE(patientdetail::recordSubtitle(r), subtitle);
    }

    void detailIdentity_data() {
        QTest::addColumn<QByteArray>("patient");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("phone");
        QTest::newRow("no type is DNI")
            << QByteArray(R"({"nombre":"Ana","documentNumber":"45120001","telefono":"987654321"})") << "Ana"
            << "DNI: 45120001"
            << "Tel: 987654321";
        QTest::newRow("passport") << QByteArray(
                                         R"({"nombre":"John","documentType":"PAS","documentNumber":"X1"})")
                                  << "John"
                                  << "Pasaporte: X1"
                                  << "Tel: —";
        // An empty phone and a missing one are shown differently here: the empty text stays empty
        // after "Tel: ", while an absent or null value gives the dash.
        QTest::newRow("empty phone") << QByteArray(R"({"documentType":"CE","telefono":""})") << "Paciente"
                                     << "CE: "
                                     << "Tel: ";
        QTest::newRow("null phone") << QByteArray(R"({"telefono":null})") << "Paciente"
                                    << "DNI: "
                                    << "Tel: —";
    }
    void detailIdentity() {
        QFETCH(QByteArray, patient);
        QFETCH(QString, title);
        QFETCH(QString, card);
        QFETCH(QString, phone);
        const Json p = Json::parse(patient);
        QCOMPARE(patientdetail::title(p), title);
        QCOMPARE(patientdetail::identityTitle(p), card);
        QCOMPARE(patientdetail::identitySubtitle(p), phone);
    }

    void portalLink() {
        // The id goes as stored: a number stays a number.
        QCOMPARE(QString::fromStdString(
                     patientdetail::portalTokenRequest(J(R"({"id":42,"nombre":"Ana"})")).dump()),
                 QString(R"({"patientId":42})"));
        QCOMPARE(QString::fromStdString(patientdetail::portalTokenRequest(J(R"({"id":"p-7"})")).dump()),
                 QString(R"({"patientId":"p-7"})"));

        const QString link = "https://portal.sanvira.pe/patient/view?token=abc";
        // The reply is built from `link` rather than written out, so the same text serves as input
        // and as the expected result.
        Json reply = Json::object();
        reply["url"] = link.toStdString();
        QCOMPARE(patientdetail::portalLinkFromReply(reply), link);
        QCOMPARE(patientdetail::portalLinkCopiedMessage(link), "Enlace copiado (válido 90 días):\n" + link);
        QCOMPARE(patientdetail::portalLinkMessageMs, 5000);

        // A missing, empty or null url is an error and never an empty link, so nothing blank can
        // be copied and reported as a success. The last reply has content but lacks the key that
        // is read.
        for (const char* bad : {"{}", R"({"url":""})", R"({"url":null})", R"({"token":"abc"})"}) {
            try {
                patientdetail::portalLinkFromReply(J(bad));
                // Reached only when no exception was thrown; it prints the reply that was wrongly
                // accepted.
                QFAIL(bad);
            } catch (const std::exception& e) {
                // `errorText` puts "Exception: " before the message of a standard exception, so
                // the prefix is part of the expected text.
                QCOMPARE(errorText(e), QString("Exception: No se generó enlace"));
            }
        }
    }
    // The new link's reply: how many older links are active, read strictly.
    void olderActiveLinks_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("count");
        QTest::newRow("two") << QByteArray(R"({"url":"u","id":"n","anterioresActivos":2})") << 2;
        QTest::newRow("none") << QByteArray(R"({"anterioresActivos":0})") << 0;
        // Replies without this count give 0, the same as no older links, so they don't cause an
        // error.
        QTest::newRow("absent (older backend)") << QByteArray(R"({"url":"u"})") << 0;
        QTest::newRow("null") << QByteArray(R"({"anterioresActivos":null})") << 0;
        QTest::newRow("negative") << QByteArray(R"({"anterioresActivos":-3})") << 0;
        QTest::newRow("text") << QByteArray(R"({"anterioresActivos":"2"})") << 0;
        // A real number counts if it has no fraction, so 3.0 is read as 3 while 1.5 gives 0 and is
        // not rounded.
        QTest::newRow("whole real") << QByteArray(R"({"anterioresActivos":3.0})") << 3;
        QTest::newRow("fraction") << QByteArray(R"({"anterioresActivos":1.5})") << 0;
        // 99999999999 doesn't fit in an int. It is held at the largest int, because a plain
        // conversion could wrap round to a wrong or negative count.
        QTest::newRow("huge") << QByteArray(R"({"anterioresActivos":99999999999})") << INT_MAX;
    }
    void olderActiveLinks() {
        QFETCH(QByteArray, reply);
        QFETCH(int, count);
        QCOMPARE(patientdetail::otherActivePortalLinks(J(reply.constData())), count);
    }

    // The singular and plural forms differ in the noun, the adjective and the verb's ending
    // ("Revocarlo", "Revocarlos"), so each has its own full sentence here.
    void olderLinksQuestion() {
        QCOMPARE(patientdetail::revokeOlderLinksTitle(), QString("Enlaces anteriores"));
        QCOMPARE(patientdetail::revokeOlderLinksMessage(1),
                 QString("Este paciente tiene 1 enlace anterior activo. ¿Revocarlo? El enlace nuevo sigue activo."));
        QCOMPARE(patientdetail::revokeOlderLinksMessage(3),
                 QString("Este paciente tiene 3 enlaces anteriores activos. ¿Revocarlos? El enlace nuevo sigue activo."));
        QCOMPARE(patientdetail::revokeText(), QString("Revocar"));
        QCOMPARE(patientdetail::keepText(), QString("Mantener"));
        QCOMPARE(patientdetail::newPortalLinkId(J(R"({"id":"t-9"})")), QString("t-9"));
        // A reply without an id gives an empty text and does not throw, unlike a reply without a
        // url.
        QCOMPARE(patientdetail::newPortalLinkId(J(R"({"url":"u"})")), QString());
    }

    // The links sheet: dates as written (no conversion to local time), the creator when named,
    // "sin historial" only for `historial` exactly false.
    void portalLinkRows_data() {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("with history")
            << QByteArray(R"({"id":"a","creado":"2025-03-05T15:00:00Z","expira":"2025-06-03T15:00:00Z",
                             "historial":true,"creadoPorNombre":"Dra. Lucía Quispe"})")
            << "Creado el 5/3/2025 por Dra. Lucía Quispe"
            << "Vence el 3/6/2025 · con historial";
        // The time is 23:30 at five hours behind UTC, which is already 6 March in UTC. The
        // expected 5 March shows that the date is taken as written. The expiry has no time part
        // and is read the same way.
        QTest::newRow("reception's link")
            << QByteArray(R"({"id":"b","creado":"2025-03-05T23:30:00-05:00","expira":"2025-06-03",
                             "historial":false,"creadoPorNombre":"Rosa"})")
            << "Creado el 5/3/2025 por Rosa"
            << "Vence el 3/6/2025 · sin historial";
        // With no creator the words "por ..." are left out completely, and an absent `historial`
        // counts as having history.
        QTest::newRow("no creator, history unknown")
            << QByteArray(R"({"id":"c","creado":"2025-01-31T08:00:00","expira":"2025-05-01T08:00:00"})")
            << "Creado el 31/1/2025"
            << "Vence el 1/5/2025 · con historial";
        // The text "no" is not the value false, so the row still says "con historial". The empty
        // expiry leaves two blanks before the separator.
        QTest::newRow("unreadable dates as they are")
            << QByteArray(R"({"creado":"ayer","expira":"","historial":"no"})") << "Creado el ayer"
            << "Vence el  · con historial";
    }
    void portalLinkRows() {
        QFETCH(QByteArray, link);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const patientdetail::PortalLinkRow row = patientdetail::PortalLinkRow::from(J(link.constData()));
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
    }
};

// No GUI application is created, since the code under test here only builds values and texts.
QTEST_GUILESS_MAIN(TestPatients)
#include "tst_patients.moc"
