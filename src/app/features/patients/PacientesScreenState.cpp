/*
 * Runs the patient list page: loads the patients into m_model, offers the actions of a row and
 * carries out creation, update and deletion. The flows are coroutines, and those that go on using
 * the state after a wait hold a QPointer to it, because it may be destroyed meanwhile. A change
 * that succeeded calls bumpLiveData and then loads the list again silently.
 */
#include "features/patients/PacientesScreenState.h"

#include "di/AppProviders.h"
#include "features/shared/ChangeOutcome.h"
#include "features/patients/PatientDetailScreenState.h"
#include "features/shared/ActionSheet.h"
#include "features/shared/ConfirmDelete.h"
#include "features/shared/PatientFormState.h"
#include "net/Errors.h"
#include "services/SanviraRepository.h"
#include "ui/Ui.h"

#include <QPointer>

PacientesScreenState::PacientesScreenState(QObject* parent) : QObject(parent) {
    connect(&m_model, &PatientListModel::filterChanged, this, &PacientesScreenState::filterChanged);
}

void PacientesScreenState::start() {
    attachLiveData(this);
    onLiveRefresh();
}

void PacientesScreenState::setLoading(bool loading) {
    if (loading == m_loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

// The patient is copied into the coroutine's own parameter, so a reload that replaces the rows
// while the sheet is open cannot pull it away. A row without a patient does nothing.
void PacientesScreenState::showActions(int row) {
    if (const Json* patient = m_model.patientAt(row))
        _showActions(*patient);
}

QCoro::Task<> PacientesScreenState::_load(bool silent) {
    QPointer<PacientesScreenState> self(this);
    if (!silent)
        setLoading(true);
    // Kept optional so that a failed request, which leaves the old rows standing, differs from a
    // clinic with no patients, which empties the list.
    std::optional<JsonList> patients;
    std::exception_ptr failure;
    try {
        JsonList list = co_await AppProviders::instance().repository()->patients();
        patients = std::move(list);
    } catch (...) {
        // The exception is stored instead of handled here, so that the one check below covers both
        // outcomes before a member is touched.
        failure = std::current_exception();
    }
    // `self` is tested first because pageGone() is called through it.
    if (!self || self->pageGone())
        co_return;
    if (patients)
        applyLoaded(std::move(*patients)); // the search text stays and applies again
    else if (!silent)
        AppProviders::instance().ui()->showMessage(errorText(failure));
    if (!silent)
        setLoading(false);
}

QCoro::Task<> PacientesScreenState::_openForm(std::optional<Json> existing) {
    QPointer<PacientesScreenState> self(this);
    // The form is a child of this state and goes with it, which is why the early return below does
    // not delete it.
    QPointer<PatientFormState> form = new PatientFormState(existing, this);
    const bool saved = co_await showPatientForm(form.data());
    if (!self || self->pageGone())
        co_return;
    // The payload is copied out before the form is deleted. If the form has already gone, the
    // payload is empty and deleting the null pointer does nothing.
    const Json payload = form ? form->payload() : Json();
    delete form.data();
    if (!saved)
        co_return;

    SanviraRepository* repository = AppProviders::instance().repository();
    std::exception_ptr failure;
    try {
        if (existing)
            co_await repository->updatePatient(json::text(*existing, "id"), payload);
        else
            co_await repository->createPatient(payload);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!changeSucceeded(self, failure))
        co_return;
    bumpLiveData();
    co_await _load(true);
}

QCoro::Task<> PacientesScreenState::_showActions(Json patient) {
    QPointer<PacientesScreenState> self(this);
    QList<ActionSheetEntry> entries{
        {QStringLiteral("view"), QStringLiteral("Ver ficha"), QStringLiteral("eye")},
        {QStringLiteral("edit"), QStringLiteral("Editar"), QStringLiteral("edit")},
        {QStringLiteral("delete"), QStringLiteral("Eliminar"), QStringLiteral("delete"), true},
    };
    const QString chosen = co_await showActionSheet(PatientRow::from(patient).title, entries);
    if (!self || self->pageGone())
        co_return;
    // An answer that matches none of the three keys, such as an empty one, ends the flow without
    // an action.
    if (chosen == QLatin1String("view"))
        co_await _openDetail(patient);
    else if (chosen == QLatin1String("edit"))
        co_await _openForm(patient);
    else if (chosen == QLatin1String("delete"))
        co_await _deletePatient(patient);
}

QCoro::Task<> PacientesScreenState::_deletePatient(Json patient) {
    QPointer<PacientesScreenState> self(this);
    const bool confirmed = co_await confirmDelete(PatientDeleteDialog::title(), PatientDeleteDialog::message(patient));
    if (!self || !confirmed)
        co_return;

    std::exception_ptr failure;
    try {
        co_await AppProviders::instance().repository()->deletePatient(json::text(patient, "id"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!changeSucceeded(self, failure))
        co_return;
    bumpLiveData();
    co_await _load(true);
}

QCoro::Task<> PacientesScreenState::_openDetail(Json patient) {
    // The page lives while it is shown; it announces its changes through the live refresh.
    QPointer<PatientDetailScreenState> detail = new PatientDetailScreenState(std::move(patient), this);
    const QString component = QStringLiteral("PatientDetailScreen");
    // The wait lasts as long as the page; afterwards the state is freed through the event loop,
    // unless its parent has already destroyed it and the QPointer is null.
    co_await AppProviders::instance().ui()->page(component, detail.data(), QVariantMap());
    if (detail)
        detail->deleteLater();
}
