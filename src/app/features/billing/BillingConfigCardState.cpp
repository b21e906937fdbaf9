/*
 * Loads, edits and saves the clinic's billing settings. Every step works on whatever form()
 * returns: the screen's draft while one is set, otherwise the card's own copy. Typed values reach
 * the form through one setter that also marks them as edited, and a successful save clears those
 * marks and loads again. Two signals split the notifications, one for what a load brings and one
 * for the fields.
 */
#include "features/billing/BillingConfigCardState.h"

#include "di/AppProviders.h"
#include "services/BillingService.h"
#include "ui/Assign.h"
#include "ui/Ui.h"

namespace {
BillingService* billing() {
    return AppProviders::instance().billing();
}

// Builds one file dialog filter with its patterns separated by spaces: the extensions "p12" and
// "pfx" would give "Certificado digital (*.p12 *.pfx)".
QStringList certificateFilters() {
    QStringList patterns;
    for (const QString& extension : BillingConfigForm::certificateExtensions())
        patterns << QStringLiteral("*.") + extension;
    return {QStringLiteral("Certificado digital (%1)").arg(patterns.join(QLatin1Char(' ')))};
}
} // namespace

BillingConfigCardState::BillingConfigCardState(QObject* parent) : ScreenState(parent, Refresh::onRequest) {
}

BillingConfigCardState::~BillingConfigCardState() {
    m_form.clearSecrets(); // a draft keeps its values for the next card
}

// The two password setters pass no `edited`, so typing a password leaves no edit mark. An
// unchanged value returns early, without a mark or a signal.
void BillingConfigCardState::set(QString& field, const QString& value, std::optional<BillingConfigForm::Field> edited) {
    if (field == value)
        return;
    field = value;
    if (edited)
        form().markEdited(*edited);
    Q_EMIT fieldsChanged();
}

void BillingConfigCardState::setDraft(BillingConfigDraft* draft) {
    if (!assign(m_draft, draft))
        return;
// Another draft means another form behind all the getters, so the loaded state and the fields are
// both announced.
Q_EMIT loadedChanged();
    Q_EMIT fieldsChanged();
}

void BillingConfigCardState::setSaving(bool saving) {
    if (assign(m_saving, saving))
        Q_EMIT savingChanged();
}

void BillingConfigCardState::chooseEnvironment(const QString& code) {
    form().chooseEnvironment(code);
    Q_EMIT fieldsChanged();
}

QCoro::Task<> BillingConfigCardState::_load(bool silent) {
    std::optional<Json> config = co_await runLoad(silent, billing()->getConfig());
    if (!config)
        co_return;
    form().applyLoaded(*config);
    Q_EMIT loadedChanged();
    Q_EMIT fieldsChanged();
}

QCoro::Task<> BillingConfigCardState::_pickCertificate() {
    // Taken before the wait, because the card can go while the file dialog is open.
    const StillShown shown = stillShown();
    Outcome<std::optional<PickedFile>> picked =
        co_await attempt(ui()->pickFile(certificateHeading(), certificateFilters()));
    if (!shown)
        co_return;
    if (!picked) {
        showMessage(picked.error);
        co_return;
    }
    // The dialog succeeded but brought no file, so the form stays as it was and nothing is shown.
    if (!*picked.value)
        co_return;
    PickedFile& file = **picked.value;
    if (form().chooseCertificate(file.name, file.bytes))
        Q_EMIT fieldsChanged();
    // The certificate's bytes stay only in their Base64 form inside the form.
    file.bytes.fill('\0');
}

QCoro::Task<> BillingConfigCardState::_save() {
    if (m_saving)
        co_return;
    // Checked before the saving flag is raised, so this early return has no flag to lower.
    if (const std::optional<QString> error = form().rucError()) {
        ui()->showMessage(*error, billingConfigMessageMs);
        co_return;
    }
    const StillShown shown = stillShown();
    setSaving(true);
    Outcome<Json> reply = co_await attempt(billing()->updateConfig(form().body()));
    if (!shown)
        co_return;
    if (reply) {
        form().clearEdits();
        ui()->showMessage(billingConfigSavedMessage(), Ui::kMessageDurationMs);
    } else
        showMessage(reply.error);
    // Lowered after success and failure alike; only a success goes on to the reload.
    setSaving(false);
    if (reply)
        co_await _load(false);
}
