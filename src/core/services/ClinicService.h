#pragma once

#include "net/ApiClient.h"
#include "json/Json.h"

// The clinic, its team and its locations, and the signed-in member's profile (name, CMP,
// specialty, signature, role, and the clinic's brand and logo).
class ClinicService {
public:
    explicit ClinicService(ApiClient* api) : m_api(api) {}

    QCoro::Task<Json> profile();
    // The reply is the stored profile.
    QCoro::Task<Json> updateProfile(Json body);

    QCoro::Task<Json> getClinic();
    QCoro::Task<Json> updateClinic(Json body);
    QCoro::Task<Json> inviteMember(Json body);
    QCoro::Task<Json> createLocation(Json body);

private:
    ApiClient* m_api;
};
