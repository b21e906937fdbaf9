/*
 * Runs the cash register screen: it loads the income list into the model, derives the month's
 * total from it, and takes each entry through its action sheet to the form, the deletion or the
 * receipt. The dialogs only collect answers; the repository calls are made here. Each step that
 * waits takes a still-shown guard first and tests it before touching the screen again, since the
 * page may close meanwhile. The total is never stored, so totalChanged is what makes QML read it
 * anew.
 */
#include "features/cash/CashScreenState.h"

#include "di/AppProviders.h"
#include "domain/Cash.h"
#include "domain/Formats.h"
#include "features/billing/InvoiceEmitState.h"
#include "features/billing/BillingScreenState.h"
#include "features/cash/IncomeFormState.h"
#include "features/shared/ActionSheet.h"
#include "features/shared/ConfirmDeleteDialog.h"
#include "screen/Outcome.h"
#include "services/SanviraRepository.h"

namespace {
// The sheet's name for each action.
QString keyOf(cash::IncomeAction::Kind kind) {
    switch (kind) {
    case cash::IncomeAction::emitReceipt: return QStringLiteral("emit");
    case cash::IncomeAction::viewReceipt: return QStringLiteral("receipt");
    case cash::IncomeAction::edit: return QStringLiteral("edit");
    case cash::IncomeAction::remove: return QStringLiteral("delete");
    }
    // Reached only by a value outside the enum; the switch has no default, so a compiler can warn
    // when a new kind lacks a key.
    return {};
}
} // namespace

CashScreenState::CashScreenState(QObject* parent) : ScreenState(parent), m_monthTimer(this) {
    // Every new list resets the model, even one of the same length, so changed amounts reach the
    // total where countChanged would stay silent.
    connect(&m_income, &QAbstractItemModel::modelReset, this, &CashScreenState::totalChanged);
    m_month = cash::currentMonthPrefix(*AppProviders::instance().clock());
    m_monthTimer.setObjectName(QStringLiteral("monthTimer"));
    // 60 * 1000 ms is one minute, so an open screen normally notices a new month within about a
    // minute of midnight.
    m_monthTimer.setInterval(60 * 1000);
    connect(&m_monthTimer, &QTimer::timeout, this, &CashScreenState::checkMonth);
    m_monthTimer.start();
}

void CashScreenState::checkMonth() {
    const QString month = cash::currentMonthPrefix(*AppProviders::instance().clock());
    if (month == m_month)
        return;
    m_month = month;
    Q_EMIT totalChanged();
}

QString CashScreenState::monthCaption() const {
    return cash::monthCaption();
}

// Adds up the loaded list at each call against the clock's present month; the remembered month
// serves only to detect the change.
double CashScreenState::monthTotal() const {
    return cash::monthTotal(m_income.income(), *AppProviders::instance().clock());
}

QString CashScreenState::monthTotalText() const {
    return MoneyFormat::pen(monthTotal());
}

QString CashScreenState::emptyText() const {
    return cash::emptyText();
}

// Ignores a row outside the list. The entry is passed on by value, because the pointer leads into
// the model's list and a reload during the sheet would replace that list.
void CashScreenState::showActions(int row) {
    if (const Json* income = m_income.incomeAt(row))
        _showActions(*income);
}

QCoro::Task<> CashScreenState::_load(bool silent) {
    // Without a list nothing is set, so a failed load leaves the entries already shown in place.
    std::optional<JsonList> income = co_await runLoad(silent, repository()->income());
    if (income)
        m_income.setIncome(std::move(*income));
}

QCoro::Task<> CashScreenState::_openForm(std::optional<Json> existing) {
    const StillShown shown = stillShown();
    // The patient is optional: without the list the form still opens, with no patient to choose.
    Outcome<JsonList> patients = co_await attempt(repository()->patients());
    if (!shown)
        co_return;
    if (!patients)
        showMessage(patients.error);
    JsonList offered = patients ? std::move(*patients.value) : JsonList();
    // The existing entry is copied into the dialog, not moved, because its presence and its id
    // still decide the request below.
    const std::optional<Json> payload = co_await IncomeFormDialog::open(existing, std::move(offered), this);
    if (!shown || !payload)
        co_return;
    // The id comes from the original entry, while the new values come from the form's payload.
    if (existing)
        co_await runChange(repository()->updateIncome(json::text(*existing, "id"), *payload));
    else
        co_await runChange(repository()->createIncome(*payload));
}

QCoro::Task<> CashScreenState::_showActions(Json income) {
    const StillShown shown = stillShown();
    QList<SheetAction<cash::IncomeAction::Kind>> actions;
    // Each entry pairs the kind with its sheet texts, so the answer comes back as a kind and no
    // key has to be translated back.
    for (const cash::IncomeAction& a : cash::actions(income))
        actions.append({a.kind, ActionSheetEntry(keyOf(a.kind), a.label, a.icon, a.destructive, a.subtitle)});
    const std::optional<cash::IncomeAction::Kind> chosen =
        co_await ActionSheet::choose(cash::IncomeRow::from(income).title, actions);
    if (!shown || !chosen)
        co_return;
    switch (*chosen) {
    case cash::IncomeAction::emitReceipt: co_await _emitInvoice(income); break;
    case cash::IncomeAction::viewReceipt: co_await _viewReceipt(income); break;
    case cash::IncomeAction::edit: co_await _openForm(income); break;
    case cash::IncomeAction::remove: co_await _deleteIncome(income); break;
    }
}

QCoro::Task<> CashScreenState::_deleteIncome(Json income) {
    const StillShown shown = stillShown();
    const bool confirmed = co_await ConfirmDeleteDialog::open(cash::deleteTitle(), cash::deleteMessage(income));
    if (!shown || !confirmed)
        co_return;
    co_await runChange(repository()->deleteIncome(json::text(income, "id")));
}

QCoro::Task<> CashScreenState::_viewReceipt(Json income) {
    const StillShown shown = stillShown();
    Outcome<void> shared = co_await attempt(shareInvoicePdfByNumber(json::text(income, "invoiceNumero"), this));
    // A failure is reported only while the page is there; a successful share needs no message.
    if (shown && !shared)
        showMessage(shared.error);
}

QCoro::Task<> CashScreenState::_emitInvoice(Json income) {
    const StillShown shown = stillShown();
    // An income that names its patient starts the receipt with her document and name.
    std::optional<Json> patient;
    // Read before the income is moved into the dialog further down.
    const QString patientId = json::text(income, "pacienteId");
    if (!patientId.isEmpty()) {
        Outcome<JsonList> patients = co_await attempt(repository()->patients());
        if (!shown)
            co_return;
        // A failed patients request does not stop the emission: its error is shown and the dialog
        // opens without a patient.
        if (patients)
            patient = cash::patientOf(*patients.value, patientId);
        else
            showMessage(patients.error);
    }
    const std::optional<Json> reply =
        co_await showInvoiceEmitDialog(std::move(income), std::move(patient), this);
    if (!shown || !reply)
        co_return;
    showMessage(cash::emittedMessage(*reply));
    // Silent, so the list is renewed without presenting it as a first load.
    co_await _load(true);
}
