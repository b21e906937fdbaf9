#pragma once

#include "features/shared/TitledRecordListModel.h"

#include <QtQml/qqmlregistration.h>

// A patient's clinical records as the patient page lists them: the diagnosis ("Consulta" when
// absent) and "7/3/2025 09:05 · <sintomas>".
class PatientRecordListModel : public TitledRecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the patient page")

public:
    using TitledRecordListModel::TitledRecordListModel;

    void setRecords(JsonList records);
};
