#pragma once

#include "features/clinicalrecords/ClinicalHistoryListModel.h"
#include "screen/ScreenState.h"

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The workspace section "clinicalRecords" ("Historia clínica"): every clinical record of the clinic, each opening its page,
// and the button that writes a new record for any listed patient.
class ClinicalRecordsScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ClinicalHistoryListModel* model READ model CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)

public:
    explicit ClinicalRecordsScreenState(QObject* parent = nullptr) : ScreenState(parent) {}

    ClinicalHistoryListModel* model() { return &m_records; }
    QString emptyText() const;
    const JsonList& patients() const { return m_patients; }

    Q_INVOKABLE void addRecord() { _addRecord(); }
    Q_INVOKABLE void openRecord(int row);

    // Records and patients together; both replaced only when both arrive.
    QCoro::Task<> _load(bool silent = false) override;
    QCoro::Task<> _addRecord();
    QCoro::Task<> _openRecord(Json record);

private:
    ClinicalHistoryListModel m_records;
    JsonList m_patients;
};
