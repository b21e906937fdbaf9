/*
 * Turns each clinical record into a title and subtitle, then replaces the rows.
 */
#include "features/patients/PatientRecordListModel.h"

#include "domain/Patients.h"

void PatientRecordListModel::setRecords(JsonList records) {
    replace(std::move(records), [](const Json& r) {
        return Texts{patientdetail::recordTitle(r), patientdetail::recordSubtitle(r)};
    });
}
