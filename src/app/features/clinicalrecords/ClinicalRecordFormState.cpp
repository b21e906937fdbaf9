/*
 * Edits a clinical record's form in a dialog and, when asked, keeps reopening it until the backend
 * accepts the values. The view reads and writes the texts by key through value and setValue;
 * m_form holds the current values and m_baseline those that count as unchanged. submit validates
 * and finishes with true, while _requestClose asks first if the two differ. The code picker and
 * the discard question suspend the methods that open them, and m_picking and m_asking mark that
 * time. openUntilSent wraps open in a loop around the send.
 */
#include "features/clinicalrecords/ClinicalRecordFormState.h"

#include "di/AppProviders.h"
#include "features/clinicalrecords/Cie10PickerState.h"
#include "screen/Opened.h"
#include "screen/Outcome.h"
#include "screen/ScreenState.h"
#include "screen/StillShown.h"
#include "ui/Components.h"
#include "ui/Ui.h"

// The baseline is copied from m_form and the options are built from m_patients, because both
// arguments have been moved from by then. Members are initialised in declaration order, so m_form
// must be declared before m_baseline and m_patients before m_patientOptions.
ClinicalRecordFormState::ClinicalRecordFormState(ClinicalRecordForm form, JsonList patients, QObject* parent)
    : DialogState(parent), m_form(std::move(form)), m_baseline(m_form), m_patients(std::move(patients)),
      m_patientOptions(ClinicalRecordForm::patientOptions(m_patients)) {}

// The keys of the text fields match those in field(); the others, such as "cie10Hint" and
// "cie10Agregar", are texts for the controls around them.
QVariantMap ClinicalRecordFormState::labels() const {
    return {
        {QStringLiteral("paciente"), QStringLiteral("Paciente")},
        {QStringLiteral("antecedentes"), QStringLiteral("Antecedentes")},
        {QStringLiteral("subjetivo"), QStringLiteral("S — Subjetivo (motivo, síntomas)")},
        {QStringLiteral("objetivo"), QStringLiteral("O — Objetivo (examen físico)")},
        {QStringLiteral("analisis"), QStringLiteral("A — Análisis (diagnóstico)")},
        {QStringLiteral("plan"), QStringLiteral("P — Plan (conducta)")},
        {QStringLiteral("pesoKg"), QStringLiteral("Peso")},
        {QStringLiteral("tallaCm"), QStringLiteral("Talla")},
        {QStringLiteral("presionArterial"), QStringLiteral("PA")},
        {QStringLiteral("fc"), QStringLiteral("FC")},
        {QStringLiteral("fr"), QStringLiteral("FR")},
        {QStringLiteral("temperatura"), QStringLiteral("Temp")},
        {QStringLiteral("spo2"), QStringLiteral("SpO₂")},
        {QStringLiteral("cie10"), QStringLiteral("CIE-10")},
        {QStringLiteral("cie10Hint"), QStringLiteral("Ej. J06.9")},
        {QStringLiteral("cie10Search"), QStringLiteral("Buscar CIE-10")},
        {QStringLiteral("cie10Secundarios"), QStringLiteral("Diagnósticos secundarios")},
        {QStringLiteral("cie10SecundariosVacio"), QStringLiteral("Ninguno")},
        {QStringLiteral("cie10Agregar"), QStringLiteral("Agregar diagnóstico")},
        {QStringLiteral("prescripcion"), QStringLiteral("Rp./ Prescripción")},
        {QStringLiteral("indicaciones"), QStringLiteral("Indicaciones al paciente")},
    };
}

// Only the vitals have a unit, under the same keys as in field().
QVariantMap ClinicalRecordFormState::units() const {
    return {
        {QStringLiteral("pesoKg"), QStringLiteral("kg")},  {QStringLiteral("tallaCm"), QStringLiteral("cm")},
        {QStringLiteral("presionArterial"), QStringLiteral("mmHg")}, {QStringLiteral("fc"), QStringLiteral("lpm")},
        {QStringLiteral("fr"), QStringLiteral("rpm")},     {QStringLiteral("temperatura"), QStringLiteral("°C")},
        {QStringLiteral("spo2"), QStringLiteral("%")},
    };
}

