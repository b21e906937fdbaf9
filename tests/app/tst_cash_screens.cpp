/*
 * Tests the income list and form, the receipts list and the emission dialog by awaiting the
 * screens' coroutines while queued answers play the person. Each test builds a Clinic, which
 * supplies the providers, the clock and the scripted Ui and talks to the shared backend or, given
 * an address, to a TestHttpServer. Answers and scripted replies are used up in the order queued,
 * so they must be queued in the order the screen will ask for them. The checks then read the
 * model's rows, the messages, the dialogs asked for, and the stored records or exact requests. A
 * few tests open a real window instead and press its buttons.
 */
#include "ScreenHarness.h"
#include "TestHttpServer.h"

#include "domain/Base64.h"
#include "features/billing/InvoiceEmitState.h"
#include "features/billing/BillingScreenState.h"
#include "features/cash/CashScreenState.h"
#include "features/cash/IncomeFormState.h"
#include "services/BillingService.h"
#include "services/LiveDataCoordinator.h"
#include "ui/QmlUi.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QPdfDocument>
#include <QSignalSpy>
#include <QTimer>

using namespace screentest;

// What the user types in the emission dialog.
struct Emission {
    // An empty text means that the field is left alone, not cleared. In theIssueRequest, kind may
    // also hold several choices in a row, such as "01>03".
    QString kind, amount, documentNumber, businessName;
};
// Makes the struct usable as a test data column, whose values travel through Qt's meta-type
// system.
Q_DECLARE_METATYPE(Emission)

// The cash register, the income form, the receipts list and the emission dialog with the scripted
// Ui: against the real backend for whole flows, against a scripted one for replies the real
// backend never gives (missing keys, other shapes) and to read the exact requests.
class TestCashScreens : public QObject {
    Q_OBJECT

    Backend m_backend;

    // One string per row, so a whole column can be compared with a list and a missing or extra row
    // shows up too.
    static QStringList column(QAbstractItemModel* model, int role) { return rowsOf(*model, {role}); }
    static QStringList titles(CashScreenState& screen) { return column(screen.model(), IncomeListModel::TitleRole); }

    // Writes through the repository behind the screen's back: a list already loaded does not show
    // the record until it loads again. Some tests rely on this to notice an unwanted reload.
    static Json income(Clinic& clinic, double amountValue, const QString& date, const QString& method,
                       const QString& description) {
        return await(clinic.repo().createIncome(
            jsonObject({{"monto", amountValue}, {"metodo", method}, {"descripcion", description}, {"fecha", date}})));
    }
    // Reads what the backend holds, independently of what a screen lists.
    static JsonList incomeOnServer(Clinic& clinic) { return await(clinic.repo().income()); }

    // Beta receipts: the clinic's billing set up and switched on.
    static void setUpBilling(Clinic& clinic) {
        // Needed before a test issues a receipt against the real backend.
        const Json config = Json::parse(R"({"ruc":"20601234567","razonSocial":"CLÍNICA SOL S.A.C.",
            "direccion":"Av. José Larco 345, Miraflores","environment":"beta","provision":true})");
        await(clinic.providers->billing()->updateConfig(config));
    }

    // Plays the user in the emission dialog: the kind, then the four fields (an empty text leaves a
    // field as it is), then "Emitir"; `seen` gets what the dialog showed first.
    static ScriptedUi::Action emission(Emission e, std::shared_ptr<QStringList> seen = {}) {
        // Captured by value, with `seen` shared, because the action runs long after emission() has
        // returned.
        return [e, seen](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<InvoiceEmitState*>(state);
            // Read before any field is changed, so these are the dialog's starting values for the
            // income.
            if (seen)
                *seen << form->amount() << form->description() << form->documentLabel() << form->nameLabel();
            if (!e.kind.isEmpty())
                form->chooseKind(e.kind);
            if (!e.amount.isEmpty())
                form->setAmount(e.amount);
            if (!e.documentNumber.isEmpty())
                form->setDocumentNumber(e.documentNumber);
            if (!e.businessName.isEmpty())
                form->setBusinessName(e.businessName);
            co_await form->_submit();
            // This is also returned after a successful issue, and the screen still announces the
            // receipt: what counts is the issue itself, not the dialog's result.
            co_return QVariant(false); // not issued: the dialog is closed as cancelled
        };
    }

