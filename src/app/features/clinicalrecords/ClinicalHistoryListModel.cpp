#include "features/clinicalrecords/ClinicalHistoryListModel.h"

#include "domain/ClinicalRecords.h"

void ClinicalHistoryListModel::setRecords(JsonList records, const JsonList& patients) {
    replace(std::move(records), [&patients](const Json& r) {
        return Texts{clinicalhistory::recordTitle(r), clinicalhistory::recordSubtitle(r, patients)};
    });
}
