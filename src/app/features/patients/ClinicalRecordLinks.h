#pragma once

#include "json/Json.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// What the patient page opens of the clinical history: the form of a new record and a record's
// own page. The clinical-history feature provides both screens; until its components exist the
// Ui finds none of these names and nothing opens.
namespace clinicalrecords {

// The record form with no existing record, for this patient: the record payload, or nothing
// when cancelled.
QCoro::Task<std::optional<Json>> showRecordForm(QString patientId);
// A record's page over the patient page, with the patient's name; resolves when it is closed.
QCoro::Task<> openRecordDetail(Json record, QString patientName);

} // namespace clinicalrecords
