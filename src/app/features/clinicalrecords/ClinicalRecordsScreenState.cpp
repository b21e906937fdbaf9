/*
 * Loads the clinic's records together with its patients, fills the list model from both, and opens
 * the new-record form or a record's page. A load that succeeds replaces the held patients and the
 * rows as a pair, since the rows are prepared from both. Once the form has created a record, or a
 * record's page has closed, the live data is bumped and a silent reload follows. The coroutines
 * that wait on the form, the page or the worker check that the screen is still shown before they
 * touch it again.
 */
#include "features/clinicalrecords/ClinicalRecordsScreenState.h"

#include "domain/ClinicalRecords.h"
#include "features/clinicalrecords/ClinicalRecordDetailScreenState.h"
#include "features/clinicalrecords/ClinicalRecordFormState.h"
#include "screen/Gather.h"
#include "services/OffThread.h"
#include "services/SanviraRepository.h"

namespace {

struct History {
    JsonList records;
    JsonList patients;
};

// Both requests at the same time; the first failure to arrive fails the whole.
QCoro::Task<History> fetchHistory(SanviraRepository* repository) {
    // Both requests are started before the first co_await, so neither waits for the other's
    // answer. The two wrappers share `first`, which is why it is held by a shared pointer.
    auto first = std::make_shared<FirstFailure>();
    auto recordsTask = catchingFailure(repository->clinicalRecords(), first);
    auto patientsTask = catchingFailure(repository->patients(), first);
    std::optional<JsonList> records = co_await std::move(recordsTask);
    std::optional<JsonList> patients = co_await std::move(patientsTask);
    if (first->failure)
        std::rethrow_exception(first->failure);
    History history;
    history.records = std::move(*records);
    history.patients = std::move(*patients);
    co_return history;
}

} // namespace

QString ClinicalRecordsScreenState::emptyText() const {
    return clinicalhistory::emptyText();
}

void ClinicalRecordsScreenState::openRecord(int row) {
    // A row without a record opens nothing. The record is copied into the coroutine's parameter,
    // so a reload of the model while the page is open leaves it untouched.
    if (const Json* record = m_records.recordAt(row))
        _openRecord(*record);
}

QCoro::Task<> ClinicalRecordsScreenState::_load(bool silent) {
    std::optional<History> history = co_await runLoad(silent, fetchHistory(repository()));
    if (!history)
        co_return;
    if (history->records.size() < kOffThreadItems) {
        // The patients go first: setRecords reads m_patients, and by then the history's own list
        // has been moved away.
        m_patients = std::move(history->patients);
        m_records.setRecords(std::move(history->records), m_patients);
        co_return;
    }
    // A big clinic's history: the rows are made on a worker and swapped in.
    struct Ready {
        JsonList patients;
        ClinicalHistoryListModel::Prepared rows;
    };
    // The closure owns the whole history, so the worker never reads the screen's members.
    auto prepare = [h = std::move(*history)]() mutable {
        Ready ready;
        ready.rows = ClinicalHistoryListModel::prepare(std::move(h.records), h.patients);
        ready.patients = std::move(h.patients);
        return ready;
    };
    // Taken before the wait, because the screen may go while the worker is busy.
    const StillShown shown = stillShown();
    Ready ready = co_await offThread(std::move(prepare));
    if (!shown)
        co_return;
    // The old patients are swapped out and handed to releaseOffThread rather than destroyed in
    // this assignment.
    releaseOffThread(std::exchange(m_patients, std::move(ready.patients)));
    m_records.setPrepared(std::move(ready.rows));
}

QCoro::Task<> ClinicalRecordsScreenState::_addRecord() {
    const StillShown shown = stillShown();
    const ClinicalRecordForm form(std::nullopt, std::nullopt, !m_patients.empty());
    ClinicalRecordFormDialog::Send send = [](Json record) { return repository()->createClinicalRecord(std::move(record)); };
    const std::optional<Json> created = co_await ClinicalRecordFormDialog::openUntilSent(form, m_patients, this, send);
    if (!shown || !created)
        co_return;
    bumpLiveData();
    co_await _load(true);
}

QCoro::Task<> ClinicalRecordsScreenState::_openRecord(Json record) {
    const StillShown shown = stillShown();
    // A record without a patient names none on its page.
    std::optional<QString> name;
    // The name is looked up before the record is moved into the page.
    if (!json::text(record, "pacienteId").isEmpty())
        name = clinicalhistory::patientName(record, m_patients);
    co_await ClinicalRecordDetailScreen::open(std::move(record), name, this);
    if (!shown)
        co_return;
    // Whatever happened on the page (an edit, a delete), every screen hears of it.
    bumpLiveData();
    co_await _load(true);
}
