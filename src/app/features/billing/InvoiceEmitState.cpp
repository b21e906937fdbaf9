/*
 * Drives the dialog that issues a receipt for an income: it keeps the form, looks up a RUC, sends
 * the issue request and hands the reply to the opener. The form decides what is valid and what is
 * sent, while this state adds the waiting flags, the signals and the messages. Look-up and issue
 * have separate flags that share busyChanged. The dialog finishes with true only after a
 * successful reply has been stored.
 */
#include "features/billing/InvoiceEmitState.h"

#include "di/AppProviders.h"
#include "screen/Opened.h"
#include "screen/Outcome.h"
#include "screen/StillShown.h"
#include "services/BillingService.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

InvoiceEmitState::InvoiceEmitState(Json income, std::optional<Json> patient, QObject* parent)
    : DialogState(parent), m_form(std::move(income)) {
    // Runs after the form has taken the income, since the patient's data goes into the finished
    // form.
    if (patient)
        m_form.startWithPatient(*patient);
}

void InvoiceEmitState::set(QString& field, const QString& value) {
    if (field == value)
        return;
    field = value;
    Q_EMIT fieldsChanged();
}

void InvoiceEmitState::chooseKind(const QString& code) {
    const QString before = m_form.documentType();
    m_form.chooseKind(code);
    // Choosing the current kind again emits nothing, so the labels bound to kindChanged are not
    // read anew.
    if (m_form.documentType() != before)
        Q_EMIT kindChanged();
}

QCoro::Task<> InvoiceEmitState::_lookupRuc() {
    // No value means the typed document cannot be looked up; the request is then skipped without a
    // message. A second look-up is also ignored while one runs.
    const std::optional<QString> ruc = m_form.rucToLookUp();
    if (!ruc || m_lookingUp)
        co_return;
    const StillShown shown(this);
    m_lookingUp = true;
    Q_EMIT busyChanged();
    Outcome<Json> reply = co_await attempt(AppProviders::instance().billing()->lookupRuc(*ruc));
    if (!shown || !open())
        co_return;
    if (reply) {
        // fieldsChanged is emitted only when the reply really changed the form.
        if (m_form.applyRucReply(*reply.value))
            Q_EMIT fieldsChanged();
    } else {
        AppProviders::instance().ui()->showMessage(reply.error);
    }
    m_lookingUp = false;
    Q_EMIT busyChanged();
}

QCoro::Task<> InvoiceEmitState::_submit() {
    if (m_submitting)
        co_return;
    Ui* ui = AppProviders::instance().ui();
    // Both texts are set again at each attempt, so a field corrected since the last one loses its
    // error here, even if another check still stops the request.
    m_documentNumberError = m_form.documentNumberError().value_or(QString());
    m_businessNameError = m_form.businessNameError().value_or(QString());
    Q_EMIT errorsChanged();
    if (const std::optional<QString> error = m_form.error()) {
        ui->showMessage(*error, invoiceEmitMessageMs);
        co_return;
    }
    const StillShown shown(this);
    m_submitting = true;
    Q_EMIT busyChanged();
    // request() is dereferenced unchecked, which relies on error() having found nothing just
    // above.
    Outcome<Json> reply = co_await attempt(AppProviders::instance().billing()->issueInvoice(*m_form.request()));
    if (!shown || !open())
        co_return;
    // The answer is in place before busyChanged: an opener whose dialog was dismissed meanwhile
    // reads it then.
    if (reply)
        m_reply = std::move(reply.value);
    m_submitting = false;
    Q_EMIT busyChanged();
    // Listeners run inside the emit and may take this state down, so it is checked again before
    // its members are used.
    if (!shown)
        co_return;
    // A failed issue leaves the dialog open with its fields, ready for another try.
    if (!reply) {
        AppProviders::instance().ui()->showMessage(reply.error);
        co_return;
    }
    finish(true);
}

QCoro::Task<std::optional<Json>> InvoiceEmitDialog::open(Json income, std::optional<Json> patient,
                                                         QObject* owner) {
    const Opened<InvoiceEmitState> form(new InvoiceEmitState(std::move(income), std::move(patient), owner));
    // The dialog's own answer is not read: the state's reply is what tells an issued receipt.
    co_await form.dialog(component::invoiceEmitDialog);
    // Closed while issuing: the issue goes on, and its answer decides.
    while (form && form->submitting())
        co_await qCoro(form.get(), &InvoiceEmitState::busyChanged);
    std::optional<Json> reply;
    // The state can go together with its owner during the waits, so the pointer is tested again
    // before the reply is copied out.
    if (form && form->reply())
        reply = form->reply();
    co_return reply;
}