private Q_SLOTS:
    // One backend serves the whole run, yet several tests expect their first receipt to be
    // B001-00000001, so they count on each Clinic starting with data of its own.
    void initTestCase() { m_backend.start(); }
    void cleanupTestCase() { m_backend.stop(); }

    // The month is March 2025 (the harness's "now").
    void theMonthTotalAndTheRows_data() {
        // The JSON array alone; the test wraps it in the {"items": …} envelope.
        QTest::addColumn<QByteArray>("items");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("subtitles");
        QTest::newRow("empty list") << QByteArray("[]") << "S/. 0,00" << QStringList() << QStringList();
        // Both rows are listed, but only the 150 of March counts; adding the 99.5 of February
        // would give 249,50.
        QTest::newRow("another month listed, not totalled")
            << QByteArray(
                   R"([{"id":1,"monto":150,"fecha":"2025-03-05","metodo":"yape","descripcion":"Consulta"},
                              {"id":2,"monto":99.5,"fecha":"2025-02-28","metodo":"efectivo","descripcion":"Curación"}])")
            << "S/. 150,00" << QStringList{"S/. 150,00", "S/. 99,50"}
            << QStringList{"5/3/2025 · yape · Consulta", "28/2/2025 · efectivo · Curación"};
        // The missing amount counts as 0, so the total is 0 + 1234.5, written "1.234,50" with a
        // dot for thousands and a comma for decimals. The time in "2025-03-02T10:00:00" is dropped
        // and the row shows 2/3/2025.
        QTest::newRow("missing monto shows and adds nothing")
            << QByteArray(R"([{"id":1,"fecha":"2025-03-01","metodo":"plin","descripcion":"Sin monto"},
                              {"id":2,"monto":1234.5,"fecha":"2025-03-02T10:00:00","metodo":"tarjeta","descripcion":"Eco"}])")
            << "S/. 1.234,50" << QStringList{"S/. 0,00", "S/. 1.234,50"}
            << QStringList{"1/3/2025 · plin · Sin monto", "2/3/2025 · tarjeta · Eco"};
        // The id is a text here, and the separator stays even with nothing after it.
        QTest::newRow("missing descripcion ends in the separator")
            << QByteArray(R"([{"id":"a","monto":80,"fecha":"2025-03-05","metodo":"yape"}])") << "S/. 80,00"
            << QStringList{"S/. 80,00"} << QStringList{"5/3/2025 · yape · "};
    }
    void theMonthTotalAndTheRows() {
        QFETCH(QByteArray, items);
        QFETCH(QString, total);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, subtitles);
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"items":)" + items + "}");
        Clinic clinic(m_backend, scripted.baseUrl());
        CashScreenState screen;
        // Checks that the model's signals agree with its contents while the rows arrive, so it has
        // to be attached before the load; a mismatch fails the test.
        QAbstractItemModelTester tester(screen.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy totals(&screen, &CashScreenState::totalChanged);
        await(screen._load(false));

        QCOMPARE(scripted.requests().at(0).path, QByteArray("/v1/income"));
        QCOMPARE(screen.monthTotalText(), total);
        // One load announces the total once, for the empty list as well.
        QCOMPARE(totals.count(), 1);
        QCOMPARE(column(screen.model(), IncomeListModel::TitleRole), titles);
        QCOMPARE(column(screen.model(), IncomeListModel::SubtitleRole), subtitles);
        QCOMPARE(screen.monthCaption(), QStringLiteral("Ingresos del mes"));
        QCOMPARE(screen.emptyText(), QStringLiteral("Sin movimientos registrados."));
        QVERIFY(clinic.ui().messages.isEmpty());
        // On the first day of the next month the total starts again.
        clinic.clock.setMs(QDateTime(QDate(2025, 4, 1), QTime(0, 0, 1)).toMSecsSinceEpoch());
        QCOMPARE(screen.monthTotalText(), QStringLiteral("S/. 0,00"));
    }

    // Takes one record through creation, change and deletion. After each step the test compares
    // the backend's copy, the list, the month total and the number of refresh requests, which must
    // grow by exactly one.
    void recordsEditsAndDeletesIncome() {
        Clinic clinic(m_backend);
        CashScreenState screen;
        screen.attachLiveData(&screen);
        await(screen._load(false));
        // Attached after the first load, so it counts only what the three changes cause.
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);

        // New: the amount with blanks, Yape, the day untouched, a blank description.
        QStringList opened;
        clinic.ui().answerWith([&opened](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<IncomeFormState*>(state);
            // The form's defaults, read before anything is typed: "efectivo", the harness's day,
            // and five payment methods.
            opened << form->title() << form->submitText() << form->method() << form->dateText()
                   << QString::number(form->methodOptions().size());
            form->setAmount(QStringLiteral("  150.5 "));
            // Index 1 is "yape", as the stored record shows below; index 0 is the preselected
            // "efectivo".
            form->chooseMethod(1);
            form->setDescription(QStringLiteral("   "));
            form->submit();
            co_return QVariant();
        });
        // An empty optional opens the form for a new income; passing a record, as other tests do,
        // opens it for editing.
        await(screen._openForm(std::nullopt));
        QCOMPARE(opened, (QStringList{"Registrar ingreso", "Guardar", "efectivo", "5/3/2025", "5"}));
        JsonList stored = incomeOnServer(clinic);
        QCOMPARE(stored.size(), std::size_t(1));
        // The blanks around the amount are gone and it is stored as a number, while the blank
        // description is stored as an empty text.
        QCOMPARE(stored[0].at("monto").get<double>(), 150.5);
        QCOMPARE(json::text(stored[0], "metodo"), QStringLiteral("yape"));
        QCOMPARE(json::text(stored[0], "descripcion"), QString());
        QCOMPARE(json::text(stored[0], "fecha"), QStringLiteral("2025-03-05"));
        QCOMPARE(bumps.count(), 1);
        QCOMPARE(titles(screen), QStringList{"S/. 150,50"});
        QCOMPARE(screen.monthTotalText(), QStringLiteral("S/. 150,50"));

        // Edit from the sheet: another day picked in the calendar, limited to 2020 … 2035.
        clinic.ui().answer(QStringLiteral("edit"));
        clinic.ui().answerWith([](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<IncomeFormState*>(state);
            form->setAmount(QStringLiteral("200"));
            // Awaited, so the picked day is in the form before it is submitted.
            co_await form->_pickDate();
            form->submit();
            co_return QVariant();
        });
        // Used up by _pickDate() while the form's answer above is still running. The queue follows
        // the order of asking: sheet, form, calendar.
        clinic.ui().answer(QDate(2025, 2, 20));
        await(screen._showActions(*screen.model()->incomeAt(0)));
        // Entry 0 is the form of the first step; this step added the sheet as 1, the form as 2 and
        // the calendar as 3.
        const auto& sheet = clinic.ui().asked[1];
        QCOMPARE(sheet.kind, QStringLiteral("sheet"));
        QCOMPARE(entriesOf(sheet, {"key", "label", "subtitle", "destructive"}, "|"),
                 (QStringList{"emit|Emitir comprobante SUNAT|Boleta o factura vía ApisPeru|false", "edit|Editar||false",
                              "delete|Eliminar||true"}));
        const auto& date = clinic.ui().asked[3];
        QCOMPARE(date.kind, QStringLiteral("date"));
        // The calendar opens on the record's stored day.
        QCOMPARE(date.properties.value("initial").toDate(), QDate(2025, 3, 5));
        QCOMPARE(date.properties.value("first").toDate(), QDate(2020, 1, 1));
        QCOMPARE(date.properties.value("last").toDate(), QDate(2035, 1, 1));
        stored = incomeOnServer(clinic);
        QCOMPARE(stored[0].at("monto").get<double>(), 200.0);
        QCOMPARE(json::text(stored[0], "fecha"), QStringLiteral("2025-02-20"));
        QCOMPARE(bumps.count(), 2);
        // Listed, but no longer this month's.
        QCOMPARE(titles(screen), QStringList{"S/. 200,00"});
        QCOMPARE(screen.monthTotalText(), QStringLiteral("S/. 0,00"));

        // Delete behind the confirmation.
        clinic.ui().answer(QStringLiteral("delete"));
        // Confirms the deletion. The dialog comes after the sheet, so its answer is queued second.
        clinic.ui().answer(true);
        await(screen._showActions(*screen.model()->incomeAt(0)));
        // Looked up by its component rather than by position, so earlier dialogs do not matter.
        const ScriptedUi::Asked confirm = clinic.ui().lastOf("ConfirmDeleteDialog");
        QCOMPARE(confirm.properties.value("title").toString(), QStringLiteral("Eliminar ingreso"));
        QCOMPARE(confirm.properties.value("message").toString(), QStringLiteral("¿Eliminar el ingreso de S/. 200,00?"));
        QVERIFY(incomeOnServer(clinic).empty());
        QVERIFY(titles(screen).isEmpty());
        QCOMPARE(bumps.count(), 3);
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    // The amount is checked on save; the dialog stays open with the field's message.
    void theAmountRules_data() {
        // An empty error means that the amount is accepted, and only then is `sent` compared.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("sent");
        QTest::newRow("blank") << "  " << "Requerido" << 0.0;
        QTest::newRow("decimal comma, as the lists write it") << "12,50" << "" << 12.5;
        // A dot may be a thousands separator or a decimal point: "1.234" is refused as grouping,
        // while " 80.25 " below passes as 80.25.
        QTest::newRow("grouping refused") << "1.234" << "Escriba el monto sin separador de miles, p. ej. 1234,50" << 0.0;
        QTest::newRow("not a number") << "doce" << "Escriba un monto, p. ej. 1234,50" << 0.0;
        QTest::newRow("blanks around accepted") << " 80.25 " << "" << 80.25;
        // Zero and negative amounts may be recorded as income, although the emission dialog
        // refuses an amount of 0.
        QTest::newRow("zero accepted") << "0" << "" << 0.0;
        QTest::newRow("negative accepted") << "-20" << "" << -20.0;
    }
    void theAmountRules() {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        QFETCH(double, sent);
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"items":[]})"); // the patients the form offers
        // Replies to the creation and to the reload after it; the refused rows never ask for them.
        scripted.enqueueJson(201, R"({"id":"n1"})");
        scripted.enqueueJson(200, R"({"items":[]})");
        Clinic clinic(m_backend, scripted.baseUrl());
        CashScreenState screen;
        QString shown;
        clinic.ui().answerWith([typed, &shown](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<IncomeFormState*>(state);
            form->setAmount(typed);
            form->submit();
            // Read straight after submit() with nothing awaited, so the amount has to be checked
            // before the first request goes out.
            shown = form->amountError();
            co_return QVariant(false); // the user gives up
        });
        await(screen._openForm(std::nullopt));
        QCOMPARE(shown, error);
        if (!error.isEmpty()) {
            QCOMPARE(scripted.requests().size(), 1); // only the patients read
            return;
        }
        // submit() was already under way when the person gave up, and its POST still arrives
        // before _openForm() ends.
        QCOMPARE(scripted.requests().at(1).method, QByteArray("POST"));
        const Json body = Json::parse(scripted.requests().at(1).body.toStdString());
        QCOMPARE(body.at("monto").get<double>(), sent);
        // The JSON type matters as well as the value: a typed "0" has to go out as 0.0, not as the
        // integer 0.
        QVERIFY(body.at("monto").is_number_float());
    }

    // What the form cannot show is still saved right: an unreadable day becomes today, a missing
    // method "efectivo", a method outside the five is kept.
    void editingRecordsTheFormCannotShow_data() {
        // The record as the backend would list it, the method index the form shows for it, and the
        // exact body expected when it is saved untouched.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("methodIndex");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("unreadable fecha")
            << QByteArray(R"({"id":7,"monto":150,"fecha":"05/03/2025","metodo":"plin","descripcion":"A"})")
            << 2
            << QByteArray(
                   R"({"monto":150.0,"metodo":"plin","descripcion":"A","fecha":"2025-03-05","pacienteId":null})");
        // The receipt number is not sent back: the body holds only the five fields of the form.
        QTest::newRow("without metodo")
            << QByteArray(
                   R"({"id":7,"monto":12.5,"fecha":"2025-01-31","descripcion":"B","invoiceNumero":"B001-1"})")
            << 0
            << QByteArray(
                   R"({"monto":12.5,"metodo":"efectivo","descripcion":"B","fecha":"2025-01-31","pacienteId":null})");
        // -1 means that none of the five offered methods is selected. The unknown method is still
        // sent as it was, and the absent description becomes an empty text.
        QTest::newRow("method outside the five")
            << QByteArray(R"({"id":"x-1","monto":30,"fecha":"2025-03-01","metodo":"deposito"})") << -1
            << QByteArray(
                   R"({"monto":30.0,"metodo":"deposito","descripcion":"","fecha":"2025-03-01","pacienteId":null})");
    }
    void editingRecordsTheFormCannotShow() {
        QFETCH(QByteArray, record);
        QFETCH(int, methodIndex);
        QFETCH(QByteArray, sent);
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"items":[]})"); // the patients the form offers
        // Replies to the change and to the reload after it, in that order.
        scripted.enqueueJson(200, "{}");
        scripted.enqueueJson(200, R"({"items":[]})");
        Clinic clinic(m_backend, scripted.baseUrl());
        CashScreenState screen;
        const Json existing = Json::parse(record.toStdString());
        // -2 stands for "never read", since -1 is itself a value the form gives.
        int shownIndex = -2;
        clinic.ui().answerWith([&shownIndex](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<IncomeFormState*>(state);
            shownIndex = form->methodIndex();
            form->submit();
            co_return QVariant();
        });
        // Passing the record opens the form for editing, so submitting sends a PUT to its id
        // instead of a POST.
        await(screen._openForm(existing));
        QCOMPARE(shownIndex, methodIndex);
        QCOMPARE(scripted.requests().size(), 3); // the patients, the change, then the silent reload
        QCOMPARE(scripted.requests().at(0).path, QByteArray("/v1/patients"));
        QCOMPARE(scripted.requests().at(1).method, QByteArray("PUT"));
        // The id goes into the path as text, so the number 7 gives /v1/income/7 and the text "x-1"
        // gives /v1/income/x-1.
        QCOMPARE(scripted.requests().at(1).path,
                 "/v1/income/" + QByteArray::fromStdString(json::text(existing, "id").toStdString()));
        // Compared byte for byte, so the order of the keys and the form 150.0 count too.
        QCOMPARE(scripted.requests().at(1).body, sent);
    }

    void cancellingSendsNothingAndReloadsNothing_data() {
        // "what" picks the step to start. The answer false stands for the Cancel button, an empty
        // QVariant for a dialog closed without a choice; both must have the same effect.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("form cancelled") << "new" << QVariant(false);
        QTest::newRow("form dismissed") << "new" << QVariant();
        QTest::newRow("edit cancelled") << "edit" << QVariant(false);
        QTest::newRow("delete cancelled") << "delete" << QVariant(false);
        QTest::newRow("delete dismissed") << "delete" << QVariant();
        QTest::newRow("emission cancelled") << "emit" << QVariant(false);
        QTest::newRow("emission dismissed") << "emit" << QVariant();
        QTest::newRow("sheet dismissed") << "sheet" << QVariant();
    }
    void cancellingSendsNothingAndReloadsNothing() {
        QFETCH(QString, what);
        QFETCH(QVariant, answer);
        Clinic clinic(m_backend);
        income(clinic, 150, QStringLiteral("2025-03-05"), QStringLiteral("yape"), QStringLiteral("Consulta"));
        CashScreenState screen;
        screen.attachLiveData(&screen);
        await(screen._load(false));
        income(clinic, 80, QStringLiteral("2025-03-04"), QStringLiteral("efectivo"), {}); // a reload would show it
        // Attached after the direct writes, so that only the cancelled step could raise the count.
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);

        clinic.ui().answer(answer);
        const Json first = *screen.model()->incomeAt(0);
        // The edit, delete and emit steps are started directly, without going through the sheet,
        // so that the single queued answer reaches the dialog under test.
        if (what == QLatin1String("new"))
            await(screen._openForm(std::nullopt));
        else if (what == QLatin1String("edit"))
            await(screen._openForm(first));
        else if (what == QLatin1String("delete"))
            await(screen._deleteIncome(first));
        else if (what == QLatin1String("emit"))
            await(screen._emitInvoice(first));
        else
            await(screen._showActions(first));

        // The first answer ends each step; a second entry would mean that something went on after
        // the cancel.
        QCOMPARE(clinic.ui().asked.size(), 1);
        QCOMPARE(bumps.count(), 0);
        QVERIFY(clinic.ui().messages.isEmpty());
        // The second income, stored after the load, is still not listed, which proves that no
        // reload took place.
        QCOMPARE(titles(screen), QStringList{"S/. 150,00"});
        const JsonList stored = incomeOnServer(clinic);
        QCOMPARE(stored.size(), std::size_t(2));
        for (const Json& r : stored)
            QVERIFY(json::isAbsent(r, "invoiceNumero"));
        QVERIFY(await(clinic.providers->billing()->invoices()).empty());
    }

    // The argument of _load() decides how a failure is treated: true keeps it quiet, false reports
    // it. The rows already listed stay after the quiet one.
    void aFailedSilentLoadKeepsTheListAndShowsNothing() {
        Clinic clinic(m_backend);
        income(clinic, 150, QStringLiteral("2025-03-05"), QStringLiteral("yape"), QStringLiteral("Consulta"));
        CashScreenState screen;
        await(screen._load(false));
        // Signing out makes the following loads fail while the list is still filled.
        await(clinic.providers->auth()->signOut());
        // Attached after the first load, so a count of 0 shows that the silent load never touched
        // the loading state.
        QSignalSpy loading(&screen, &CashScreenState::loadingChanged);
        await(screen._load(true));
        QCOMPARE(loading.count(), 0);
        QVERIFY(clinic.ui().messages.isEmpty());
        QCOMPARE(titles(screen), QStringList{"S/. 150,00"});
        // A pull shows the failure.
        await(screen._load(false));
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Sesión expirada. Inicie sesión de nuevo."});
    }

    // The whole road: income recorded, a boleta and a factura issued from it, both listed, one printed.
    void issuesReceiptsFromIncomeAndPrintsOne() {
        // Each part uses what the one before it left behind: the recorded incomes feed the two
        // receipts, and these feed the receipts list and the print, so the order of the parts
        // cannot be changed.
        Clinic clinic(m_backend);
        setUpBilling(clinic);
        CashScreenState cash;
        cash.attachLiveData(&cash);
        await(cash._load(false));
        clinic.ui().answerWith([](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<IncomeFormState*>(state);
            form->setAmount(QStringLiteral("150"));
            form->setDescription(QStringLiteral("Consulta médica general"));
            form->submit();
            co_return QVariant();
        });
        await(cash._openForm(std::nullopt));
        income(clinic, 350, QStringLiteral("2025-03-04"), QStringLiteral("transferencia"), {});
        // The second income was stored behind the screen, so the list has to be loaded again
        // before it shows.
        await(cash._load(true));
        QCOMPARE(titles(cash), (QStringList{"S/. 150,00", "S/. 350,00"}));
        QSignalSpy bumps(clinic.providers->liveData(), &LiveDataCoordinator::refreshRequested);

        // A boleta for the first.
        auto seen = std::make_shared<QStringList>();
        // Two answers for one call: the choice in the sheet, then the dialog it opens.
        clinic.ui().answer(QStringLiteral("emit"));
        clinic.ui().answerWith(emission({{}, {}, QStringLiteral("40000001"), QStringLiteral("Ana Quispe")}, seen));
        await(cash._showActions(*cash.model()->incomeAt(0)));
        // The dialog starts from the income: a whole amount is shown as "150" without decimals,
        // and the labels are those of a boleta, the kind chosen at the start.
        QCOMPARE(*seen, (QStringList{"150", "Consulta médica general", "DNI cliente", "Nombre cliente"}));
        QCOMPARE(clinic.ui().asked.last().component, QStringLiteral("InvoiceEmitDialog"));
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Comprobante B001-00000001 emitido"});
        // Only the first income has a receipt; the second row keeps an empty number.
        QCOMPARE(column(cash.model(), IncomeListModel::InvoiceNumberRole), (QStringList{"B001-00000001", ""}));
        QCOMPARE(bumps.count(), 0); // an emission reloads this screen only

        // The sheet now names the receipt instead of offering a second one, and opens its PDF in
        // the share sheet, named after it.
        clinic.ui().answer(QStringLiteral("receipt"));
        clinic.ui().answer(QVariant()); // the share sheet dismissed
        await(cash._showActions(*cash.model()->incomeAt(0)));
        const auto& askedNow = clinic.ui().asked;
        // The last dialog asked for is the share sheet, so the sheet with the entries is the one
        // before it.
        const QStringList entries = entriesOf(askedNow.at(askedNow.size() - 2), {"label", "subtitle"});
        QCOMPARE(entries, (QStringList{"Comprobante B001-00000001 | Ver PDF", "Editar | ", "Eliminar | "}));
        QCOMPARE(askedNow.last().properties.value("title").toString(), QStringLiteral("B001-00000001.pdf"));
        // Still only the message of the emission: dismissing the share sheet says nothing.
        QCOMPARE(clinic.ui().messageTexts().size(), 1);

        // A factura for the second, the legal name looked up from the RUC.
        clinic.ui().answer(QStringLiteral("emit"));
        clinic.ui().answerWith([](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<InvoiceEmitState*>(state);
            form->chooseKind(QStringLiteral("01"));
            form->setDocumentNumber(QStringLiteral(" 20512345678 "));
            // Has to end before the submit, because it fills in the legal name, and without a name
            // the issue would be refused. The amount is left at the income's 350.
            co_await form->_lookupRuc();
            co_await form->_submit();
            co_return QVariant(false);
        });
        await(cash._showActions(*cash.model()->incomeAt(1)));
        QCOMPARE(clinic.ui().messageTexts().last(), QStringLiteral("Comprobante F001-00000001 emitido"));
        // The register as its rows draw it: date · method · description, the receipt, the amount.
        QCOMPARE_GOLDEN(rowsOf(*cash.model(), {IncomeListModel::SubtitleRole, IncomeListModel::InvoiceNumberRole,
                                               IncomeListModel::TitleRole}),
                        "cash-income");

        // Both listed, newest first, accepted by (simulated) SUNAT.
        BillingScreenState receipts;
        // Attached before the load, so that it sees the rows being added.
        QAbstractItemModelTester tester(receipts.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        await(receipts._load(false));
        // The factura was issued last and therefore comes first, which makes the boleta row 1 in
        // the download below.
        QCOMPARE(column(receipts.model(), InvoiceListModel::TitleRole),
                 (QStringList{"F001-00000001 · Factura electrónica", "B001-00000001 · Boleta de venta electrónica"}));
        QCOMPARE(column(receipts.model(), InvoiceListModel::Line1Role),
                 (QStringList{"INVERSIONES MÉDICAS ANDINAS S.A.C. · S/. 350,00", "Ana Quispe · S/. 150,00"}));
        QCOMPARE(column(receipts.model(), InvoiceListModel::ToneRole), (QStringList{"success", "success"}));

        // The boleta's PDF: the share sheet named after it, then the print dialog.
        clinic.ui().answer(QStringLiteral("print"));
        clinic.ui().answer(true);
        await(receipts._downloadPdf(*receipts.model()->invoiceAt(1)));
        const auto& share = clinic.ui().asked.at(clinic.ui().asked.size() - 2);
        QCOMPARE(share.properties.value("title").toString(), QStringLiteral("B001-00000001.pdf"));
        const auto& print = clinic.ui().asked.last();
        QCOMPARE(print.kind, QStringLiteral("print"));
        QCOMPARE(print.properties.value("name").toString(), QStringLiteral("B001-00000001"));
        const QByteArray pdf = print.properties.value("bytes").toByteArray();
        // The document reads from this buffer, so the buffer is declared first: locals are
        // destroyed in reverse order, and it outlives the document.
        QBuffer buffer;
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        QCOMPARE(document.status(), QPdfDocument::Status::Ready);
        QVERIFY(document.pageCount() >= 1);
        // A readable page proves little by itself; the number and the client in its text show that
        // it is the right receipt.
        const QString text = pdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("B001-00000001")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Ana Quispe")));
        // The two emission messages are still the only ones, so sharing and printing added none.
        QCOMPARE(clinic.ui().messageTexts().size(), 2);
    }

    // The issue request, read off the wire: keys in order, the income's id as received.
    void theIssueRequest_data() {
        QTest::addColumn<QByteArray>("income");
        QTest::addColumn<Emission>("typed");
        QTest::addColumn<QByteArray>("sent"); // empty: refused with `message`, nothing sent
        QTest::addColumn<QString>("message");
        // The integer 150 goes out as 150.0 and the id 41 stays a number. The blanks around the
        // name are trimmed, and an income without a patient sends null.
        QTest::newRow("150 issues the real 150")
            << QByteArray(R"({"id":41,"monto":150,"descripcion":"Consulta"})")
            << Emission{{}, {}, QStringLiteral("40000001"), QStringLiteral(" Ana ")}
            << QByteArray(R"({"tipoDoc":"03","monto":150.0,"descripcion":"Consulta","incomeId":41,"patientId":null,)"
                          R"("cliente":{"tipoDoc":"1","numDoc":"40000001","rznSocial":"Ana"}})")
            << "Comprobante B001-9 emitido";
        // The typed "12,5" replaces the income's 3, and an income without a description gets
        // "Consulta médica".
        QTest::newRow("12,5 is 12.5, a text id stays text")
            << QByteArray(R"({"id":"inc-7","monto":3})")
            << Emission{{}, QStringLiteral("12,5"), QStringLiteral("40000001"), QStringLiteral("Ana")}
            << QByteArray(R"({"tipoDoc":"03","monto":12.5,"descripcion":"Consulta médica","incomeId":"inc-7",)"
                          R"("patientId":null,"cliente":{"tipoDoc":"1","numDoc":"40000001","rznSocial":"Ana"}})")
            << "Comprobante B001-9 emitido";
        // Changing the kind keeps what is in the client fields, but the client's code follows the
        // final kind: "1" for a boleta, even with an eleven-digit number, and "6" for the factura
        // in the next row.
        QTest::newRow("factura then boleta keeps RUC and name, client code 1")
            << QByteArray(R"({"id":5,"monto":90,"descripcion":"Curación"})")
            << Emission{QStringLiteral("01>03"), {}, QStringLiteral("20512345678"), QStringLiteral("ACME S.A.C.")}
            << QByteArray(R"({"tipoDoc":"03","monto":90.0,"descripcion":"Curación","incomeId":5,"patientId":null,)"
                          R"("cliente":{"tipoDoc":"1","numDoc":"20512345678","rznSocial":"ACME S.A.C."}})")
            << "Comprobante B001-9 emitido";
        QTest::newRow("factura") << QByteArray(R"({"id":5,"monto":90})")
                                 << Emission{QStringLiteral("01"), {}, QStringLiteral("20512345678"), QStringLiteral("ACME")}
                                 << QByteArray(R"({"tipoDoc":"01","monto":90.0,"descripcion":"Consulta médica",)"
                                               R"("incomeId":5,"patientId":null,)"
                                               R"("cliente":{"tipoDoc":"6","numDoc":"20512345678","rznSocial":"ACME"}})")
                                 << "Comprobante B001-9 emitido";
        QTest::newRow("0 refused") << QByteArray(R"({"id":5,"monto":0})")
                                   << Emission{{}, {}, QStringLiteral("40000001"), QStringLiteral("Ana")} << QByteArray()
                                   << "Monto inválido";
        // The income has no amount at all, so only the typed text is judged. As in the income
        // form, "1.234,50" is refused rather than converted.
        QTest::newRow("grouping refused") << QByteArray(R"({"id":5})")
                                          << Emission{{}, QStringLiteral("1.234,50"), QStringLiteral("1"), QStringLiteral("A")}
                                          << QByteArray() << "Escriba el monto sin separador de miles, p. ej. 1234,50";
        // Three blanks count as a missing document number.
        QTest::newRow("client missing") << QByteArray(R"({"id":5,"monto":10})")
                                        << Emission{{}, {}, QStringLiteral("   "), QStringLiteral("Ana")} << QByteArray()
                                        << "Complete datos del cliente";
    }
    void theIssueRequest() {
        QFETCH(QByteArray, income);
        QFETCH(Emission, typed);
        QFETCH(QByteArray, sent);
        QFETCH(QString, message);
        TestHttpServer scripted;
        // One reply for the issue and one for the reload of the income list after it.
        scripted.enqueueJson(201, R"({"id":"i9","numero":"B001-9"})");
        scripted.enqueueJson(200, R"({"items":[]})");
        Clinic clinic(m_backend, scripted.baseUrl());
        CashScreenState cash;
        Emission e = typed;
        // "01>03" becomes two choices made one after the other. An empty kind gives an empty list,
        // so the dialog keeps its own starting kind.
        const QStringList kinds = typed.kind.split(QLatin1Char('>'), Qt::SkipEmptyParts);
        // Cleared so that emission() does not choose a kind again, with the unsplit text.
        e.kind.clear();
        clinic.ui().answerWith([e, kinds](QObject* state, QVariantMap props) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<InvoiceEmitState*>(state);
            for (const QString& k : kinds)
                form->chooseKind(k);
            // The action made here is a temporary whose captures are read while it runs. It lives
            // to the end of the full expression, so the co_await has to stay in the same
            // statement.
            co_return co_await emission(e)(state, props);
        });
        await(cash._emitInvoice(Json::parse(income.toStdString())));

        // A refusal has to be decided in the dialog: one message, and not a single request, so no
        // reload either.
        if (sent.isEmpty()) {
            QVERIFY(scripted.requests().isEmpty());
            QCOMPARE(clinic.ui().messages.size(), 1);
            QCOMPARE(clinic.ui().messages[0].text, message);
            QCOMPARE(clinic.ui().messages[0].durationMs, 4000);
            return;
        }
        QCOMPARE(scripted.requests().at(0).method, QByteArray("POST"));
        QCOMPARE(scripted.requests().at(0).path, QByteArray("/v1/invoices"));
        // Compared as raw bytes, which fixes the order of the keys and the way the numbers are
        // written.
        QCOMPARE(scripted.requests().at(0).body, sent);
        QCOMPARE(clinic.ui().messageTexts(), QStringList{message});
        QCOMPARE(scripted.requests().at(1).path, QByteArray("/v1/income")); // the silent reload
    }

    void aFailedIssueKeepsTheDialogOpenWithWhatWasTyped() {
        TestHttpServer scripted;
        scripted.enqueueJson(409, R"({"error":"La facturación electrónica no está activada. Configúrela en Clínica."})");
        Clinic clinic(m_backend, scripted.baseUrl());
        // Built directly, without a screen or a dialog, so the test can look at the state while
        // the request is pending and after it has failed.
        InvoiceEmitState form(Json::parse(R"({"id":3,"monto":70})"));
        form.setDocumentNumber(QStringLiteral("40000001"));
        form.setBusinessName(QStringLiteral("Ana"));
        QSignalSpy busy(&form, &InvoiceEmitState::busyChanged);
        // The coroutine runs at once up to its first wait, so submitting() is already true before
        // anything is awaited.
        QCoro::Task<> sending = form._submit();
        QVERIFY(form.submitting());
        await(std::move(sending));
        QVERIFY(!form.submitting());
        // One change when the sending starts and one when it ends, also when it fails.
        QCOMPARE(busy.count(), 2);
        // Finishing is what would close the dialog; an unfinished state leaves it open with the
        // fields as typed.
        QVERIFY(!form.isFinished());
        QCOMPARE(form.documentNumber(), QStringLiteral("40000001"));
        QCOMPARE(form.amount(), QStringLiteral("70"));
        QCOMPARE(clinic.ui().messageTexts(),
                 QStringList{"La facturación electrónica no está activada. Configúrela en Clínica."});
    }

    // Dismissed while "Emitir" runs (Esc, a click outside): the receipt the backend issues is still
    // announced and the list reloaded, so nobody issues it twice; "Cancelar" waits too.
    void aDialogDismissedWhileIssuingStillAppliesTheReceipt() {
        Clinic clinic(m_backend);
        setUpBilling(clinic);
        income(clinic, 80.5, QStringLiteral("2025-03-05"), QStringLiteral("efectivo"), QStringLiteral("Consulta"));
        CashScreenState cash;
        await(cash._load(false));
        bool cancelIgnored = false;
        clinic.ui().answerWith([&cancelIgnored](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<InvoiceEmitState*>(state);
            form->setDocumentNumber(QStringLiteral("40000001"));
            form->setBusinessName(QStringLiteral("Ana Quispe"));
            // Starts the issue without waiting for it, so that the cancel and the dismissal below
            // both happen while the request is under way.
            form->submit();
            form->cancel();
            // Both parts are needed: the request still runs, and the cancel has not finished the
            // dialog.
            cancelIgnored = form->submitting() && !form->isFinished();
            co_return QVariant(); // dismissed before the backend answers
        });
        // Ends only when the pending issue has been applied, although the dialog's answer came
        // earlier; otherwise the checks below could run before the reply.
        await(cash._emitInvoice(*cash.model()->incomeAt(0)));
        QVERIFY(cancelIgnored);
        QCOMPARE(clinic.ui().messageTexts(), QStringList{"Comprobante B001-00000001 emitido"});
        QCOMPARE(column(cash.model(), IncomeListModel::InvoiceNumberRole), QStringList{"B001-00000001"});
    }

    // In the real window: while "Emitir" runs, Esc does not close the dialog, and the issued
    // receipt shows in the reloaded list.
    void theEmissionDialogStaysOpenWhileIssuing() {
        Clinic clinic(m_backend);
        setUpBilling(clinic);
        income(clinic, 80.5, QStringLiteral("2025-03-05"), QStringLiteral("efectivo"), QStringLiteral("Consulta"));
        // Set before the workspace is built and the dialog opened; from here on the dialogs are
        // real and no queued answer closes them.
        clinic.providers->setUi(std::make_unique<QmlUi>()); // the real dialogs
        Workspace workspace(clinic);
        auto* cash = workspace.show<CashScreenState>(AppSection::cash);
        QVERIFY(cash);
        // Kept instead of awaited: it ends only when the dialog does, and the test has to press
        // the dialog's buttons first.
        QCoro::Task<> emitting = cash->_emitInvoice(*cash->model()->incomeAt(0));
        QObject* dialog = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                dialog = workspace.find<QObject>(QStringLiteral("invoiceEmitDialog"));
                // `opened` turns true only when the opening transition is over, so nothing is
                // pressed in a dialog that is still appearing.
                return dialog && dialog->property("opened").toBool();
            },
            10000));
        auto* form = workspace.find<InvoiceEmitState>();
        QVERIFY(form);
        QCOMPARE(dialog->property("closePolicy").toInt() & 0x1, 0x1); // Esc closes it before "Emitir"
        form->setDocumentNumber(QStringLiteral("40000001"));
        form->setBusinessName(QStringLiteral("Ana Quispe"));
        auto* submit = workspace.find<QQuickItem>(QStringLiteral("invoiceEmitSubmit"));
        QVERIFY(submit);
        // Emits the button's signal directly, with no mouse position involved; the issue has
        // started when this returns.
        QMetaObject::invokeMethod(submit, "clicked");
        QVERIFY(form->submitting());
        QCOMPARE(dialog->property("closePolicy").toInt(), 0); // Popup.NoAutoClose
        QTest::keyClick(workspace.app.window, Qt::Key_Escape);
        // The backend has not been waited for yet, so the key arrives while the issue is pending
        // and the dialog must still be showing.
        QVERIFY(dialog->property("visible").toBool());
        // Runs the event loop until the reply has arrived, the dialog has closed and the list has
        // been reloaded.
        await(std::move(emitting));
        QCOMPARE(column(cash->model(), IncomeListModel::InvoiceNumberRole), QStringList{"B001-00000001"});
    }

    // An income may name the patient who paid: the form offers the clinic's patients (or none),
    // the backend keeps her, and the receipt for that income starts with her DNI and name.
    void anIncomeNamesItsPatientAndTheReceiptStartsWithHer() {
        // Follows one patient from the form's options through the stored income and the form
        // opened again to the receipt's client fields.
        Clinic clinic(m_backend);
        const Json ana = clinic.patient(QStringLiteral("Ana Quispe"), QStringLiteral("45678912"));
        clinic.patient(QStringLiteral("Luis Rojas"), QStringLiteral("11223344"));
        CashScreenState screen;
        await(screen._load(false));

        QStringList offered;
        int shownIndex = -2;
        clinic.ui().answerWith([&offered, &shownIndex](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<IncomeFormState*>(state);
            // Each option adds one entry, written as label and detail, so a position in `offered`
            // is also an index in the form's options.
            for (const QVariant& o : form->patientOptions())
                offered << o.toMap().value("label").toString() + "|" + o.toMap().value("detail").toString();
            shownIndex = form->patientIndex();
            // Gives 1 here, because the entry for no patient takes index 0.
            form->choosePatient(offered.indexOf(QStringLiteral("Ana Quispe|DNI: 45678912")));
            form->setAmount(QStringLiteral("80"));
            form->submit();
            co_return QVariant();
        });
        await(screen._openForm(std::nullopt));
        QCOMPARE(offered,
                 (QStringList{"Sin paciente|", "Ana Quispe|DNI: 45678912", "Luis Rojas|DNI: 11223344"}));
        QCOMPARE(shownIndex, 0);
        const JsonList stored = incomeOnServer(clinic);
        QCOMPARE(stored.size(), std::size_t(1));
        // The income stores the patient's id; both ids are compared as text, so it does not matter
        // whether they are numbers or strings.
        QCOMPARE(json::text(stored[0], "pacienteId"), json::text(ana, "id"));

        // Edited, the form shows her again.
        int editIndex = -2;
        clinic.ui().answerWith([&editIndex](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            editIndex = qobject_cast<IncomeFormState*>(state)->patientIndex();
            co_return QVariant(false);
        });
        await(screen._openForm(*screen.model()->incomeAt(0)));
        // The form finds the patient's place from the stored id: index 1, the same as when she was
        // chosen.
        QCOMPARE(editIndex, 1);

        // The receipt starts with her document and name: a boleta to a DNI.
        auto seen = std::make_shared<QStringList>();
        // Records how the dialog starts and leaves it without issuing. Nothing is typed, so the
        // number and the name can only come from the income's patient.
        clinic.ui().answerWith([seen](QObject* state, QVariantMap) -> QCoro::Task<QVariant> {
            auto* form = qobject_cast<InvoiceEmitState*>(state);
            *seen << form->documentLabel() << form->documentNumber() << form->businessName()
                  << form->kindOptions().at(form->kindIndex()).toMap().value("label").toString();
            co_return QVariant(false);
        });
        await(screen._emitInvoice(*screen.model()->incomeAt(0)));
        QCOMPARE(*seen, (QStringList{"DNI cliente", "45678912", "Ana Quispe", "Boleta"}));
        QVERIFY(clinic.ui().messages.isEmpty());
    }

    // In the real window: "Emitir" with the client fields blank names each one under it, as every
    // form does, besides the passing message; the income form shows its patient field.
    void missingClientDataShowsUnderTheFields() {
        // Goes through two dialogs in one window. Each is opened by a pending coroutine, examined,
        // and then cancelled so that the coroutine can end.
        Clinic clinic(m_backend);
        clinic.patient(QStringLiteral("Ana Quispe"), QStringLiteral("45678912"));
        income(clinic, 80.5, QStringLiteral("2025-03-05"), QStringLiteral("efectivo"),
               QStringLiteral("Consulta"));
        clinic.providers->setUi(std::make_unique<QmlUi>()); // the real dialogs
        Workspace workspace(clinic);
        auto* cash = workspace.show<CashScreenState>(AppSection::cash);
        QVERIFY(cash);

        QCoro::Task<> emitting = cash->_emitInvoice(*cash->model()->incomeAt(0));
        InvoiceEmitState* form = nullptr;
        // The dialog is built some time after the call, so the test waits for its state object and
        // keeps the pointer found.
        QVERIFY(
            QTest::qWaitFor([&] { return (form = workspace.find<InvoiceEmitState>()) != nullptr; }, 10000));
        workspace.app.settle();
        auto* documentError = workspace.find<QQuickItem>(QStringLiteral("invoiceDocumentError"));
        auto* nameError = workspace.find<QQuickItem>(QStringLiteral("invoiceNameError"));
        auto* submit = workspace.find<QQuickItem>(QStringLiteral("invoiceEmitSubmit"));
        QVERIFY(documentError && nameError && submit);
        // The fields are blank already but not yet marked: the errors belong to a press of the
        // button, not to the opening.
        QVERIFY(!documentError->isVisible());
        QVERIFY(!nameError->isVisible());

        QMetaObject::invokeMethod(submit, "clicked");
        workspace.app.settle();
        QVERIFY(documentError->isVisible());
        QCOMPARE(documentError->property("text").toString(), QStringLiteral("Requerido"));
        QVERIFY(nameError->isVisible());
        QCOMPARE(nameError->property("text").toString(), QStringLiteral("Requerido"));

        // The document typed, only the name is still asked for; nothing was sent.
        form->setDocumentNumber(QStringLiteral("40000001"));
        // A second press checks again: the document's error goes away and the name's stays.
        QMetaObject::invokeMethod(submit, "clicked");
        workspace.app.settle();
        QVERIFY(!documentError->isVisible());
        QCOMPARE(nameError->property("text").toString(), QStringLiteral("Requerido"));
        QVERIFY(!form->submitting());
        auto* cancel = workspace.find<QQuickItem>(QStringLiteral("invoiceEmitCancel"));
        QVERIFY(cancel);
        // Ends the pending emission. Without it the await below would have nothing to finish it.
        QMetaObject::invokeMethod(cancel, "clicked");
        await(std::move(emitting));
        QVERIFY(await(clinic.providers->billing()->invoices()).empty());

        // The income form's patient field: none chosen, the clinic's patient offered.
        QCoro::Task<> opening = cash->_openForm(std::nullopt);
        QQuickItem* patientField = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                return (patientField = workspace.find<QQuickItem>(QStringLiteral("incomePatientField"))) !=
                       nullptr;
            },
            10000));
        workspace.app.settle();
        QVERIFY(patientField->isVisible());
        QCOMPARE(patientField->property("label").toString(), QStringLiteral("Paciente"));
        QCOMPARE(patientField->property("chosenText").toString(), QStringLiteral("Sin paciente"));
        // The entry for no patient and the one patient of this clinic.
        QCOMPARE(patientField->property("options").toList().size(), 2);
        auto* formCancel = workspace.find<QQuickItem>(QStringLiteral("incomeFormCancel"));
        QVERIFY(formCancel);
        QMetaObject::invokeMethod(formCancel, "clicked");
        await(std::move(opening));
        // Still only the income created at the start, so cancelling the form stored nothing.
        QCOMPARE(incomeOnServer(clinic).size(), std::size_t(1));
    }

    // The month total follows the clock's month while the screen stays open.
    void theMonthTotalFollowsTheClocksMonth() {
        // One income on each side of the month's end, so the total shows which month is being
        // counted: 150 for March, 20.50 for April.
        TestHttpServer scripted;
        scripted.enqueueJson(200, R"({"items":[{"id":1,"monto":150,"fecha":"2025-03-31","metodo":"yape"},
                                               {"id":2,"monto":20.5,"fecha":"2025-04-01","metodo":"yape"}]})");
        Clinic clinic(m_backend, scripted.baseUrl());
        // Set before the screen exists, one minute before midnight on the last day of March.
        clinic.clock.setMs(QDateTime(QDate(2025, 3, 31), QTime(23, 59)).toMSecsSinceEpoch());
        CashScreenState screen;
        await(screen._load(false));
        QCOMPARE(screen.monthTotalText(), QStringLiteral("S/. 150,00"));
        // The timer is found by its object name and its timeout emitted by hand, so the test does
        // not wait for real time to pass.
        auto* timer = screen.findChild<QTimer*>(QStringLiteral("monthTimer"));
        QVERIFY(timer && timer->isActive());
        QSignalSpy totals(&screen, &CashScreenState::totalChanged);

        QMetaObject::invokeMethod(timer, "timeout"); // the same month: nothing changes
        QCOMPARE(totals.count(), 0);
        // 23:59:00 plus 60 seconds is exactly 00:00:00 on 1 April, the first moment that counts as
        // the new month.
        clinic.clock.advanceSeconds(60); // local midnight: April
        QMetaObject::invokeMethod(timer, "timeout");
        QCOMPARE(totals.count(), 1);
        QCOMPARE(screen.monthTotalText(), QStringLiteral("S/. 20,50"));
        // A further tick in the same month must stay silent: the signal follows a change of month,
        // not each timeout.
        QMetaObject::invokeMethod(timer, "timeout");
        QCOMPARE(totals.count(), 1);
    }

    void theRucLookUp_data() {
        QTest::addColumn<QString>("ruc");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply"); // empty: nothing asked
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // The blanks are trimmed before the length is judged, so these thirteen characters are a
        // valid RUC of eleven.
        QTest::newRow("razonSocial") << " 20512345678 " << 200 << QByteArray(R"({"razonSocial":"ACME S.A.C."})")
                                     << "ACME S.A.C." << "";
        QTest::newRow("nombre") << "20512345678" << 200 << QByteArray(R"({"nombre":"ACME"})") << "ACME" << "";
        // The name is also found one level down, inside "data".
        QTest::newRow("under data") << "20512345678" << 200 << QByteArray(R"({"data":{"razonSocial":"ACME DATA"}})")
                                    << "ACME DATA" << "";
        // A reply without a name is no error: the typed "Escrito" stays and no message appears.
        QTest::newRow("no name leaves the field") << "20512345678" << 200 << QByteArray(R"({"ruc":"20512345678"})")
                                                  << "Escrito" << "";
        QTest::newRow("not found") << "20000000000" << 404 << QByteArray(R"({"error":"RUC no encontrado"})")
                                   << "Escrito" << "RUC no encontrado";
        // Only eleven characters start a look-up; ten here and twelve in the next row end it
        // without a request or a message.
        QTest::newRow("ten characters: nothing") << "2051234567" << 200 << QByteArray() << "Escrito" << "";
        QTest::newRow("twelve characters: nothing") << "205123456789" << 200 << QByteArray() << "Escrito" << "";
    }
    void theRucLookUp() {
        QFETCH(QString, ruc);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TestHttpServer scripted;
        // A reply is queued even for the rows that must not ask, so a wrong request would be
        // answered and then show up in requests().
        scripted.enqueueJson(status, reply.isEmpty() ? QByteArray("{}") : reply);
        Clinic clinic(m_backend, scripted.baseUrl());
        InvoiceEmitState form(Json::parse(R"({"id":3,"monto":70})"));
        // The look-up is tried on a factura, whose labels ask for a RUC and a legal name.
        form.chooseKind(QStringLiteral("01"));
        QVERIFY(form.offersRucLookup());
        QCOMPARE(form.documentLabel(), QStringLiteral("RUC cliente"));
        QCOMPARE(form.nameLabel(), QStringLiteral("Razón social"));
        form.setDocumentNumber(ruc);
        form.setBusinessName(QStringLiteral("Escrito"));
        QCoro::Task<> looking = form._lookupRuc();
        // Read before the await: the flag is raised at once when a request goes out, and never
        // when the length is wrong.
        QCOMPARE(form.lookingUp(), !reply.isEmpty());
        await(std::move(looking));
        QVERIFY(!form.lookingUp());
        QCOMPARE(form.businessName(), name);
        if (reply.isEmpty()) {
            QVERIFY(scripted.requests().isEmpty());
        } else {
            QCOMPARE(scripted.requests().at(0).method, QByteArray("GET"));
            QCOMPARE(scripted.requests().at(0).path, "/v1/ruc/" + ruc.trimmed().toLatin1());
        }
        QCOMPARE(clinic.ui().messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    void thePdfReply_data() {
        // Only the frame of a PDF. The bytes are never opened here, just compared at the print
        // dialog, so they need not form a readable document.
        const QByteArray pdf = "%PDF-1.4\n" + QByteArray(200, 'x') + "\n%%EOF\n";
        const QString encoded = base64::encode(pdf);
        QString wrapped;
        // Cuts the text into lines of 76 characters with a line break after each, the last one
        // included; the decoder has to skip these breaks.
        for (qsizetype i = 0; i < encoded.size(); i += 76)
            wrapped += encoded.mid(i, 76) + QStringLiteral("\r\n");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QVariant>("printAnswer");
        QTest::addColumn<QByteArray>("printed"); // empty: nothing reaches the print dialog
        QTest::addColumn<QString>("message");
        // Builds a reply with one key, so the rows can put the same content under "pdf" or "data".
        auto reply = [](const char* key, const QString& text) {
            Json j = Json::object();
            j[key] = text.toStdString();
            return QByteArray::fromStdString(j.dump());
        };
        QTest::newRow("pdf") << 200 << reply("pdf", encoded) << QVariant(true) << pdf << "";
        QTest::newRow("only data") << 200 << reply("data", encoded) << QVariant(true) << pdf << "";
        QTest::newRow("lines of 76") << 200 << reply("pdf", wrapped) << QVariant(true) << pdf << "";
        // An unanswered print dialog is a choice and not a failure, so the bytes get that far and
        // no message follows.
        QTest::newRow("print cancelled") << 200 << reply("pdf", encoded) << QVariant() << pdf << "";
        QTest::newRow("neither") << 200 << QByteArray(R"({"filename":"x.pdf"})") << QVariant() << QByteArray()
                                 << "Exception: PDF no disponible";
        // The '%' follows eight valid characters and is reported as the ninth, so the position
        // counts from one.
        QTest::newRow("malformed") << 200 << reply("pdf", QStringLiteral("JVBERi0x%jQ=")) << QVariant() << QByteArray()
                                   << "FormatException: Invalid character '%' (at character 9)";
        QTest::newRow("backend failure") << 404 << QByteArray(R"({"error":"Comprobante no encontrado"})") << QVariant()
                                         << QByteArray() << "Comprobante no encontrado";
    }
    void thePdfReply() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QVariant, printAnswer);
        QFETCH(QByteArray, printed);
        QFETCH(QString, message);
        TestHttpServer scripted;
        // The first reply fills the list with one receipt, the second answers the request for its
        // PDF.
        scripted.enqueueJson(200, R"({"items":[{"id":12,"numero":"B001-3","tipoLabel":"Boleta","monto":20}]})");
        scripted.enqueueJson(status, reply);
        Clinic clinic(m_backend, scripted.baseUrl());
        BillingScreenState screen;
        await(screen._load(false));
        // `sunatAccepted` missing: the orange badge.
        QCOMPARE(column(screen.model(), InvoiceListModel::ToneRole), QStringList{"warning"});
        // Answers are queued only for the rows that reach the dialogs; in the others the failure
        // comes first and nothing may be asked.
        if (!printed.isEmpty()) {
            clinic.ui().answer(QStringLiteral("print")); // in the share sheet
            clinic.ui().answer(printAnswer);
        }
        await(screen._downloadPdf(*screen.model()->invoiceAt(0)));

        QCOMPARE(scripted.requests().at(1).method, QByteArray("POST"));
        // The receipt's numeric id 12 goes into the path, and the body is an empty object.
        QCOMPARE(scripted.requests().at(1).path, QByteArray("/v1/invoices/12/pdf"));
        QCOMPARE(scripted.requests().at(1).body, QByteArray("{}"));
        if (printed.isEmpty()) {
            QVERIFY(clinic.ui().asked.isEmpty());
        } else {
            QCOMPARE(clinic.ui().asked.size(), 2);
            QCOMPARE(clinic.ui().asked[0].properties.value("title").toString(), QStringLiteral("B001-3.pdf"));
            // The decoded bytes equal the original in each of these rows, whichever key held them
            // and whether or not the text was wrapped.
            QCOMPARE(clinic.ui().asked[1].properties.value("bytes").toByteArray(), printed);
        }
        QCOMPARE(clinic.ui().messageTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        // A failed download leaves the receipts list as it was.
        QCOMPARE(screen.model()->count(), 1);
    }

    // In the real window: "Ir a Caja" on the empty receipts list switches the workspace; the caja
    // builds rows only as they scroll into view.
    void theScreensInTheWindow() {
        Clinic clinic(m_backend);
        // Sixty rows are far more than the window shows at once. The day runs from 1 to 5 and
        // starts again, so it stays one digit and "2025-03-0%1" is a valid date.
        for (int i = 0; i < 60; ++i)
            income(clinic, 10 + i, QStringLiteral("2025-03-0%1").arg(1 + i % 5), QStringLiteral("efectivo"),
                   QStringLiteral("Consulta %1").arg(i));
        Workspace workspace(clinic);
        auto* receipts = workspace.show<BillingScreenState>(AppSection::billing);
        QVERIFY(receipts);
        auto* empty = workspace.find<QQuickItem>(QStringLiteral("invoicesEmpty"));
        QVERIFY(empty && empty->isVisible());
        auto* toCash = workspace.find<QQuickItem>(QStringLiteral("invoicesToCash"));
        QVERIFY(toCash);
        QMetaObject::invokeMethod(toCash, "clicked");
        CashScreenState* cash = nullptr;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Waits until the screen exists and has finished loading; before that the list
                // could still be empty.
                cash = workspace.find<CashScreenState>();
                return cash && !cash->loading();
            },
            10000));
        QCOMPARE(workspace.shell->property("selectedSection").toInt(), int(AppSection::cash));
        workspace.app.settle();
        auto* list = workspace.find<QQuickItem>(QStringLiteral("incomeList"));
        QVERIFY(list);
        // The list knows all 60 incomes, while the count below looks at the rows really built.
        QCOMPARE(list->property("count").toInt(), 60);
        int built = 0;
        auto* content = list->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        // Rows are told apart by their object name, so that other children of the content item are
        // not counted.
        for (QQuickItem* item : content->childItems())
            built += item->objectName().startsWith(QStringLiteral("incomeRow_")) ? 1 : 0;
        // The lower limit catches a list that draws nothing, the upper one a list that builds its
        // rows without waiting for the scroll.
        QVERIFY2(built > 0 && built < 30, qPrintable(QString::number(built)));
        auto* total = workspace.find<QQuickItem>(QStringLiteral("cashMonthTotal"));
        QVERIFY(total);
        QCOMPARE(total->property("text").toString(), cash->monthTotalText());
    }
};

// Runs with a full GUI application, which the tests that open a window need.
QTEST_MAIN(TestCashScreens)
#include "tst_cash_screens.moc"
