#include "features/patients/PatientDetailScreenState.h"

#include "di/AppProviders.h"
#include "domain/Patients.h"
#include "features/clinicalrecords/ClinicalRecordDetailScreenState.h"
#include "features/clinicalrecords/ClinicalRecordFormState.h"
#include "features/shared/PatientFormState.h"
#include "services/SanviraRepository.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QPointer>

namespace {
// A new portal link for the patient; a reply without one fails.
QCoro::Task<QString> requestPortalLink(Json patient) {
    const Json reply = co_await AppProviders::instance().repository()->createPortalToken(
        patientdetail::portalTokenRequest(patient));
    co_return patientdetail::portalLinkFromReply(reply);
}
} // namespace

PatientDetailScreenState::PatientDetailScreenState(Json patient, QObject* parent)
    : ScreenState(parent), m_patient(std::move(patient)) {
}

QString PatientDetailScreenState::title() const { return patientdetail::title(m_patient); }
QString PatientDetailScreenState::identityTitle() const { return patientdetail::identityTitle(m_patient); }
QString PatientDetailScreenState::identitySubtitle() const { return patientdetail::identitySubtitle(m_patient); }

void PatientDetailScreenState::setSharing(bool sharing) {
    if (sharing == m_sharing)
        return;
    m_sharing = sharing;
    Q_EMIT sharingChanged();
}

void PatientDetailScreenState::openRecord(int row) {
    if (const Json* record = m_records.recordAt(row))
        _openRecord(*record);
}

QCoro::Task<> PatientDetailScreenState::_load(bool silent) {
    std::optional<JsonList> records =
        co_await runLoad(silent, repository()->clinicalRecords(json::text(m_patient, "id")));
    if (records)
        applyLoaded(std::move(*records));
}

QCoro::Task<> PatientDetailScreenState::_editPatient() {
    const StillShown shown = stillShown();
    const std::optional<Json> payload = co_await PatientFormDialog::open(m_patient, this);
    if (!shown || !payload)
        co_return;
    std::optional<Json> updated =
        co_await sendChange(repository()->updatePatient(json::text(m_patient, "id"), *payload));
    if (!updated)
        co_return;
    // The reply is the patient as stored now: shown exactly as received.
    m_patient = std::move(*updated);
    Q_EMIT patientChanged();
    bumpLiveData();
}

QCoro::Task<> PatientDetailScreenState::_sharePortal() {
    const StillShown shown = stillShown();
    setSharing(true);
    const Outcome<QString> link = co_await attempt(requestPortalLink(m_patient));
    if (!shown)
        co_return;
    setSharing(false);
    if (!link) {
        showMessage(link.error);
        co_return;
    }
    ui()->copyToClipboard(*link.value);
    ui()->showMessage(patientdetail::portalLinkCopiedMessage(*link.value),
                      patientdetail::portalLinkMessageMs);
}

QCoro::Task<> PatientDetailScreenState::_addOrEditRecord() {
    const StillShown shown = stillShown();
    const ClinicalRecordForm form(std::nullopt, json::text(m_patient, "id"), false);
    ClinicalRecordFormDialog::Send send = [](Json record) {
        return repository()->createClinicalRecord(std::move(record));
    };
    const std::optional<Json> created = co_await ClinicalRecordFormDialog::openUntilSent(form, {}, this, send);
    if (!shown || !created)
        co_return;
    bumpLiveData();
    co_await _load(true);
}

QCoro::Task<> PatientDetailScreenState::_openRecord(Json record) {
    const StillShown shown = stillShown();
    co_await ClinicalRecordDetailScreen::open(std::move(record), json::text(m_patient, "nombre"), this);
    if (!shown)
        co_return;
    co_await _load(true);
}

QCoro::Task<> PatientDetailScreen::open(Json patient, QObject* owner) {
    // The page lives while it is shown; it announces its changes through the live refresh.
    QPointer<PatientDetailScreenState> state = new PatientDetailScreenState(std::move(patient), owner);
    co_await AppProviders::instance().ui()->page(component::patientDetailScreen, state.data());
    if (state)
        state->deleteLater();
}
