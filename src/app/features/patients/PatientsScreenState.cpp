/*
 * Runs the patient register: loads the patients into m_model and leads from a row's action sheet
 * to the patient's page, the form or the deletion. Short lists are set directly, long ones are
 * prepared on a worker first. The changes go through runChange, and flows that continue after a
 * wait check a StillShown taken at their start.
 */
#include "features/patients/PatientsScreenState.h"

#include "features/patients/PatientDetailScreenState.h"
#include "features/shared/ActionSheet.h"
#include "features/shared/ConfirmDeleteDialog.h"
#include "features/shared/PatientFormState.h"
#include "services/SanviraRepository.h"

#include "services/OffThread.h"

PatientsScreenState::PatientsScreenState(QObject* parent) : ScreenState(parent) {
    // QML binds the search text to this screen, not to the model, so the model's signal is passed
    // on.
    connect(&m_model, &PatientListModel::filterChanged, this, &PatientsScreenState::filterChanged);
}

void PatientsScreenState::showActions(int row) {
    if (const Json* patient = m_model.patientAt(row))
        _showActions(*patient);
}

QCoro::Task<> PatientsScreenState::_load(bool silent) {
    const StillShown shown = stillShown();
    std::optional<JsonList> patients = co_await runLoad(silent, repository()->patients());
    // A load without a result leaves the rows already shown.
    if (!shown || !patients)
        co_return;
    // A list of exactly kOffThreadItems already goes to the worker.
    if (patients->size() < kOffThreadItems) {
        applyLoaded(std::move(*patients));
        co_return;
    }
    // A big clinic's rows are written on a worker so that the UI thread only swaps them in.
    auto prepare = [list = std::move(*patients)]() mutable { return PatientListModel::prepare(std::move(list)); };
    // The list was moved into the job, so the worker shares no data with the model on screen.
    PatientListModel::Prepared prepared = co_await offThread(std::move(prepare));
    // Checked a second time because the page may have closed while the worker ran.
    if (shown)
        m_model.setPrepared(std::move(prepared));
}

QCoro::Task<> PatientsScreenState::_openForm(std::optional<Json> existing) {
    const StillShown shown = stillShown();
    const std::optional<Json> payload = co_await PatientFormDialog::open(existing, this);
    if (!shown || !payload)
        co_return;
    // `existing` makes it an update under its id; without it the payload creates a patient.
    if (existing)
        co_await runChange(repository()->updatePatient(json::text(*existing, "id"), *payload));
    else
        co_await runChange(repository()->createPatient(*payload));
}

QCoro::Task<> PatientsScreenState::_showActions(Json patient) {
    const StillShown shown = stillShown();
    enum class Action { view, edit, remove };
    const QList<SheetAction<Action>> actions{
        {Action::view, {QStringLiteral("view"), QStringLiteral("Ver ficha"), QStringLiteral("eye")}},
        {Action::edit, {QStringLiteral("edit"), QStringLiteral("Editar"), QStringLiteral("edit")}},
        {Action::remove, {QStringLiteral("delete"), QStringLiteral("Eliminar"), QStringLiteral("delete"), true}},
    };
    const std::optional<Action> chosen = co_await ActionSheet::choose(PatientRow::from(patient).title, actions);
    // Closing the sheet without a choice ends here, so the switch sees just the three actions
    // listed above.
    if (!shown || !chosen)
        co_return;
    switch (*chosen) {
    case Action::view: co_await _openDetail(patient); break;
    case Action::edit: co_await _openForm(patient); break;
    case Action::remove: co_await _deletePatient(patient); break;
    }
}

QCoro::Task<> PatientsScreenState::_deletePatient(Json patient) {
    const StillShown shown = stillShown();
    const bool confirmed = co_await ConfirmDeleteDialog::open(PatientDeleteDialog::title(),
                                                              PatientDeleteDialog::message(patient));
    // The deletion is sent after a yes, and not if the page closed while the question was open.
    if (!shown || !confirmed)
        co_return;
    co_await runChange(repository()->deletePatient(json::text(patient, "id")));
}

QCoro::Task<> PatientsScreenState::_openDetail(Json patient) {
    // The page announces its changes through the live refresh: nothing to reload here.
    co_await PatientDetailScreen::open(std::move(patient), this);
}
