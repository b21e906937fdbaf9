#pragma once

#include "features/shared/TitledRecordListModel.h"

#include <QtQml/qqmlregistration.h>

// The clinic's clinical records as the history lists them: the diagnosis and
// "<patient> · 3/6/2024".
class ClinicalHistoryListModel : public TitledRecordListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the clinical history")

public:
    using TitledRecordListModel::TitledRecordListModel;

    // Both lists replaced together; the rows name each record's patient from `patients`.
    void setRecords(JsonList records, const JsonList& patients);
    // The rows of `records`, on any thread.
    static Prepared prepare(JsonList records, const JsonList& patients);
};
