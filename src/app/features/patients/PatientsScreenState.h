#pragma once

#include "models/PatientListModel.h"
#include "screen/ScreenState.h"

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// The patient register: every patient of the clinic, filtered as the user types, with the
// patient's page, the edit dialog and the deletion behind each row.
class PatientsScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    // QML sees the list as a plain list model; the search text goes through the screen.
    Q_PROPERTY(QAbstractListModel* model READ itemModel CONSTANT)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)

public:
    explicit PatientsScreenState(QObject* parent = nullptr);

    PatientListModel* model() { return &m_model; }
    QAbstractListModel* itemModel() { return &m_model; }
    QString filter() const { return m_model.filter(); }
    void setFilter(const QString& filter) { m_model.setFilter(filter); }

    Q_INVOKABLE void openNew() { _openForm(std::nullopt); }
    Q_INVOKABLE void showActions(int row);

    // The search text stays and applies to the new list.
    QCoro::Task<> _load(bool silent = false) override;
    QCoro::Task<> _openForm(std::optional<Json> existing);
    QCoro::Task<> _showActions(Json patient);
    QCoro::Task<> _deletePatient(Json patient);
    // The patient's page over the workspace; nothing is reloaded when it closes.
    QCoro::Task<> _openDetail(Json patient);

    void applyLoaded(JsonList patients) { m_model.setPatients(std::move(patients)); }

Q_SIGNALS:
    void filterChanged();

private:
    PatientListModel m_model;
};
