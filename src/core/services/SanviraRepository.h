#pragma once

#include "net/ApiClient.h"
#include "json/Json.h"

#include <optional>

// Patients and their portal links, appointments, cash register, dashboard and clinical records.
// Bodies pass through and replies come back unchanged; ids are percent-encoded as one path segment.
class SanviraRepository {
public:
    explicit SanviraRepository(ApiClient* api) : m_api(api) {}

    QCoro::Task<JsonList> patients();
    QCoro::Task<Json> createPatient(Json body);
    QCoro::Task<Json> updatePatient(QString id, Json body);
    QCoro::Task<> deletePatient(QString id);
    // A new link to the patient portal: the reply carries it as "url", its "id", "historial" and
    // "anterioresActivos" (the patient's other links still active).
    QCoro::Task<Json> createPortalToken(Json body);
    // The patient's active portal links, newest first: {id, creado, expira, historial, creadoPorNombre}.
    QCoro::Task<JsonList> portalLinks(QString patientId);
    // Revokes one link; the patient's page stops opening with it.
    QCoro::Task<> revokePortalLink(QString id);

    QCoro::Task<JsonList> appointments(QString from, QString to);
    QCoro::Task<JsonList> pendingReminders();
    QCoro::Task<Json> createAppointment(Json body);
    QCoro::Task<Json> updateAppointment(QString id, Json body);
    QCoro::Task<> deleteAppointment(QString id);
    QCoro::Task<Json> markReminderSent(QString id);

    QCoro::Task<JsonList> income();
    QCoro::Task<Json> createIncome(Json body);
    QCoro::Task<Json> updateIncome(QString id, Json body);
    QCoro::Task<> deleteIncome(QString id);

    QCoro::Task<Json> dashboard();

    QCoro::Task<JsonList> clinicalRecords(std::optional<QString> patientId = std::nullopt);
    QCoro::Task<Json> createClinicalRecord(Json body);
    QCoro::Task<Json> updateClinicalRecord(QString id, Json body);
    QCoro::Task<> deleteClinicalRecord(QString id);

private:
    ApiClient* m_api;
};
