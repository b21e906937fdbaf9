#include "services/ClinicService.h"

QCoro::Task<Json> ClinicService::getClinic() { return m_api->get(QStringLiteral("/v1/clinic")); }
QCoro::Task<Json> ClinicService::updateClinic(Json body) {
    return m_api->put(QStringLiteral("/v1/clinic"), std::move(body));
}
QCoro::Task<Json> ClinicService::inviteMember(Json body) {
    return m_api->post(QStringLiteral("/v1/clinic/members"), std::move(body));
}
QCoro::Task<Json> ClinicService::createLocation(Json body) {
    return m_api->post(QStringLiteral("/v1/clinic/locations"), std::move(body));
}
