/*
 * Checks the receipts screen's logic without a window: list rows, the PDF's file name, the
 * decoding of the PDF from a server reply, and the form that issues a receipt. The PDF tests go
 * from the reply through invoices::pdfBytes, and the strict decoder underneath is also tested
 * alone. The form tests build an InvoiceEmitForm from an income record, set its public fields as a
 * person typing would, and then read its error texts or the JSON request. Test slots keep no state
 * between them, so a new case is usually just a new row in a `_data` function.
 */
#include "TestKit.h"
#include "domain/Base64.h"
#include "domain/Invoices.h"
#include "net/Errors.h"

#include <QRandomGenerator>
#include <QTest>

namespace {

// The text form a screen shows for whatever pdfBytes raised; empty when it raised nothing.
QString failureOf(const Json& reply) {
    try {
        invoices::pdfBytes(reply);
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

// Calls the decoder directly, so its own strictness shows without the white-space removal that
// pdfBytes applies.
QString decodeFailure(const QString& text) {
    try {
        base64::decode(text);
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

// Some bytes that look like a document, every byte value included.
QByteArray samplePdf() {
    QByteArray bytes("%PDF-1.4\n");
    // Runs through 0 to 255 twice and then 0 to 87. With the 9 bytes before and the 7 after, the
    // sample has 616 bytes, one more than a multiple of three, so its Base64 text of 824
    // characters ends in two pads.
    for (int i = 0; i < 600; ++i)
        bytes.append(char(i % 256));
    bytes.append("\n%%EOF\n");
    return bytes;
}

} // namespace

class TestInvoices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- the receipts list

    void cards_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line1");
        QTest::addColumn<QString>("line2");
        QTest::addColumn<QString>("badge");
        // The date is turned round to day/month/year and keeps the time as the record writes it,
        // 10:00, without showing the offset.
        QTest::newRow("accepted") << QByteArray(R"({"id":3,"numero":"B001-00000003","tipoLabel":"Boleta",
                                    "clienteNombre":"Ana Pérez","monto":150,"fechaEmision":"2025-03-05T10:00:00-05:00",
                                    "sunatAccepted":true})")
                                  << "B001-00000003 · Boleta"
                                  << "Ana Pérez · S/. 150,00"
                                  << "05/03/2025 10:00"
                                  << "success";
        // A date without a time is shown without one; no 00:00 is added.
        QTest::newRow("not accepted")
            << QByteArray(R"({"numero":"F001-1","tipoLabel":"Factura","clienteNombre":"ACME SAC",
                                        "monto":1234.5,"fechaEmision":"2025-03-05","sunatAccepted":false})")
            << "F001-1 · Factura"
            << "ACME SAC · S/. 1.234,50"
            << "05/03/2025"
            << "warning";
        // Acceptance must be stated: a missing flag gives the warning badge, just like false.
        QTest::newRow("sunatAccepted missing") << QByteArray(R"({"numero":"B001-2","tipoLabel":"Boleta",
                                                 "clienteNombre":"Luis","monto":10,"fechaEmision":"2025-03-05"})")
                                               << "B001-2 · Boleta"
                                               << "Luis · S/. 10,00"
                                               << "05/03/2025"
                                               << "warning";
        // Only the JSON value true counts as accepted, so the text "true" doesn't. The missing
        // date leaves the second line empty.
        QTest::newRow("accepted as text is not true")
            << QByteArray(R"({"numero":"B001-4","tipoLabel":"Boleta","clienteNombre":"Luis","monto":10,
                              "sunatAccepted":"true"})")
            << "B001-4 · Boleta"
            << "Luis · S/. 10,00"
            << ""
            << "warning";
        // A missing amount reads as zero and a missing date as an empty line, and neither affects
        // the badge.
        QTest::newRow("without fechaEmision nor monto")
            << QByteArray(R"({"numero":"B001-5","tipoLabel":"Boleta",
                                                          "clienteNombre":"Luis","sunatAccepted":true})")
            << "B001-5 · Boleta"
            << "Luis · S/. 0,00"
            << ""
            << "success";
    }
    void cards() {
        QFETCH(QByteArray, record);
        QFETCH(QString, title);
        QFETCH(QString, line1);
        QFETCH(QString, line2);
        QFETCH(QString, badge);
        const auto row = invoices::InvoiceRow::from(Json::parse(record));
        QCOMPARE(row.title, title);
        QCOMPARE(row.line1, line1);
        QCOMPARE(row.line2, line2);
        // The subtitle is the two lines joined, and the line break stays even when the second is
        // empty.
        QCOMPARE(row.subtitle, line1 + "\n" + line2);
        QCOMPARE(row.badge, badge);
        // The flag and the badge must agree: "success" exactly when accepted.
        QCOMPARE(row.accepted, badge == "success");
    }

    void emptyState() {
        // These texts are compared whole, so a change of wording has to be made here too.
        QCOMPARE(invoices::emptyTitle(), QString("Aún no hay comprobantes"));
        QCOMPARE(
            invoices::emptyText(),
            QString("Los boletas y facturas que emita aparecerán aquí. Primero configure la facturación en "
                    "Clínica y luego emita desde Caja."));
        QCOMPARE(invoices::printJobName(), QString("Document"));
    }

    // The share sheet's file name: the receipt's number, never a path or odd characters.
    void pdfFileName_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("boleta") << "B001-00000001" << "B001-00000001.pdf";
        // Outer blanks are trimmed before the replacement, otherwise they would turn into
        // underscores.
        QTest::newRow("blanks around") << " F001-12 " << "F001-12.pdf";
        // Dots are replaced as well as slashes, so "../x/" becomes "___x_" and the result can't
        // lead to another folder.
        QTest::newRow("a path") << "../x/B001" << "___x_B001.pdf";
        // One underscore stands for each character outside the permitted set: after N come º and a
        // blank, and after 1 a blank and é, which gives N__1__.
        QTest::newRow("accents and blanks") << "Nº 1 é" << "N__1__.pdf";
        // An empty number still needs a usable name, so a fixed one takes its place.
        QTest::newRow("none") << "" << "comprobante.pdf";
    }
    void pdfFileName() {
        QFETCH(QString, number);
        QFETCH(QString, fileName);
        QCOMPARE(invoices::pdfFileName(number), fileName);
    }

    // ---- the PDF bytes

    void pdfFromReply_data() {
        // Encoded by Qt and not by the project's own encoder, so the expected input doesn't depend
        // on the module being tested.
        const QString encoded = QString::fromLatin1(samplePdf().toBase64());
        QString wrapped; // as MIME writes it: 76 characters a line, CRLF
        // mid() returns a shorter piece at the end, so the last line simply holds what is left.
        for (qsizetype i = 0; i < encoded.size(); i += 76)
            wrapped += encoded.mid(i, 76) + "\r\n";
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("failure"); // empty: the sample's bytes
        auto reply = [](const Json& j) { return QByteArray::fromStdString(j.dump()); };
        QTest::newRow("pdf") << reply(Json{{"pdf", encoded.toStdString()}}) << "";
        QTest::newRow("data only") << reply(Json{{"data", encoded.toStdString()}}) << "";
        // A null pdf is treated as absent and data is used, unlike the empty text further down,
        // which ends the search.
        QTest::newRow("pdf null, data")
            << reply(Json{{"pdf", nullptr}, {"data", encoded.toStdString()}}) << "";
        // The data value isn't valid Base64, so this row would fail if it were decoded at all.
        QTest::newRow("pdf wins over data")
            << reply(Json{{"pdf", encoded.toStdString()}, {"data", "@@@@"}}) << "";
        QTest::newRow("lines of 76") << reply(Json{{"pdf", wrapped.toStdString()}}) << "";
        // White space is removed inside the text too, not just at its ends.
        QTest::newRow("blanks and tabs")
            << reply(Json{{"pdf", (" \t" + encoded.left(8) + " " + encoded.mid(8) + "\n").toStdString()}})
            << "";
        QTest::newRow("neither key") << reply(Json{{"ok", true}}) << "Exception: PDF no disponible";
        // An empty pdf counts as given, so the usable data beside it is left alone and the PDF is
        // reported as unavailable.
        QTest::newRow("empty pdf does not fall back to data")
            << reply(Json{{"pdf", ""}, {"data", encoded.toStdString()}}) << "Exception: PDF no disponible";
        // The emptiness check has to follow the removal of white space; done earlier, this text
        // would pass as a document.
        QTest::newRow("white space only") << reply(Json{{"pdf", " \n"}}) << "Exception: PDF no disponible";
        // Positions in these messages start at 1: eight valid characters come before the percent
        // sign, which is therefore character 9.
        QTest::newRow("malformed") << reply(Json{{"pdf", "JVBERi0x%jQ="}})
                                   << "FormatException: Invalid character '%' (at character 9)";
        QTest::newRow("URL-safe alphabet is not standard")
            << reply(Json{{"pdf", "JVBE_i0x"}}) << "FormatException: Invalid character '_' (at character 5)";
        // Dropping one of the two final pads leaves 823 characters, which isn't a multiple of
        // four. The number is worked out from the sample so that the row stays right if
        // samplePdf() changes.
        QTest::newRow("cut short")
            << reply(Json{{"pdf", encoded.left(encoded.size() - 1).toStdString()}})
            << QString("FormatException: Invalid length, must be a multiple of four (is %1)")
                   .arg(encoded.size() - 1);
    }
    void pdfFromReply() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, failure);
        const Json j = Json::parse(reply);
        // Failure texts are compared first, with empty meaning success on both sides. The bytes
        // are then fetched by a second call, made only when no exception is expected.
        QCOMPARE(failureOf(j), failure);
        if (failure.isEmpty())
            QCOMPARE(invoices::pdfBytes(j), samplePdf());
    }

    void decoder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("failure");
        QTest::newRow("empty") << "" << QByteArray() << "";
        // Four characters of six bits make three bytes; a pad stands for each byte missing from
        // the last group, as the next two rows show.
        QTest::newRow("no padding needed") << "TWFu" << QByteArray("Man") << "";
        QTest::newRow("one pad") << "TWE=" << QByteArray("Ma") << "";
        QTest::newRow("two pads") << "TQ==" << QByteArray("M") << "";
        // These are the two characters in which the standard alphabet differs from the URL-safe
        // one. Their values 62 and 63, repeated, give the bits of fb ff bf.
        QTest::newRow("plus and slash") << "+/+/" << QByteArray::fromHex("fbffbf") << "";
        // Padding is compulsory: the two characters would suffice for one byte, but the length is
        // refused.
        QTest::newRow("padding missing")
            << "TQ" << QByteArray() << "FormatException: Invalid length, must be a multiple of four (is 2)";
        // At most two pads are allowed, so the third one, character 4, is the one reported.
        QTest::newRow("three pads") << "T===" << QByteArray()
                                    << "FormatException: Too much padding (at character 4)";
        // The position is that of the first character after the padding, not that of the pad
        // itself.
        QTest::newRow("data after padding")
            << "TQ==TWFu" << QByteArray() << "FormatException: Data after padding (at character 5)";
        QTest::newRow("padding inside")
            << "T=Fu" << QByteArray() << "FormatException: Data after padding (at character 3)";
        // The text has five characters, yet the error names the blank: an invalid character is
        // reported ahead of a bad length. Blanks and non-ASCII characters appear by code point,
        // since in quotes they could be hard to recognise.
        QTest::newRow("blank is not skipped by the decoder")
            << "TW Fu" << QByteArray() << "FormatException: Invalid character U+0020 (at character 3)";
        QTest::newRow("non-ASCII") << "TWFú" << QByteArray()
                                   << "FormatException: Invalid character U+00FA (at character 4)";
    }
    void decoder() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, failure);
        QCOMPARE(decodeFailure(text), failure);
        if (failure.isEmpty())
            QCOMPARE(base64::decode(text), bytes);
    }

    void decoderRoundTrip() {
        // Every length modulo three, random content: what encode writes, decode reads back.
        auto* random = QRandomGenerator::global();
        // Forty lengths from 0 to 39 cover the empty input and each of the three padding cases
        // many times.
        for (int size = 0; size < 40; ++size) {
            QByteArray bytes(size, Qt::Uninitialized);
            for (auto& b : bytes)
                b = char(random->bounded(256));
            const QString text = base64::encode(bytes);
            // Comparing with Qt's encoder matters because an encoder and a decoder with the same
            // mistake would still pass the round trip.
            QCOMPARE(text, QString::fromLatin1(bytes.toBase64()));
            QCOMPARE(base64::decode(text), bytes);
        }
    }

    // ---- the emission dialog

    void kinds() {
        // The order and the codes are both fixed. The codes are text because of their leading
        // zero.
        const auto& kinds = receiptKinds();
        QCOMPARE(kinds.size(), 2);
        QCOMPARE(kinds[0].label, QString("Boleta"));
        QCOMPARE(kinds[0].code, QString("03"));
        QCOMPARE(kinds[1].label, QString("Factura"));
        QCOMPARE(kinds[1].code, QString("01"));
    }

    void opening_data() {
        QTest::addColumn<QByteArray>("income");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("description");
        // A whole number is put in the field without decimals.
        QTest::newRow("whole amount")
            << QByteArray(R"({"id":1,"monto":150,"descripcion":"Control"})") << "150"
            << "Control";
        // The field starts with a decimal point although the list shows a comma. The form reads
        // both, so the initial value can be sent back unedited.
        QTest::newRow("decimals") << QByteArray(R"({"id":1,"monto":12.5})") << "12.5"
                                  << "Consulta médica";
        // A missing amount leaves the field empty instead of showing 0, so the person has to enter
        // one.
        QTest::newRow("nothing") << QByteArray(R"({"id":1})") << ""
                                 << "Consulta médica";
        // A description made only of blanks is replaced by the default, like a missing one.
        QTest::newRow("blank description") << QByteArray(R"({"id":1,"monto":1,"descripcion":"  "})") << "1"
                                           << "Consulta médica";
    }
    void opening() {
        QFETCH(QByteArray, income);
        QFETCH(QString, amount);
        QFETCH(QString, description);
        const InvoiceEmitForm form(Json::parse(income));
        QCOMPARE(form.amount, amount);
        QCOMPARE(form.description, description);
        QCOMPARE(form.documentNumber, QString());
        QCOMPARE(form.businessName, QString());
        // A new form starts as a boleta, and the labels and the missing RUC look-up follow from
        // that choice.
        QCOMPARE(form.documentType(), QString("03"));
        QCOMPARE(form.documentLabel(), QString("DNI cliente"));
        QCOMPARE(form.nameLabel(), QString("Nombre cliente"));
        QVERIFY(!form.offersRucLookup());
    }

    // In the rejected rows the last column is just a filler: checks() compares the value only when
    // a request exists.
    void checks_data() {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("documentNumber");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("error"); // empty: issued
        QTest::addColumn<double>("amountValue");
        QTest::newRow("whole") << "150"
                               << "12345678"
                               << "Ana"
                               << "" << 150.0;
        QTest::newRow("comma is a decimal separator here") << "12,5"
                                                           << "12345678"
                                                           << "Ana"
                                                           << "" << 12.5;
        QTest::newRow("blanks around") << " 80.10 "
                                       << "12345678"
                                       << "Ana"
                                       << "" << 80.1;
        QTest::newRow("zero") << "0"
                              << "12345678"
                              << "Ana"
                              << "Monto inválido" << 0.0;
        // Parsing succeeds here, so the refusal is about the value: an amount must be greater than
        // zero.
        QTest::newRow("zero with comma") << "0,00"
                                         << "12345678"
                                         << "Ana"
                                         << "Monto inválido" << 0.0;
        QTest::newRow("negative") << "-5"
                                  << "12345678"
                                  << "Ana"
                                  << "Monto inválido" << 0.0;
        QTest::newRow("grouping") << "1.234,50"
                                  << "12345678"
                                  << "Ana"
                                  << "Escriba el monto sin separador de miles, p. ej. 1234,50" << 0.0;
        // A point followed by three digits could mean one thousand two hundred or so, or a little
        // over one. The form asks again instead of choosing, while 1234.5 in the next row has only
        // one reading.
        QTest::newRow("a point grouping is not read as 1.234") << "1.234"
                                                               << "12345678"
                                                               << "Ana"
                                                               << "Escriba el monto sin separador de miles, p. ej. 1234,50"
                                                               << 0.0;
        QTest::newRow("a point reads as decimals too") << "1234.5"
                                                       << "12345678"
                                                       << "Ana"
                                                       << "" << 1234.5;
        QTest::newRow("empty amount") << ""
                                      << "12345678"
                                      << "Ana"
                                      << "Monto inválido" << 0.0;
        // The amount's error comes first even though both client fields are empty too. Text that
        // isn't a number gets a different message from an empty field.
        QTest::newRow("amount checked before the client") << "x"
                                                          << ""
                                                          << ""
                                                          << "Escriba un monto, p. ej. 1234,50" << 0.0;
        // Blanks alone count as not filled in.
        QTest::newRow("no document") << "10"
                                     << "  "
                                     << "Ana"
                                     << "Complete datos del cliente" << 0.0;
        QTest::newRow("no name") << "10"
                                 << "12345678"
                                 << ""
                                 << "Complete datos del cliente" << 0.0;
        // Only presence is required here; the length of the document number isn't checked.
        QTest::newRow("short document is not checked") << "10"
                                                       << "1"
                                                       << "Ana"
                                                       << "" << 10.0;
    }
    void checks() {
        QFETCH(QString, amount);
        QFETCH(QString, documentNumber);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QFETCH(double, amountValue);
        InvoiceEmitForm form(J(R"({"id":1})"));
        form.amount = amount;
        form.documentNumber = documentNumber;
        form.businessName = name;
        QCOMPARE(form.error().value_or(QString()), error);
        // A blank client field is also named under it.
        QCOMPARE(form.documentNumberError().value_or(QString()),
                 QString(documentNumber.trimmed().isEmpty() ? "Requerido" : ""));
        QCOMPARE(form.businessNameError().value_or(QString()),
                 QString(name.trimmed().isEmpty() ? "Requerido" : ""));
        // There is a request exactly when there is no error, so a caller can rely on the optional
        // alone.
        const auto request = form.request();
        QCOMPARE(request.has_value(), error.isEmpty());
        if (request) {
            // The amount must be a floating-point JSON number even when it is whole, so "150" is
            // sent as 150.0.
            QVERIFY((*request)["monto"].is_number_float());
            QCOMPARE((*request)["monto"].get<double>(), amountValue);
        }
    }

    // The requests are compared as text, so the order of the keys and the way numbers are written
    // count as well. patientId is present as null in all four rows.
    void request_data() {
        QTest::addColumn<QByteArray>("income");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("numeric id")
            << QByteArray(R"({"id":42,"monto":150,"descripcion":"Control"})")
            << QByteArray(R"({"tipoDoc":"03","monto":150.0,"descripcion":"Control",)"
                          R"("incomeId":42,"patientId":null,)"
                          R"("cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"Ana Pérez"}})");
        // The id keeps its JSON type: "42" is sent back in quotes, and 42 in the row before
        // without them.
        QTest::newRow("text id stays text")
            << QByteArray(R"({"id":"42","monto":150})")
            << QByteArray(R"({"tipoDoc":"03","monto":150.0,"descripcion":"Consulta médica",)"
                          R"("incomeId":"42","patientId":null,)"
                          R"("cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"Ana Pérez"}})");
        // This is 2^53 + 1, the first whole number a double can't hold; passing through one would
        // turn the final 3 into a 2.
        QTest::newRow("id beyond a double")
            << QByteArray(R"({"id":9007199254740993,"monto":1})")
            << QByteArray(R"({"tipoDoc":"03","monto":1.0,"descripcion":"Consulta médica",)"
                          R"("incomeId":9007199254740993,"patientId":null,)"
                          R"("cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"Ana Pérez"}})");
        // Without an id, incomeId is sent as null and not left out.
        QTest::newRow("no id")
            << QByteArray(R"({"monto":1})")
            << QByteArray(R"({"tipoDoc":"03","monto":1.0,"descripcion":"Consulta médica",)"
                          R"("incomeId":null,"patientId":null,)"
                          R"("cliente":{"tipoDoc":"1","numDoc":"12345678","rznSocial":"Ana Pérez"}})");
    }
    void request() {
        QFETCH(QByteArray, income);
        QFETCH(QByteArray, expected);
        InvoiceEmitForm form(Json::parse(income));
        // Typed with blanks around on purpose: the expected requests hold the trimmed values.
        form.documentNumber = " 12345678 ";
        form.businessName = "  Ana Pérez";
        QCOMPARE(QByteArray::fromStdString(form.request()->dump()), expected);
    }

    // An income that names its patient starts the boleta with her name and, for a DNI, her number.
    void startsWithThePatient_data() {
        QTest::addColumn<QByteArray>("patient");
        QTest::addColumn<QString>("documentNumber");
        QTest::addColumn<QString>("businessName");
        QTest::newRow("DNI")
            << QByteArray(
                   R"({"id":"p","nombre":"Ana Quispe","documentType":"DNI","documentNumber":"45678912"})")
            << "45678912"
            << "Ana Quispe";
        // A missing document type doesn't block the number, and both values are trimmed before
        // they reach the fields.
        QTest::newRow("no type counts as DNI")
            << QByteArray(R"({"nombre":" Ana Quispe ","documentNumber":" 45678912 "})") << "45678912"
            << "Ana Quispe";
        // Another kind of document fills in the name but leaves the number empty, because the
        // boleta's field is labelled for a DNI.
        QTest::newRow("CE is not a boleta's DNI")
            << QByteArray(R"({"nombre":"Jean Pierre","documentType":"CE","documentNumber":"001234567"})")
            << ""
            << "Jean Pierre";
        QTest::newRow("without a number")
            << QByteArray(R"({"nombre":"Luis Rojas","documentType":"DNI"})") << ""
            << "Luis Rojas";
        QTest::newRow("without a name")
            << QByteArray(R"({"documentType":"DNI","documentNumber":"11223344"})") << "11223344"
            << "";
    }
    void startsWithThePatient() {
        QFETCH(QByteArray, patient);
        QFETCH(QString, documentNumber);
        QFETCH(QString, businessName);
        InvoiceEmitForm form(J(R"({"id":7,"monto":80,"pacienteId":"p"})"));
        // Uses whatever record it is handed: only the first row carries an id, so no match with
        // the income's pacienteId is demanded.
        form.startWithPatient(Json::parse(patient));
        QCOMPARE(form.documentNumber, documentNumber);
        QCOMPARE(form.businessName, businessName);
        QCOMPARE(form.documentType(), QString("03"));
        // The patient's data must not disturb the amount that came from the income.
        QCOMPARE(form.amount, QString("80"));
    }

    // Goes from boleta to factura and back. The typed values stay while the labels, the look-up
    // and the codes in the request follow the kind.
    void switchingKindKeepsWhatWasTyped() {
        InvoiceEmitForm form(J(R"({"id":7,"monto":118})"));
        form.chooseKind("01");
        QCOMPARE(form.documentLabel(), QString("RUC cliente"));
        QCOMPARE(form.nameLabel(), QString("Razón social"));
        QVERIFY(form.offersRucLookup());
        form.documentNumber = "20123456789";
        form.businessName = "ACME S.A.C.";
        QCOMPARE(
            QByteArray::fromStdString(form.request()->dump()),
            QByteArray(
                R"({"tipoDoc":"01","monto":118.0,"descripcion":"Consulta médica","incomeId":7,)"
                R"("patientId":null,"cliente":{"tipoDoc":"6","numDoc":"20123456789","rznSocial":"ACME S.A.C."}})"));

        // The eleven-digit number now travels with the client code 1 instead of 6: switching
        // changes the code and neither clears nor checks what was typed.
        form.chooseKind("03");
        QCOMPARE(form.documentNumber, QString("20123456789"));
        QCOMPARE(form.businessName, QString("ACME S.A.C."));
        QCOMPARE(form.documentLabel(), QString("DNI cliente"));
        QVERIFY(!form.offersRucLookup());
        QCOMPARE(
            QByteArray::fromStdString(form.request()->dump()),
            QByteArray(
                R"({"tipoDoc":"03","monto":118.0,"descripcion":"Consulta médica","incomeId":7,)"
                R"("patientId":null,"cliente":{"tipoDoc":"1","numDoc":"20123456789","rznSocial":"ACME S.A.C."}})"));

        // An unknown code is ignored and the current kind stays, so the form can't end up without
        // valid labels.
        form.chooseKind("07"); // not a kind the dialog offers
        QCOMPARE(form.documentType(), QString("03"));
    }

    // The look-up needs exactly eleven characters after trimming, so it isn't tried while the
    // number is still being typed.
    void rucToLookUp_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("ruc"); // empty: no look-up
        QTest::newRow("eleven digits") << "20123456789"
                                       << "20123456789";
        QTest::newRow("blanks around") << "  20123456789 "
                                       << "20123456789";
        QTest::newRow("ten") << "2012345678"
                             << "";
        QTest::newRow("twelve") << "201234567890"
                                << "";
        // Only the length is tested, so a letter among the eleven characters still goes to the
        // look-up.
        QTest::newRow("eleven characters, not digits") << "2012345678X"
                                                       << "2012345678X";
        QTest::newRow("empty") << ""
                               << "";
    }
    void rucToLookUp() {
        QFETCH(QString, typed);
        QFETCH(QString, ruc);
        InvoiceEmitForm form(J("{}"));
        // Factura is chosen because that is the kind for which the form offers the look-up.
        form.chooseKind("01");
        form.documentNumber = typed;
        QCOMPARE(form.rucToLookUp().value_or(QString()), ruc);
    }

    // The rows fix which key supplies the name. "Escrito" in the expected column means that the
    // reply gave none and the typed name was kept.
    void rucReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("name"); // after the reply; the field held "Escrito"
        QTest::newRow("razonSocial") << QByteArray(R"({"ruc":"20123456789","razonSocial":"ACME S.A.C."})")
                                     << "ACME S.A.C.";
        QTest::newRow("nombre") << QByteArray(R"({"nombre":"ACME"})") << "ACME";
        QTest::newRow("under data") << QByteArray(R"({"data":{"razonSocial":"ACME DATA"}})") << "ACME DATA";
        QTest::newRow("razonSocial first")
            << QByteArray(R"({"nombre":"B","razonSocial":"A","data":{"razonSocial":"C"}})") << "A";
        // A null lets the search go on to the next key, but an empty text, as in the following
        // row, stops it and the typed name is kept.
        QTest::newRow("null razonSocial falls through")
            << QByteArray(R"({"razonSocial":null,"nombre":"B"})") << "B";
        QTest::newRow("empty razonSocial ends the search")
            << QByteArray(R"({"razonSocial":"","nombre":"B"})") << "Escrito";
        QTest::newRow("no name") << QByteArray(R"({"ruc":"20123456789"})") << "Escrito";
        // A data value that isn't an object is passed over without raising.
        QTest::newRow("data not an object") << QByteArray(R"({"data":"ACME"})") << "Escrito";
    }
    void rucReply() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, name);
        InvoiceEmitForm form(J("{}"));
        form.chooseKind("01");
        form.businessName = "Escrito";
        // The return value says whether the name was replaced. "Escrito" serves as the marker for
        // that, so no row may use it as the name in a reply.
        QCOMPARE(form.applyRucReply(Json::parse(reply)), name != "Escrito");
        QCOMPARE(form.businessName, name);
    }
};

QTEST_GUILESS_MAIN(TestInvoices)
#include "tst_invoices.moc"
