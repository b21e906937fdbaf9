/*
 * Shows one clinical record and runs its delete, edit and PDF actions as coroutines. m_record is
 * what they share: the date and the sections are read from it, _edit replaces it with the saved
 * reply, and the PDF is made from a copy. Dialogs and requests suspend these methods while the
 * page may close, so the stillShown guard is tested before the page is used after such a wait. Of
 * the ways to finish, only a delete answers true.
 */
#include "features/clinicalrecords/ClinicalRecordDetailScreenState.h"

#include "di/AppProviders.h"
#include "documents/PrescriptionPdfService.h"
#include "domain/ClinicalRecords.h"
#include "features/clinicalrecords/ClinicalRecordFormState.h"
#include "features/shared/ConfirmDeleteDialog.h"
#include "features/shared/PdfShareSheet.h"
#include "screen/Opened.h"
#include "services/ClinicBranding.h"
#include "services/ClinicService.h"
#include "services/Clock.h"
#include "services/SanviraRepository.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QPointer>
#include <QVariantMap>

namespace {

// The prescription of `record`: signed by the record's author, or by the signed-in physician's
// profile for an older record without one; the listed patient (or the page's name), the clinic's
// display name, dated by the consultation and printed now.
QCoro::Task<PrescriptionPdf> makePrescription(Json record, std::optional<QString> pageName) {
    // Both arguments are taken by value because this coroutine suspends twice before it uses them,
    // and an edit may replace the page's record meanwhile.
    AppProviders& app = AppProviders::instance();
    const Json doctor = co_await app.clinic()->profile();
    const JsonList patients = co_await app.repository()->patients();
    const Json patient = clinicaldetail::prescriptionPatient(record, patients, pageName);
    const QString clinic = app.branding()->displayName();
    co_return PrescriptionPdfService::build(clinic, patient, doctor, record, app.clock()->now());
}

} // namespace

ClinicalRecordDetailScreenState::ClinicalRecordDetailScreenState(Json record, std::optional<QString> patientName,
                                                                 QObject* parent)
    : ScreenState(parent), m_record(std::move(record)), m_patientName(std::move(patientName)) {}

QString ClinicalRecordDetailScreenState::title() const { return clinicaldetail::pageTitle(); }
QString ClinicalRecordDetailScreenState::dateText() const { return clinicaldetail::dateText(m_record); }
QString ClinicalRecordDetailScreenState::pdfText() const { return clinicaldetail::pdfActionTooltip(); }
QString ClinicalRecordDetailScreenState::editText() const { return clinicaldetail::editActionTooltip(); }
QString ClinicalRecordDetailScreenState::deleteText() const { return clinicaldetail::deleteActionTooltip(); }

QVariantList ClinicalRecordDetailScreenState::sections() const {
    QVariantList out;
    for (const clinicaldetail::Section& s : clinicaldetail::sections(m_record))
        out.push_back(QVariantMap{{QStringLiteral("title"), s.title}, {QStringLiteral("body"), s.body}});
    return out;
}

QCoro::Task<> ClinicalRecordDetailScreenState::_delete() {
    const StillShown shown = stillShown();
    const bool confirmed = co_await ConfirmDeleteDialog::open(clinicaldetail::deleteTitle(), clinicaldetail::deleteMessage());
    if (!shown || !confirmed)
        co_return;
    // The page closes only once the delete has succeeded; after a failure it stays open on the
    // same record.
    const bool deleted = co_await sendChange(repository()->deleteClinicalRecord(json::text(m_record, "id")));
    if (deleted)
        finish(true);
}

QCoro::Task<> ClinicalRecordDetailScreenState::_edit() {
    const StillShown shown = stillShown();
    // The record keeps its patient: no drop-down.
    const ClinicalRecordForm form(m_record, json::text(m_record, "pacienteId"), false);
    const QString id = json::text(m_record, "id");
    // Holds its own copy of the id and nothing of the page, since openUntilSent calls it again for
    // every new attempt after a failed send.
    ClinicalRecordFormDialog::Send send = [id](Json changed) {
        return repository()->updateClinicalRecord(id, std::move(changed));
    };
    std::optional<Json> updated = co_await ClinicalRecordFormDialog::openUntilSent(form, {}, this, send);
    if (!shown || !updated)
        co_return;
    // The page takes over the record the backend answered, not the values typed, and the signal
    // makes the date and the sections be read again.
    m_record = std::move(*updated);
    Q_EMIT recordChanged();
    showMessage(clinicaldetail::updatedMessage());
}

QCoro::Task<> ClinicalRecordDetailScreenState::_generatePdf() {
    const StillShown shown = stillShown();
    // A count rather than a flag: with two runs overlapping it goes 1, 2, 1, 0, and makingPdf
    // stays true until both are done.
    ++m_makingPdf;
    Q_EMIT makingPdfChanged();
    Outcome<PrescriptionPdf> pdf = co_await attempt(makePrescription(m_record, m_patientName));
    if (!shown)
        co_return;
    // Lowered before the share sheet opens, so makingPdf covers the making of the document and not
    // the time the user spends sharing it.
    --m_makingPdf;
    Q_EMIT makingPdfChanged();
    if (!pdf) {
        showMessage(pdf.error);
        co_return;
    }
    const Outcome<void> shared = co_await attempt(PdfShareSheet::open(pdf.value->bytes, pdf.value->fileName, this));
    if (shown && !shared)
        showMessage(shared.error);
}

// close finishes without a value and _delete with true, which is how the opener learns that its
// list is out of date.
QCoro::Task<bool> ClinicalRecordDetailScreen::open(Json record, std::optional<QString> patientName, QObject* owner) {
    const Opened<ClinicalRecordDetailScreenState> page(
        new ClinicalRecordDetailScreenState(std::move(record), std::move(patientName), owner));
    const QVariant answer = co_await page.page(component::clinicalRecordDetailScreen);
    co_return accepted(answer);
}