// Maps a key to the text inside m_form, so the pointer is good only as long as this state lives.
// An unknown key gives null, which value reads as empty and setValue ignores.
QString* ClinicalRecordFormState::field(const QString& key) {
    ClinicalRecordForm& f = m_form;
    const std::pair<const char*, QString*> fields[] = {
        {"antecedentes", &f.history},
        {"subjetivo", &f.subjective},
        {"objetivo", &f.objective},
        {"analisis", &f.assessment},
        {"plan", &f.plan},
        {"prescripcion", &f.prescription},
        {"indicaciones", &f.instructions},
        {"cie10", &f.cie10},
        {"cie10Descripcion", &f.cie10Description},
        {"pesoKg", &f.weightKg},
        {"tallaCm", &f.heightCm},
        {"presionArterial", &f.bloodPressure},
        {"fc", &f.heartRate},
        {"fr", &f.respiratoryRate},
        {"temperatura", &f.temperature},
        {"spo2", &f.spo2},
    };
    for (const auto& [name, text] : fields)
        if (key == QLatin1String(name))
            return text;
    return nullptr;
}

QString ClinicalRecordFormState::value(const QString& key) const {
    // The cast only lets this const method share the lookup; the text is read and not changed.
    if (QString* text = const_cast<ClinicalRecordFormState*>(this)->field(key))
        return *text;
    return {};
}

void ClinicalRecordFormState::setValue(const QString& key, const QString& text) {
    QString* target = field(key);
    if (!target || *target == text)
        return;
    // The main code has its own setter in the form, which a write through the pointer would
    // bypass.
    if (key == QLatin1String("cie10"))
        m_form.setCie10(text);
    else
        *target = text;
    Q_EMIT changed();
}

namespace {

// The sixteen texts of a form, in one order.
QStringList textsOf(const ClinicalRecordForm& f) {
    // hasChanges compares two of these lists, so a text added to the form must be added here as
    // well as in field(), or closing would drop an edit to it without asking.
    return {f.history, f.subjective, f.objective, f.assessment, f.plan, f.prescription,
            f.instructions, f.cie10, f.cie10Description, f.weightKg, f.heightCm, f.bloodPressure,
            f.heartRate, f.respiratoryRate, f.temperature, f.spo2};
}

} // namespace

bool ClinicalRecordFormState::hasChanges() const {
    // Values are compared, not keystrokes: a text typed and then restored is no change. A missing
    // patient equals an empty id, and the open tab does not count.
    return textsOf(m_form) != textsOf(m_baseline) || m_form.cie10Secondary != m_baseline.cie10Secondary ||
           m_form.patientId.value_or(QString()) != m_baseline.patientId.value_or(QString());
}

QVariantList ClinicalRecordFormState::secondaryDiagnoses() const {
    QVariantList out;
    for (const SecondaryDiagnosis& d : m_form.cie10Secondary)
        out.push_back(QVariantMap{{QStringLiteral("code"), d.code},
                                  {QStringLiteral("text"), d.text()},
                                  {QStringLiteral("removeName"), QStringLiteral("Quitar ") + d.code}});
    return out;
}

void ClinicalRecordFormState::removeSecondary(int index) {
    if (index < 0 || index >= m_form.cie10Secondary.size())
        return;
    m_form.removeSecondary(index);
    // The message belonged to an earlier attempt to add a diagnosis and may no longer hold for the
    // shorter list.
    m_secondaryError.clear();
    Q_EMIT changed();
}

