#pragma once

#include "json/Json.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// What the patient page opens of the clinical history: the form of a new record and a record's
// own page. Their components are not written yet (component::notYetAvailable): the Ui answers
// "nothing" for them at once. Each opener moves next to its state when its screen arrives.

// The record form with no existing record, for this patient.
struct ClinicalRecordFormDialog {
    // The record payload, or nothing when cancelled.
    static QCoro::Task<std::optional<Json>> open(QString patientId);
};

// A record's page over the patient page, with the patient's name.
struct ClinicalRecordDetailScreen {
    // Resolves when it is closed.
    static QCoro::Task<> open(Json record, QString patientName);
};
