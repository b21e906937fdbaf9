/*
 * Turns clinical records into titled rows. The patient names are gathered once per call and then
 * looked up for each record's subtitle.
 */
#include "features/clinicalrecords/ClinicalHistoryListModel.h"

#include "domain/ClinicalRecords.h"

void ClinicalHistoryListModel::setRecords(JsonList records, const JsonList& patients) {
    setPrepared(prepare(std::move(records), patients));
}

ClinicalHistoryListModel::Prepared ClinicalHistoryListModel::prepare(JsonList records, const JsonList& patients) {
    const clinicalhistory::PatientNames names = clinicalhistory::patientNames(patients);
    // The lambda borrows names, so it must not outlive this call.
    return TitledRecordListModel::prepare(std::move(records), [&names](const Json& r) {
        return Texts{clinicalhistory::recordTitle(r), clinicalhistory::recordSubtitle(r, names)};
    });
}
