#include "features/patients/PatientDetailScreenState.h"

#include "di/AppProviders.h"
#include "features/shared/ChangeOutcome.h"
#include "domain/Patients.h"
#include "features/patients/ClinicalRecordLinks.h"
#include "features/shared/PatientFormState.h"
#include "net/ApiClient.h"
#include "net/Errors.h"
#include "services/SanviraRepository.h"
#include "ui/Ui.h"

#include <QPointer>

PatientDetailScreenState::PatientDetailScreenState(Json patient, QObject* parent)
    : DialogState(parent), m_patient(std::move(patient)) {}

QString PatientDetailScreenState::title() const { return patientdetail::title(m_patient); }
QString PatientDetailScreenState::identityTitle() const { return patientdetail::identityTitle(m_patient); }
QString PatientDetailScreenState::identitySubtitle() const { return patientdetail::identitySubtitle(m_patient); }

void PatientDetailScreenState::start() {
    if (m_started)
        return;
    m_started = true;
    attachLiveData(this);
    onLiveRefresh();
}

void PatientDetailScreenState::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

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
    QPointer<PatientDetailScreenState> self(this);
    if (!silent)
        setLoading(true);
    std::optional<JsonList> records;
    std::exception_ptr failure;
    try {
        JsonList list = co_await AppProviders::instance().repository()->clinicalRecords(json::text(m_patient, "id"));
        records = std::move(list);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->pageGone())
        co_return;
    if (records)
        applyLoaded(std::move(*records));
    else if (!silent)
        AppProviders::instance().ui()->showMessage(errorText(failure));
    if (!silent)
        setLoading(false);
}

QCoro::Task<> PatientDetailScreenState::_editPatient() {
    QPointer<PatientDetailScreenState> self(this);
    QPointer<PatientFormState> form = new PatientFormState(m_patient, this);
    const bool saved = co_await showPatientForm(form.data());
    if (!self || self->pageGone())
        co_return;
    const Json payload = form ? form->payload() : Json();
    delete form.data();
    if (!saved)
        co_return;

    std::optional<Json> updated;
    std::exception_ptr failure;
    try {
        Json reply = co_await AppProviders::instance().repository()->updatePatient(json::text(m_patient, "id"), payload);
        updated = std::move(reply);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!changeSucceeded(self, failure))
        co_return;
    // The reply is the patient as stored now: shown exactly as received.
    m_patient = std::move(*updated);
    Q_EMIT patientChanged();
    bumpLiveData();
}

QCoro::Task<> PatientDetailScreenState::_sharePortal() {
    QPointer<PatientDetailScreenState> self(this);
    AppProviders& providers = AppProviders::instance();
    const Json body = patientdetail::portalTokenRequest(m_patient);
    setSharing(true);
    QString link;
    std::exception_ptr failure;
    try {
        const Json reply = co_await providers.api()->post(QStringLiteral("/v1/portal/tokens"), body);
        link = patientdetail::portalLinkFromReply(reply);
        providers.ui()->copyToClipboard(link);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->pageGone())
        co_return;
    setSharing(false);
    if (failure)
        providers.ui()->showMessage(errorText(failure));
    else
        providers.ui()->showMessage(patientdetail::portalLinkCopiedMessage(link), patientdetail::portalLinkMessageMs);
}

QCoro::Task<> PatientDetailScreenState::_addOrEditRecord() {
    QPointer<PatientDetailScreenState> self(this);
    const std::optional<Json> payload = co_await clinicalrecords::showRecordForm(json::text(m_patient, "id"));
    if (!self || !payload)
        co_return;

    std::exception_ptr failure;
    try {
        co_await AppProviders::instance().repository()->createClinicalRecord(*payload);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!changeSucceeded(self, failure))
        co_return;
    bumpLiveData();
    co_await _load(true);
}

QCoro::Task<> PatientDetailScreenState::_openRecord(Json record) {
    QPointer<PatientDetailScreenState> self(this);
    co_await clinicalrecords::openRecordDetail(std::move(record), json::text(m_patient, "nombre"));
    if (!self || self->pageGone())
        co_return;
    co_await _load(true);
}
