/*
 * Forwards clinic and profile requests to the API client and returns its JSON reply unchanged. No
 * reply is cached, so a repeated read asks again. Bodies arrive by value because a coroutine can
 * outlive the caller's arguments, then move into the request.
 */
#include "services/ClinicService.h"

QCoro::Task<Json> ClinicService::profile() {
    co_return co_await m_api->get(QStringLiteral("/v1/profile"));
}
QCoro::Task<Json> ClinicService::updateProfile(Json body) {
    co_return co_await m_api->put(QStringLiteral("/v1/profile"), std::move(body));
}
QCoro::Task<Json> ClinicService::getClinic() {
    co_return co_await m_api->get(QStringLiteral("/v1/clinic"));
}
QCoro::Task<Json> ClinicService::updateClinic(Json body) {
    co_return co_await m_api->put(QStringLiteral("/v1/clinic"), std::move(body));
}
QCoro::Task<Json> ClinicService::inviteMember(Json body) {
    co_return co_await m_api->post(QStringLiteral("/v1/clinic/members"), std::move(body));
}
QCoro::Task<Json> ClinicService::createLocation(Json body) {
    co_return co_await m_api->post(QStringLiteral("/v1/clinic/locations"), std::move(body));
}