QVariantMap ClinicalRecordFormState::vitalErrors() const {
    QVariantMap out;
    for (auto it = m_errors.vitals.cbegin(); it != m_errors.vitals.cend(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

void ClinicalRecordFormState::setTab(int tab) {
    // Prescription must stay the last tab, since its number is the upper bound that keeps the cast
    // below valid.
    if (tab < 0 || tab > int(ClinicalRecordTab::Prescription) || tab == this->tab())
        return;
    m_form.tab = ClinicalRecordTab(tab);
    Q_EMIT tabChanged();
}

void ClinicalRecordFormState::choosePatient(int index) {
    // An index of -1, as a drop-down without a selection gives, leaves the chosen patient as it
    // was.
    if (index < 0 || index >= int(m_patients.size()))
        return;
    m_form.patientId = json::text(m_patients[std::size_t(index)], "id");
    Q_EMIT changed();
}

bool ClinicalRecordFormState::submit() {
    // The errors are replaced and signalled on every attempt, so messages from an earlier one
    // disappear once the values are corrected.
    m_errors = m_form.validate();
    Q_EMIT errorsChanged();
    if (!m_form.submit()) {
        // A blocked save moves to the tab the form names and leaves the dialog open.
        setTab(int(m_form.tabAfterBlockedSave()));
        return false;
    }
    finish(true);
    return true;
}

QCoro::Task<std::optional<Cie10Entry>> ClinicalRecordFormState::pick(QString query) {
    const StillShown shown(this);
    // While this is set, _openPicker and _addSecondary return at once, so two presses do not open
    // two sheets.
    m_picking = true;
    Q_EMIT coveredChanged();
    std::optional<Cie10Entry> entry = co_await Cie10PickerSheet::open(std::move(query), this);
    // Tested before m_picking is touched, because the form may have closed while the sheet was
    // open.
    if (!shown)
        co_return std::nullopt;
    m_picking = false;
    Q_EMIT coveredChanged();
    co_return entry;
}

QCoro::Task<> ClinicalRecordFormState::_openPicker() {
    if (m_picking)
        co_return;
    const StillShown shown(this);
    const std::optional<Cie10Entry> entry = co_await pick(m_form.cie10);
    if (!shown || !entry)
        co_return;
    m_form.chooseCie10(*entry);
    Q_EMIT changed();
}

QCoro::Task<> ClinicalRecordFormState::_addSecondary() {
    if (m_picking)
        co_return;
    const StillShown shown(this);
    // Starts from an empty query, whereas _openPicker starts from the main code already typed.
    const std::optional<Cie10Entry> entry = co_await pick(QString());
    if (!shown || !entry)
        co_return;
    // addSecondary answers a text when it has something to report; otherwise the empty string
    // clears the message of an earlier attempt.
    m_secondaryError = m_form.addSecondary(*entry).value_or(QString());
    Q_EMIT changed();
}

QCoro::Task<> ClinicalRecordFormState::_requestClose() {
    // A second request while the question is open, or after the dialog has finished, does nothing.
    if (covered() || isFinished())
        co_return;
    if (!hasChanges()) {
        finish();
        co_return;
    }
    m_asking = true;
    Q_EMIT coveredChanged();
    const StillShown shown(this);
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), QStringLiteral("¿Descartar los cambios?"));
    properties.insert(QStringLiteral("message"), QStringLiteral("Lo escrito en esta atención se perderá."));
    properties.insert(QStringLiteral("cancelText"), QStringLiteral("Seguir editando"));
    properties.insert(QStringLiteral("confirmText"), QStringLiteral("Descartar"));
    Ui* ui = AppProviders::instance().ui();
    const QVariant answer = co_await ui->dialog(component::confirmDeleteDialog, nullptr, properties);
    if (!shown)
        co_return;
    m_asking = false;
    Q_EMIT coveredChanged();
    // Only an explicit "Descartar" discards; Esc or a click outside the question keeps editing.
    if (answer.typeId() == QMetaType::Bool && answer.toBool())
        finish();
}

QCoro::Task<std::optional<ClinicalRecordForm>> ClinicalRecordFormDialog::open(ClinicalRecordForm form, JsonList patients,
                                                                             QObject* owner,
                                                                             std::optional<ClinicalRecordForm> baseline) {
    auto* state = new ClinicalRecordFormState(std::move(form), std::move(patients), owner);
    // Replaces the baseline the constructor copied from the form, for a form that opens with
    // values already edited.
    if (baseline)
        state->setBaseline(*baseline);
    return openForm(component::clinicalRecordFormDialog, state, &ClinicalRecordFormState::form);
}

QCoro::Task<std::optional<Json>> ClinicalRecordFormDialog::openUntilSent(ClinicalRecordForm form, JsonList patients,
                                                                         ScreenState* screen, Send send) {
    const StillShown shown(screen);
    // A form opened again after a failed send still counts its changes from the first values.
    const ClinicalRecordForm first = form;
    for (;;) {
        // The form and the patients are passed as copies because another round may need them. If a
        // weight goes from 70 to 72 and the send fails, the form reopens with 72 but is compared
        // with 70, so closing it still asks.
        const std::optional<ClinicalRecordForm> saved = co_await open(form, patients, screen, first);
        if (!shown || !saved)
            co_return std::nullopt;
        Outcome<Json> reply = co_await attempt(send(saved->payload()));
        // The send may already have taken effect here; with the screen gone, its reply is dropped
        // and no message or form appears.
        if (!shown)
            co_return std::nullopt;
        if (reply)
            co_return std::move(reply.value);
        // What was typed is not lost: the same values open again under the error.
        AppProviders::instance().ui()->showMessage(reply.error, Ui::kMessageDurationMs);
        form = *saved;
    }
}
