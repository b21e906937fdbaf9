// JSON texts write "https:\/\/": moc takes "//" inside a raw string for a comment.
#include "TestKit.h"
#include "domain/BillingConfig.h"
#include "domain/Clinic.h"
#include "domain/LogoDataUri.h"
#include "domain/Profile.h"
#include "net/Errors.h"
#include "services/UserRoleService.h"

#include <QTest>

// Checks the billing form, the clinic administration view and the profile form by feeding them
// JSON records and comparing the fields, screen texts and request bodies that come out. In a
// table-driven test the _data slot fills the rows, and the slot of the same name runs once per row
// on objects it builds itself, so no state passes from row to row. Column names and types must
// agree between addColumn and QFETCH, and the values of a row follow the order of the columns.
// Request bodies are compared as whole serialized texts, so the order of the keys counts too. The
// metatype declaration lets clinic::View be a column of the gate table.
Q_DECLARE_METATYPE(clinic::View)

class TestClinicProfile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- billing configuration card

    void billingLoad_data() {
        QTest::addColumn<QByteArray>("config"); // empty: nothing loaded yet
        QTest::addColumn<QStringList>(
            "fields"); // ruc, razonSocial, nombreComercial, direccion, ubigeo, boleta, factura
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("solPassLabel");
        // The values a form shows with nothing stored: three codes are prefilled and the other
        // four fields are blank. Rows reuse this list wherever the record gives no usable value,
        // so changing a default in the form means changing it here and in the rows that spell it
        // out.
        const QStringList defaults{"", "", "", "", "150101", "B001", "F001"};
        // Empty bytes make the test skip applyLoaded, so this row pins the initial state of the
        // form. The next row loads an empty object and must end in the same state.
        QTest::newRow("before any load") << QByteArray() << defaults << "beta"
                                         << "Complete datos fiscales de su clínica"
                                         << "warning"
                                         << "Clave SOL";
        QTest::newRow("empty record") << QByteArray("{}") << defaults << "beta"
                                      << "Complete datos fiscales de su clínica"
                                      << "warning"
                                      << "Clave SOL";
        // With ready true, the status text carries the loaded RUC and the tone turns to success.
        // The password label depends on hasSolCredentials instead: it tells the user that leaving
        // the field empty keeps the stored password.
        QTest::newRow("ready") << QByteArray(
                                      R"({"ready":true,"ruc":"20123456789","razonSocial":"Clínica Sol SAC",
                                   "nombreComercial":"Clínica Sol","direccion":"Av. Sol 123","ubigeo":"150122",
                                   "environment":"produccion","series":{"boleta":"B002","factura":"F002"},
                                   "hasSolCredentials":true})")
                               << QStringList{"20123456789", "Clínica Sol SAC", "Clínica Sol",
                                              "Av. Sol 123", "150122",          "B002",
                                              "F002"}
                               << "produccion"
                               << "Lista · RUC 20123456789"
                               << "success"
                               << "Clave SOL (dejar vacío para no cambiar)";
        // Only a JSON boolean counts as ready. The text "true" leaves the warning in place, while
        // the RUC from the same record is still taken.
        QTest::newRow("ready as text is not ready")
            << QByteArray(R"({"ready":"true","ruc":"20123456789"})")
            << QStringList{"20123456789", "", "", "", "150101", "B001", "F001"} << "beta"
            << "Complete datos fiscales de su clínica"
            << "warning"
            << "Clave SOL";
        // Each series falls back by itself: the missing boleta becomes B001 while factura keeps
        // the stored F009. A null environment counts as missing and gives beta.
        QTest::newRow("one series missing")
            << QByteArray(R"({"series":{"factura":"F009"},"environment":null})")
            << QStringList{"", "", "", "", "150101", "B001", "F009"} << "beta"
            << "Complete datos fiscales de su clínica"
            << "warning"
            << "Clave SOL";
        // A text in place of the series object is ignored as a whole. The B001 expected here is
        // the default, not the text from the record, which is why F001 appears beside it.
        QTest::newRow("series not an object")
            << QByteArray(R"({"series":"B001","hasSolCredentials":false})") << defaults << "beta"
            << "Complete datos fiscales de su clínica"
            << "warning"
            << "Clave SOL";
    }
    void billingLoad() {
        QFETCH(QByteArray, config);
        QFETCH(QStringList, fields);
        QFETCH(QString, environment);
        QFETCH(QString, status);
        QFETCH(QString, tone);
        QFETCH(QString, solPassLabel);
        BillingConfigForm form;
        // What the user typed in the secret fields survives a reload.
        form.solUser = "USUARIO1";
        form.solPass = "clave";
        form.certificatePassword = "pin";
        // The certificate needs at least one byte, because chooseCertificate refuses empty content
        // and this check would then fail before the load is tried.
        QVERIFY(form.chooseCertificate("clinica.p12", "\x30\x82\x01"));
        if (!config.isEmpty())
            form.applyLoaded(Json::parse(config));
        QCOMPARE(QStringList({form.ruc, form.legalName, form.tradeName, form.address, form.ubigeo,
                              form.receiptSeries, form.invoiceSeries}),
                 fields);
        QCOMPARE(form.environment(), environment);
        QCOMPARE(form.statusText(), status);
        QCOMPARE(form.statusTone(), tone);
        QCOMPARE(form.solPassLabel(), solPassLabel);
        QCOMPARE(form.solUser, QString("USUARIO1"));
        QCOMPARE(form.solPass, QString("clave"));
        QCOMPARE(form.certificatePassword, QString("pin"));
        // The button shows the name of the chosen file, so this also proves that the reload did
        // not drop the certificate.
        QCOMPARE(form.certificateButtonLabel(), QString("clinica.p12"));
    }

    void billingBody_data() {
        QTest::addColumn<QString>("solPass");
        QTest::addColumn<QString>("certPassword");
        QTest::addColumn<QByteArray>("certificate"); // empty: none chosen
        QTest::addColumn<QByteArray>("expected");
        // The expected body is cut where the optional secrets go: after solUser and before series.
        // Fields that are always sent appear in the two halves even when blank, such as
        // nombreComercial, and ubigeo shows its default because the test never sets it.
        const QByteArray head =
            R"({"ruc":"20123456789","razonSocial":"Clínica Sol SAC","nombreComercial":"",)"
            R"("direccion":"Av. Sol 123","ubigeo":"150101","environment":"beta","solUser":"",)";
        const QByteArray tail = R"("series":{"boleta":"B001","factura":"F001"},"provision":true})";
        // With nothing typed and no file chosen, the secret keys are absent altogether. They are
        // not sent as empty strings.
        QTest::newRow("first save without secrets") << ""
                                                    << "" << QByteArray() << head + tail;
        QTest::newRow("passwords trimmed")
            << " clave "
            << "pin " << QByteArray() << head + R"("solPass":"clave","certificadoPassword":"pin",)" + tail;
        // Whether a password is sent is decided before trimming. Two blanks are not empty, so the
        // solPass key is present, and its value becomes "" after trimming. The certificate
        // password is truly empty, so its key is left out.
        QTest::newRow("blank password is text: sent trimmed")
            << "  "
            << "" << QByteArray() << head + R"("solPass":"",)" + tail;
        // The four bytes 30 82 01 ff encode in two groups: the first three give MIIB, and the lone
        // ff gives /w plus two padding signs. The slash shows that the standard Base64 alphabet is
        // used.
        QTest::newRow("certificate between the passwords")
            << "clave"
            << "pin" << QByteArray("\x30\x82\x01\xff", 4)
            << head + R"("solPass":"clave","certificadoP12":"MIIB/w==","certificadoPassword":"pin",)" + tail;
        // A certificate can travel without its password: certificadoP12 is sent alone, with abc
        // encoded as YWJj.
        QTest::newRow("certificate alone")
            << ""
            << "" << QByteArray("abc") << head + R"("certificadoP12":"YWJj",)" + tail;
    }
    void billingBody() {
        QFETCH(QString, solPass);
        QFETCH(QString, certPassword);
        QFETCH(QByteArray, certificate);
        QFETCH(QByteArray, expected);
        BillingConfigForm form;
        // The stray blanks here and in legalName must not reach the body. The typed RUC is 14
        // characters long with them, yet it has to pass rucError below, so the check works on the
        // trimmed text.
        form.ruc = "  20123456789 ";
        form.legalName = "Clínica Sol SAC ";
        form.address = "Av. Sol 123";
        form.solPass = solPass;
        form.certificatePassword = certPassword;
        // The empty cell must not be passed on, since chooseCertificate returns false for empty
        // content and QVERIFY would end the row.
        if (!certificate.isEmpty())
            QVERIFY(form.chooseCertificate("cert.pfx", certificate));
        QVERIFY(!form.rucError());
        QCOMPARE(dumpOf(form.body()), expected);
    }

    void billingBodyAfterLoad() {
        // The loaded ubigeo travels back trimmed; the environment is the chosen code; the SOL user
        // is sent as typed even when empty.
        BillingConfigForm form;
        form.applyLoaded(J(R"({"ruc":"20123456789","ubigeo":" 040101 ","environment":"beta",
                                "series":{"boleta":" B003 ","factura":"F003"}})"));
        // Environments are chosen by code, and the index follows the choice: beta is 0 and
        // produccion is 1. The choice replaces the loaded beta in the body.
        form.chooseEnvironment("produccion");
        QCOMPARE(form.environmentIndex(), 1);
        QCOMPARE(dumpOf(form.body()),
                 QByteArray(R"({"ruc":"20123456789","razonSocial":"","nombreComercial":"","direccion":"",)"
                            R"("ubigeo":"040101","environment":"produccion","solUser":"",)"
                            R"("series":{"boleta":"B003","factura":"F003"},"provision":true})"));
        // An empty code does not leave the previous choice in place. It falls back to beta, and
        // the index goes back to 0 with it.
        form.chooseEnvironment("");
        QCOMPARE(form.environment(), QString("beta"));
        QCOMPARE(form.environmentIndex(), 0);
    }

    // A reload of the card fills only what was not typed since the last save; after a save the
    // stored values come back.
    void billingLoadKeepsEdits() {
        BillingConfigForm form;
        const Json stored = J(R"({"ruc":"20123456789","razonSocial":"Sol SAC","direccion":"Av. Sol 1",
                                  "environment":"beta","series":{"boleta":"B001","factura":"F001"}})");
        // The first load sets the starting values. The same record is loaded twice more below, so
        // a difference in the results can come only from the edits and their marks.
        form.applyLoaded(stored);
        form.legalName = "Sol Médica SAC";
        // Assigning the field does not protect it; the mark does. Without this call the next
        // applyLoaded would put the stored "Sol SAC" back, as it does once the marks are cleared.
        form.markEdited(BillingConfigForm::Field::legalName);
        form.invoiceSeries = "F009";
        form.markEdited(BillingConfigForm::Field::invoiceSeries);
        // The environment needs no separate mark here: a choice made through chooseEnvironment
        // counts as an edit and survives the reload.
        form.chooseEnvironment("produccion");
        form.solPass = "clave";
        // Protection is per field. The marked name and series keep what was typed, while the
        // unmarked address is filled from the record.
        form.applyLoaded(stored);
        QCOMPARE(form.legalName, QString("Sol Médica SAC"));
        QCOMPARE(form.invoiceSeries, QString("F009"));
        QCOMPARE(form.environment(), QString("produccion"));
        QCOMPARE(form.address, QString("Av. Sol 1"));
        QCOMPARE(form.solPass, QString("clave"));
        // Stands for the moment after a save. It removes the marks but restores nothing by itself;
        // the following load brings the stored values back, the environment included.
        form.clearEdits();
        form.applyLoaded(stored);
        QCOMPARE(form.legalName, QString("Sol SAC"));
        QCOMPARE(form.invoiceSeries, QString("F001"));
        QCOMPARE(form.environment(), QString("beta"));
    }

    // The opening days as the clinic screen shows and changes them.
    void openingDays_data() {
        // Days are numbered from 1, Monday, to 7, Sunday, the order that weekdayChips also
        // follows.
        QTest::addColumn<QByteArray>("meta");
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<bool>("holidays");
        QTest::newRow("missing: Monday to Saturday") << QByteArray("{}") << QList<int>{1, 2, 3, 4, 5, 6} << false;
        // The stored order does not matter: 7, 1, 3 comes out as 1, 3, 7.
        QTest::newRow("stored") << QByteArray(R"({"diasAtencion":[7,1,3],"atiendeFeriados":true})") << QList<int>{1, 3, 7}
                                << true;
        // Of the five entries only 2 remains: its repeat is dropped, 0 and 8 lie outside 1 to 7,
        // and "3" is text. The holiday flag must be a boolean as well, so "si" reads as false.
        QTest::newRow("repeated and invalid left out")
            << QByteArray(R"({"diasAtencion":[2,2,0,8,"3"],"atiendeFeriados":"si"})") << QList<int>{2} << false;
        // An empty list gives the same default week as a missing one, so the screen does not start
        // with every day off.
        QTest::newRow("nothing valid") << QByteArray(R"({"diasAtencion":[]})") << QList<int>{1, 2, 3, 4, 5, 6} << false;
    }
    void openingDays() {
        QFETCH(QByteArray, meta);
        QFETCH(QList<int>, days);
        QFETCH(bool, holidays);
        Json clinic = Json::object();
        // The row holds only the inner object. ClinicView::from expects the full clinic record and
        // looks for these settings under meta, so the test wraps it first.
        clinic["meta"] = Json::parse(meta.toStdString());
        const clinic::ClinicView v = clinic::ClinicView::from(clinic);
        QCOMPARE(v.openDays, days);
        QCOMPARE(v.openOnHolidays, holidays);
    }

    void toggledDays() {
        using clinic::toggledDays;
        // The result is a new list for the requested state, or nothing when the change is refused.
        // The last argument is the wanted state, not a flip, so the caller says whether the day
        // should be open.
        QCOMPARE(toggledDays({1, 2, 3}, 7, true), std::optional<QList<int>>(QList<int>{1, 2, 3, 7}));
        // The result is sorted even when the input is not: 7, 1 with day 4 added gives 1, 4, 7.
        QCOMPARE(toggledDays({7, 1}, 4, true), std::optional<QList<int>>(QList<int>{1, 4, 7}));
        QCOMPARE(toggledDays({1, 2, 3}, 2, false), std::optional<QList<int>>(QList<int>{1, 3}));
        // Opening a day that is already open is not an error. It returns the same list without a
        // second 2.
        QCOMPARE(toggledDays({1, 2}, 2, true), std::optional<QList<int>>(QList<int>{1, 2}));
        QVERIFY(!toggledDays({5}, 5, false)); // the last open day stays
        // Day 8 is outside the week, so it is refused with no value instead of being dropped
        // silently from a returned list.
        QVERIFY(!toggledDays({5}, 8, true));
        // The days body and the holidays body carry one key each, so saving one setting sends
        // nothing about the other.
        QCOMPARE(dumpOf(clinic::openDaysBody({1, 3})), QByteArray(R"({"diasAtencion":[1,3]})"));
        QCOMPARE(dumpOf(clinic::holidaysBody(true)), QByteArray(R"({"atiendeFeriados":true})"));
        QCOMPARE(clinic::weekdayChips().size(), 7);
        // Chips are in day order with a zero-based index, so index 5 is day 6, Saturday, and index
        // 6 is day 7, Sunday. Code that turns a chip index into a day has to add 1.
        QCOMPARE(clinic::weekdayChips().at(5).label, QString("Sá"));
        QCOMPARE(clinic::weekdayChips().at(6).name, QString("Domingo"));
    }

    void rucCheck_data() {
        QTest::addColumn<QString>("ruc");
        QTest::addColumn<bool>("ok");
        QTest::newRow("eleven") << "20123456789" << true;
        QTest::newRow("eleven with blanks") << " 20123456789  " << true;
        // Only the length after trimming is checked. A letter in the last place still makes eleven
        // characters, so no error is raised.
        QTest::newRow("eleven, not digits") << "2012345678A" << true;
        QTest::newRow("ten") << "2012345678" << false;
        QTest::newRow("twelve") << "201234567890" << false;
        QTest::newRow("empty") << "" << false;
    }
    void rucCheck() {
        QFETCH(QString, ruc);
        QFETCH(bool, ok);
        BillingConfigForm form;
        form.ruc = ruc;
        // No error and an empty text compare as equal here, which lets one comparison serve both
        // outcomes. Ten, twelve and zero characters share the same message.
        QCOMPARE(form.rucError().value_or(QString()),
                 ok ? QString() : QString("Ingrese el RUC de la clínica (11 dígitos)"));
    }

    void certificateChoice() {
        BillingConfigForm form;
        QCOMPARE(form.certificateButtonLabel(), QString("Subir certificado"));
        QCOMPARE(BillingConfigForm::certificateExtensions(), QStringList({"p12", "pfx", "pem"}));
        QVERIFY(!form.chooseCertificate("vacio.p12", QByteArray())); // an empty file changes nothing
        QVERIFY(!form.hasCertificate());
        // While no certificate is held, the key itself is missing from the body, so a refused
        // empty file sends nothing.
        QVERIFY(!form.body().contains("certificadoP12"));
        // Standard Base64 of the whole file, no line breaks however long it is.
        const QByteArray big(3000, '\xfb');
        // 3000 bytes make 4000 Base64 characters, well past the 76 at which MIME encoders break
        // lines. Each group fb fb fb becomes +/v7, so the text holds both characters in which the
        // standard and the URL-safe alphabets differ.
        QVERIFY(form.chooseCertificate("firma.pem", big));
        const QString sent = json::text(form.body(), "certificadoP12");
        // Checked apart from the decoding below, because QByteArray::fromBase64 skips characters
        // outside its alphabet by default and would hide a line break.
        QVERIFY(!sent.contains('\n'));
        QCOMPARE(QByteArray::fromBase64(sent.toLatin1()), big);
        QVERIFY(sent.contains('+') || sent.contains('/')); // the standard alphabet, not the URL-safe one
    }

    // ---- clinic administration

    void gate_data() {
        QTest::addColumn<bool>("roleKnown");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<QString>("error"); // empty: none
        QTest::addColumn<clinic::View>("view");
        // Until the role is known the answer is progress, even for finished data, so neither the
        // content nor the refusal flashes up too early.
        QTest::newRow("role unknown, even when loaded")
            << false << "owner" << false << "" << clinic::View::progress;
        QTest::newRow("medico") << true << "medico" << false << "" << clinic::View::forbidden;
        // A known role without access decides before loading and error do. This row and the next
        // would otherwise show progress or an error to someone who may not see the page.
        QTest::newRow("recepcion while loading")
            << true << "recepcion" << true << "" << clinic::View::forbidden;
        QTest::newRow("recepcion with an error")
            << true << "recepcion" << false << "x" << clinic::View::forbidden;
        // For owner and admin the order is loading, then error, then content.
        QTest::newRow("owner loading") << true << "owner" << true << "" << clinic::View::progress;
        QTest::newRow("admin failed") << true << "admin" << false << "Sin conexión" << clinic::View::error;
        QTest::newRow("owner") << true << "owner" << false << "" << clinic::View::content;
        QTest::newRow("admin") << true << "admin" << false << "" << clinic::View::content;
    }
    void gate() {
        QFETCH(bool, roleKnown);
        QFETCH(QString, role);
        QFETCH(bool, loading);
        QFETCH(QString, error);
        QFETCH(clinic::View, view);
        // The empty cell has to become no value, because the view takes an optional error text,
        // and an empty text inside it would still be an error that is present.
        const std::optional<QString> errorText = error.isEmpty() ? std::nullopt : std::optional(error);
        QCOMPARE(clinic::view(roleKnown, userRoleFromText(role), loading, errorText), view);
    }

    void clinicRecord_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rucLine"); // empty: no RUC line
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("booking");
        QTest::addColumn<QString>("link"); // empty: no link block
        QTest::addColumn<QString>("locationsHeader");
        QTest::addColumn<QString>("equipo");
        // A record without meta still gives a complete view: a dash for the name, no RUC line, no
        // link, zero counts, and online booking on.
        QTest::newRow("without meta") << QByteArray("{}") << "—"
                                      << ""
                                      << "" << true << ""
                                      << "Sedes (0)"
                                      << "Equipo (0)";
        // Values of the wrong type count as missing. A text for members and null for locations
        // both give a count of 0 instead of a failure.
        QTest::newRow("meta not an object")
            << QByteArray(R"({"meta":"x","members":"y","locations":null})") << "—"
            << ""
            << "" << true << ""
            << "Sedes (0)"
            << "Equipo (0)";
        QTest::newRow("full") << QByteArray(
                                     R"({"meta":{"name":"Clínica Sol","ruc":"20123456789","email":"sol@x.pe",
                                  "onlineBookingEnabled":false},"bookingUrl":"https:\/\/sanvira.pe/reservar/clinica-sol",
                                  "members":[{"nombre":"Ana","email":"a@x.pe","role":"owner"}],
                                  "locations":[{"nombre":"Sede principal","direccion":"Av. Sol 123","isDefault":true},
                                               {"nombre":"Miraflores"}]})")
                              << "Clínica Sol"
                              << "RUC: 20123456789"
                              << "sol@x.pe" << false << "https://sanvira.pe/reservar/clinica-sol"
                              << "Sedes (2)"
                              << "Equipo (1)";
        // A name that is present but empty stays empty; the dash is only for a missing one. An
        // empty RUC hides its line and an empty link hides its block. Booking goes off only for
        // the boolean false, so the text "false" leaves it on.
        QTest::newRow("empty ruc, booking as text stays on")
            << QByteArray(R"({"meta":{"name":"","ruc":"","onlineBookingEnabled":"false"},"bookingUrl":""})")
            << ""
            << ""
            << "" << true << ""
            << "Sedes (0)"
            << "Equipo (0)";
        QTest::newRow("booking null is on") << QByteArray(R"({"meta":{"onlineBookingEnabled":null}})") << "—"
                                            << ""
                                            << "" << true << ""
                                            << "Sedes (0)"
                                            << "Equipo (0)";
    }
    void clinicRecord() {
        QFETCH(QByteArray, record);
        QFETCH(QString, name);
        QFETCH(QString, rucLine);
        QFETCH(QString, email);
        QFETCH(bool, booking);
        QFETCH(QString, link);
        QFETCH(QString, locationsHeader);
        QFETCH(QString, equipo);
        const auto v = clinic::ClinicView::from(Json::parse(record));
        QCOMPARE(v.name, name);
        // The expected visibility follows from the cell: an empty one means hidden. The text is
        // compared only when the line is shown, so its content while hidden is left open.
        QCOMPARE(v.showRuc, !rucLine.isEmpty());
        if (v.showRuc)
            QCOMPARE(v.rucLine, rucLine);
        QCOMPARE(v.email, email);
        QCOMPARE(v.onlineBooking, booking);
        QCOMPARE(v.hasBookingLink, !link.isEmpty());
        QCOMPARE(v.bookingUrl, link);
        QCOMPARE(v.locationsHeader, locationsHeader);
        QCOMPARE(v.membersHeader, equipo);
    }

    // The role shows as "Ajustes" shows it; an invited member not signed up yet is marked.
    void members_data() {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<bool>("pending");
        // Only the initial is put in upper case; the title keeps the name as stored. The subtitle
        // joins the e-mail and the role with a middle dot.
        QTest::newRow("named") << QByteArray(R"({"nombre":"ana pérez","email":"ana@x.pe","role":"medico"})")
                               << "ana pérez"
                               << "ana@x.pe · Médico"
                               << "A" << false;
        QTest::newRow("owner") << QByteArray(
                                      R"({"nombre":"Ana","email":"a@x.pe","role":"owner","estado":"activo"})")
                               << "Ana"
                               << "a@x.pe · Propietario"
                               << "A" << false;
        QTest::newRow("accented initial")
            << QByteArray(R"({"nombre":"Ñusta","email":"n@x.pe","role":"admin"})") << "Ñusta"
            << "n@x.pe · Administrador"
            << "Ñ" << false;
        // Parts that are missing leave no separator behind, so without an e-mail the subtitle is
        // just the role. The initial must be raised as Unicode: é becomes É.
        QTest::newRow("lower-case accented initial, no e-mail")
            << QByteArray(R"({"nombre":"élida","role":"recepcion"})") << "élida"
            << "Recepción"
            << "É" << false;
        // A missing name is replaced by the e-mail in the title, which also supplies the initial.
        // The e-mail still appears in the subtitle.
        QTest::newRow("no name: the e-mail")
            << QByteArray(R"({"email":"luis@x.pe","role":"recepcion"})") << "luis@x.pe"
            << "luis@x.pe · Recepción"
            << "L" << false;
        QTest::newRow("invited, not signed up")
            << QByteArray(R"({"nombre":"Luis","email":"luis@x.pe","role":"recepcion","estado":"invitado"})")
            << "Luis"
            << "luis@x.pe · Recepción · Invitación pendiente"
            << "L" << true;
        // The pending mark is a third part of the subtitle. With no role the middle part drops
        // out, leaving a single separator.
        QTest::newRow("invited without a role")
            << QByteArray(R"({"email":"z@x.pe","estado":"invitado"})") << "z@x.pe"
            << "z@x.pe · Invitación pendiente"
            << "Z" << true;
        QTest::newRow("estado compares exactly")
            << QByteArray(R"({"email":"z@x.pe","role":"medico","estado":"Invitado"})") << "z@x.pe"
            << "z@x.pe · Médico"
            << "Z" << false;
        QTest::newRow("neither") << QByteArray(R"({"role":"medico"})") << ""
                                 << "Médico"
                                 << "?" << false;
        // An empty name differs from a missing one: it is kept as the title and the e-mail does
        // not step in. The initial comes from the title, not from the e-mail, so it is a question
        // mark.
        QTest::newRow("empty name stays the title")
            << QByteArray(R"({"nombre":"","email":"z@x.pe","role":"medico"})") << ""
            << "z@x.pe · Médico"
            << "?" << false;
        // This letter lies above U+FFFF and takes two UTF-16 units in a QString. Taking just the
        // first unit as the initial would cut it in half. The null role adds nothing to the
        // subtitle.
        QTest::newRow("outside the basic plane, null role")
            << QByteArray(R"({"nombre":"𝒜na","role":null})") << "𝒜na"
            << ""
            << "𝒜" << false;
    }
    void members() {
        QFETCH(QByteArray, member);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(QString, initial);
        QFETCH(bool, pending);
        const auto row = clinic::memberRow(Json::parse(member));
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
        QCOMPARE(row.initial, initial);
        QCOMPARE(row.pending, pending);
    }

    void locations() {
        const auto v = clinic::ClinicView::from(J(R"({"locations":[
            {"nombre":"Sede principal","direccion":"Av. Sol 123","isDefault":true},
            {"nombre":"Miraflores","isDefault":false},
            {"direccion":"Jr. Luna 4","isDefault":"true"}]})"));
        // Incomplete entries are kept, so the list has as many rows as the record, in the same
        // order.
        QCOMPARE(v.locations.size(), 3);
        QCOMPARE(v.locations[0].title, QString("Sede principal"));
        QCOMPARE(v.locations[0].subtitle, QString("Av. Sol 123"));
        QCOMPARE(v.locations[0].icon, QString("building"));
        QCOMPARE(v.locations[1].subtitle, QString());
        QCOMPARE(v.locations[1].icon, QString("location_pin"));
        // Unlike a member, a location without a name does not borrow another field: the title
        // stays empty. The text "true" does not make it the default location, so it gets the
        // ordinary pin.
        QCOMPARE(v.locations[2].title, QString());
        QCOMPARE(v.locations[2].icon, QString("location_pin"));
    }

    void dialogs() {
        QStringList values, labels;
        // The order matters as well as the content, since roleIndex counts positions in this list:
        // recepcion is 0 and medico is 1. Owner is not among the roles offered.
        for (const auto& r : clinic::inviteRoles()) {
            values << r.value;
            labels << r.label;
        }
        QCOMPARE(values, QStringList({"recepcion", "medico", "admin"}));
        QCOMPARE(labels, QStringList({"Recepción", "Médico", "Administrador"}));

        clinic::InviteForm invite;
        QCOMPARE(invite.role(), QString("recepcion"));
        QCOMPARE(invite.roleIndex(), 0);
        // The blanks around both values must be gone in the payload, while the one inside the name
        // stays.
        invite.name = "  Luis Díaz ";
        invite.email = " luis@x.pe";
        QCOMPARE(dumpOf(invite.payload()),
                 QByteArray(R"({"email":"luis@x.pe","nombre":"Luis Díaz","role":"recepcion"})"));
        invite.chooseRole("medico");
        QCOMPARE(invite.roleIndex(), 1);
        QCOMPARE(dumpOf(invite.payload()),
                 QByteArray(R"({"email":"luis@x.pe","nombre":"Luis Díaz","role":"medico"})"));
        // An empty code returns to recepcion, the same role a new form starts with, so the payload
        // does not carry an empty role.
        invite.chooseRole("");
        QCOMPARE(invite.role(), QString("recepcion"));
        // Nothing is validated: empty fields are sent empty.
        QCOMPARE(dumpOf(clinic::InviteForm().payload()),
                 QByteArray(R"({"email":"","nombre":"","role":"recepcion"})"));

        clinic::LocationForm location;
        location.name = " Miraflores ";
        location.address = "Av. Larco 100  ";
        QCOMPARE(dumpOf(location.payload()),
                 QByteArray(R"({"nombre":"Miraflores","direccion":"Av. Larco 100"})"));

        QCOMPARE(dumpOf(clinic::bookingSwitchBody(false)), QByteArray(R"({"onlineBookingEnabled":false})"));
        QCOMPARE(dumpOf(clinic::bookingSwitchBody(true)), QByteArray(R"({"onlineBookingEnabled":true})"));
    }

    // ---- profile and logo

    void logoFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("prefix"); // empty: nothing
        QTest::addColumn<QString>("failure");
        QTest::newRow("png") << "logo.png" << 10 << "data:image/png;base64,"
                             << "";
        // The extension is compared without regard to case, and jpg and jpeg share the media type
        // image/jpeg.
        QTest::newRow("upper-case JPG") << "LOGO.JPG" << 10 << "data:image/jpeg;base64,"
                                        << "";
        QTest::newRow("jpeg") << "foto.Jpeg" << 10 << "data:image/jpeg;base64,"
                              << "";
        QTest::newRow("webp") << "a.webp" << 10 << "data:image/webp;base64,"
                              << "";
        QTest::newRow("gif") << "a.gif" << 10 << "data:image/gif;base64,"
                             << "";
        // An extension without a media type of its own gets image/png, and so does a name with no
        // extension. The bytes themselves are carried unchanged.
        QTest::newRow("bmp is stored as png") << "escaneo.bmp" << 10 << "data:image/png;base64,"
                                              << "";
        QTest::newRow("no extension") << "logo" << 10 << "data:image/png;base64,"
                                      << "";
        QTest::newRow("png only inside the name") << "logo.png.bmp" << 10 << "data:image/png;base64,"
                                                  << "";
        // The limit is 280 × 1024 = 286720 bytes and is inclusive. It applies to the file, not to
        // the longer Base64 text; one byte more raises the exception in the next row.
        QTest::newRow("exactly the limit") << "logo.png" << 286720 << "data:image/png;base64,"
                                           << "";
        QTest::newRow("one byte over") << "logo.png" << 286721 << ""
                                       << "Exception: El logo es muy grande. Use una imagen menor a 280 KB.";
        // An empty file gives neither a logo nor an exception, so callers have to handle a missing
        // result apart from a failure.
        QTest::newRow("empty file") << "logo.png" << 0 << ""
                                    << "";
    }
    void logoFile() {
        QFETCH(QString, name);
        QFETCH(int, size);
        QFETCH(QString, prefix);
        QFETCH(QString, failure);
        // The buffer starts with undefined content, so the loop must write every byte. The pattern
        // runs 3, 10, 17 and so on, and because 7 is odd it passes through all 256 values before
        // repeating, zero included.
        QByteArray bytes(size, Qt::Uninitialized);
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + 3) % 256);
        std::optional<QString> uri;
        QString raised;
        // The failure text is kept and compared after the block, so rows that expect an exception
        // and rows that expect none go through the same checks.
        try {
            uri = profile::logoFromFile(name, bytes);
        } catch (const std::exception& e) {
            raised = errorText(e);
        }
        QCOMPARE(raised, failure);
        QCOMPARE(uri.has_value(), !prefix.isEmpty());
        if (uri) {
            QVERIFY(uri->startsWith(prefix));
            QVERIFY(isLogoDataUri(*uri));
            // Base64 turns each started group of three bytes into four characters. For 10 bytes,
            // (10 + 2) / 3 is 4 in integer division, which gives 16. The division has to come
            // before the multiplication.
            QCOMPARE(uri->size(), prefix.size() + (size + 2) / 3 * 4);
            // Decoding must return the exact bytes, which also covers the padding: neither 10 nor
            // 286720 is a multiple of three.
            QCOMPARE(decodeLogoDataUri(*uri), std::optional(bytes));
        }
    }

    void largestLogoFitsItsBase64Limit() {
        const QString uri = profile::logoDataUri("a.png", QByteArray(profile::maxLogoBytes, 'x'));
        // For the limit of 286720 bytes, 286722 / 3 is 95574 groups, and four characters each make
        // 382296. A change of maxLogoBytes that alters the number of groups has to be matched
        // here.
        QCOMPARE(uri.size() - QString("data:image/png;base64,").size(), 382296);
    }

    void profileLoad_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("signature");
        // The marker keeps nothing apart from an empty text, a difference that the rows below rely
        // on for both the logo and the e-mail.
        QTest::addColumn<QString>("logo");  // "<none>": nothing
        QTest::addColumn<QString>("email"); // "<none>": nothing
        QTest::addColumn<QString>("roleLabel");
        QTest::addColumn<QString>("button");
        QTest::newRow("empty") << QByteArray("{}") << ""
                               << "<none>"
                               << "<none>"
                               << "Médico"
                               << "Subir logo desde equipo";
        // A missing signature is proposed from the name. The next row shows that a stored empty
        // signature is respected, so a doctor who cleared it does not get the name back on reload.
        QTest::newRow("firma missing proposes the name")
            << QByteArray(
                   R"({"nombre":"Dra. Ana","email":"ana@x.pe","role":"owner","logoData":"data:image/png;base64,AA=="})")
            << "Dra. Ana"
            << "data:image/png;base64,AA=="
            << "ana@x.pe"
            << "Propietario"
            << "Cambiar logo";
        QTest::newRow("firma empty stays empty")
            << QByteArray(R"({"nombre":"Dra. Ana","firmaMedico":"","role":"admin"})") << ""
            << "<none>"
            << "<none>"
            << "Administrador"
            << "Subir logo desde equipo";
        // An empty logoData gives way to logoUrl when that already holds a data URI.
        QTest::newRow("logo from a data logoUrl")
            << QByteArray(R"({"logoData":"","logoUrl":"data:image/jpeg;base64,/9j=","role":"recepcion"})")
            << ""
            << "data:image/jpeg;base64,/9j="
            << "<none>"
            << "Recepción"
            << "Cambiar logo";
        QTest::newRow("ordinary logoUrl is not shown")
            << QByteArray(R"({"logoUrl":"https:\/\/x.pe/logo.png","role":"medico"})") << ""
            << "<none>"
            << "<none>"
            << "Médico"
            << "Subir logo desde equipo";
        // Here logoData is present but empty and logoUrl is no data URI, so the logo is an empty
        // text instead of nothing. The button still offers an upload, because an empty text does
        // not count as having a logo.
        QTest::newRow("ordinary logoUrl, empty logoData")
            << QByteArray(R"({"logoData":"","logoUrl":"https:\/\/x.pe/l.png"})") << ""
            << ""
            << "<none>"
            << "Médico"
            << "Subir logo desde equipo";
        // A role that is not recognised is shown as Médico, the same as a missing one. The empty
        // e-mail is kept as loaded instead of becoming nothing.
        QTest::newRow("unknown role") << QByteArray(R"({"role":"superuser","email":""})") << ""
                                      << "<none>"
                                      << ""
                                      << "Médico"
                                      << "Subir logo desde equipo";
    }
    void profileLoad() {
        QFETCH(QByteArray, record);
        QFETCH(QString, signature);
        QFETCH(QString, logo);
        QFETCH(QString, email);
        QFETCH(QString, roleLabel);
        QFETCH(QString, button);
        ProfileForm form;
        form.applyLoaded(Json::parse(record));
        QCOMPARE(form.doctorSignature, signature);
        QCOMPARE(form.logo().value_or("<none>"), logo);
        QCOMPARE(form.email().value_or("<none>"), email);
        QCOMPARE(form.roleLabel(), roleLabel);
        QCOMPARE(form.logoButtonLabel(), button);
        QCOMPARE(form.hasLogo(), button == "Cambiar logo");
    }

    void profileBody_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QByteArray>("body"); // after a load, fields untouched
        // The name is trimmed on the way out, and so is the signature proposed from it. The
        // ordinary logoUrl does not turn into a logo, so logoData goes out empty.
        QTest::newRow("email sent back, role and logoUrl never")
            << QByteArray(
                   R"({"nombre":" Dra. Ana ","especialidad":"Pediatría","cmp":"123456","clinicName":"Clínica Sol",
                             "clinicTagline":"Medicina integral","email":"ana@x.pe","role":"owner",
                             "logoUrl":"https:\/\/x.pe/l.png"})")
            << QByteArray(R"({"nombre":"Dra. Ana","especialidad":"Pediatría","clinicName":"Clínica Sol",)"
                          R"("clinicTagline":"Medicina integral","cmp":"123456","firmaMedico":"Dra. Ana",)"
                          R"("logoData":"","email":"ana@x.pe"})");
        // The email key appears only if the record had one, whereas the other keys are always
        // sent, empty if need be.
        QTest::newRow("no email loaded, none sent")
            << QByteArray("{}")
            << QByteArray(R"({"nombre":"","especialidad":"","clinicName":"",)"
                          R"("clinicTagline":"","cmp":"","firmaMedico":"","logoData":""})");
        // Saving moves the image: it was loaded from logoUrl and is sent under logoData.
        QTest::newRow("data logoUrl sent as logoData")
            << QByteArray(R"({"logoUrl":"data:image/png;base64,AA==","email":"a@x.pe"})")
            << QByteArray(R"({"nombre":"","especialidad":"","clinicName":"","clinicTagline":"","cmp":"",)"
                          R"("firmaMedico":"","logoData":"data:image/png;base64,AA==","email":"a@x.pe"})");
    }
    void profileBody() {
        QFETCH(QByteArray, record);
        QFETCH(QByteArray, body);
        ProfileForm form;
        form.applyLoaded(Json::parse(record));
        QCOMPARE(dumpOf(form.body()), body);
    }

    void logoPickedAndRemoved() {
        ProfileForm form;
        form.applyLoaded(J(R"({"logoData":"data:image/png;base64,AA==","email":"a@x.pe"})"));
        // The result can be dereferenced because six bytes are neither empty nor over the limit.
        // They encode to the eight characters R0lGODlh, and the picked logo replaces the loaded
        // one in the body.
        form.setLogo(*profile::logoFromFile("nuevo.gif", "GIF89a"));
        QCOMPARE(json::text(form.body(), "logoData"), QString("data:image/gif;base64,R0lGODlh"));
        // Removing clears the logo altogether; the one that came with the record does not return.
        // The body then reads as empty text for logoData.
        form.removeLogo();
        QVERIFY(!form.hasLogo());
        QCOMPARE(form.logoButtonLabel(), QString("Subir logo desde equipo"));
        QCOMPARE(json::text(form.body(), "logoData"), QString());
        QCOMPARE(profile::savedMessage(), QString("Perfil y marca guardados"));
        QCOMPARE(profile::logoFileExtensions(), QStringList({"bmp", "gif", "jpeg", "jpg", "png"}));
    }
};

// The guiless main creates a QCoreApplication, so these tests run without a display. The moc
// include after it is needed because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestClinicProfile)
#include "tst_clinic_profile.moc"
