/*
 * Turns calls for the clinic's data into REST requests on one shared ApiClient: lists are read
 * with getList, creations go through post, changes through put and removals through del. Replies
 * are neither cached nor interpreted here, so a caller sees the client's answer, or its exception,
 * on awaiting the task. The only state is the raw client pointer, which the class does not own, so
 * the client has to outlive its use here.
 */
#include "services/SanviraRepository.h"

// Every operation is a coroutine so that a refused id fails the task rather than the call.

namespace {
// Encodes the id alone, so a slash inside it cannot open another path level: item("/v1/patients",
// "a/b") gives "/v1/patients/a%2Fb".
QString item(const char* collection, const QString& id) {
    return QLatin1String(collection) + QLatin1Char('/') + http::pathSegment(id);
}
} // namespace

QCoro::Task<JsonList> SanviraRepository::patients() {
    co_return co_await m_api->getList(QStringLiteral("/v1/patients"));
}
QCoro::Task<Json> SanviraRepository::createPatient(Json body) {
    co_return co_await m_api->post(QStringLiteral("/v1/patients"), std::move(body));
}
// Parameters are taken by value because the coroutine keeps its own copies in its frame; a
// reference could dangle if the caller returned while the request was still waiting.
QCoro::Task<Json> SanviraRepository::updatePatient(QString id, Json body) {
    co_return co_await m_api->put(item("/v1/patients", id), std::move(body));
}
QCoro::Task<> SanviraRepository::deletePatient(QString id) {
    co_await m_api->del(item("/v1/patients", id));
}
QCoro::Task<Json> SanviraRepository::createPortalToken(Json body) {
    co_return co_await m_api->post(QStringLiteral("/v1/portal/tokens"), std::move(body));
}
QCoro::Task<JsonList> SanviraRepository::portalLinks(QString patientId) {
    // The id travels as a query value here, not as part of the path, so it does not go through
    // item().
    QueryMap query{{QStringLiteral("patientId"), patientId}};
    co_return co_await m_api->getList(QStringLiteral("/v1/portal/tokens"), std::move(query));
}
QCoro::Task<> SanviraRepository::revokePortalLink(QString id) {
    co_await m_api->del(item("/v1/portal/tokens", id));
}

QCoro::Task<JsonList> SanviraRepository::appointments(QString from, QString to) {
    // Both bounds go out as given; neither their format nor their order is checked before the
    // request.
    QueryMap query{{QStringLiteral("from"), from}, {QStringLiteral("to"), to}};
    co_return co_await m_api->getList(QStringLiteral("/v1/appointments"), std::move(query));
}
QCoro::Task<JsonList> SanviraRepository::pendingReminders() {
    co_return co_await m_api->getList(QStringLiteral("/v1/appointments/reminders-pending"));
}
QCoro::Task<Json> SanviraRepository::createAppointment(Json body) {
    co_return co_await m_api->post(QStringLiteral("/v1/appointments"), std::move(body));
}
QCoro::Task<Json> SanviraRepository::updateAppointment(QString id, Json body) {
    co_return co_await m_api->put(item("/v1/appointments", id), std::move(body));
}
QCoro::Task<> SanviraRepository::deleteAppointment(QString id) {
    co_await m_api->del(item("/v1/appointments", id));
}
QCoro::Task<Json> SanviraRepository::markReminderSent(QString id) {
    // The suffix is added after item() has encoded the id, so its slash stays a separator: id "7"
    // posts to "/v1/appointments/7/remind". The body is an empty object.
    co_return co_await m_api->post(item("/v1/appointments", id) + QStringLiteral("/remind"), Json::object());
}

QCoro::Task<JsonList> SanviraRepository::income() {
    co_return co_await m_api->getList(QStringLiteral("/v1/income"));
}
QCoro::Task<Json> SanviraRepository::createIncome(Json body) {
    co_return co_await m_api->post(QStringLiteral("/v1/income"), std::move(body));
}
QCoro::Task<Json> SanviraRepository::updateIncome(QString id, Json body) {
    co_return co_await m_api->put(item("/v1/income", id), std::move(body));
}
QCoro::Task<> SanviraRepository::deleteIncome(QString id) {
    co_await m_api->del(item("/v1/income", id));
}

QCoro::Task<Json> SanviraRepository::dashboard() {
    co_return co_await m_api->get(QStringLiteral("/v1/dashboard/summary"));
}

QCoro::Task<JsonList> SanviraRepository::clinicalRecords(std::optional<QString> patientId) {
    QueryMap query;
    // Without a value the key is left out altogether; a value that is present but empty still adds
    // it.
    if (patientId)
        query.append({QStringLiteral("patientId"), *patientId});
    co_return co_await m_api->getList(QStringLiteral("/v1/clinical-records"), std::move(query));
}
QCoro::Task<Json> SanviraRepository::createClinicalRecord(Json body) {
    co_return co_await m_api->post(QStringLiteral("/v1/clinical-records"), std::move(body));
}
QCoro::Task<Json> SanviraRepository::updateClinicalRecord(QString id, Json body) {
    co_return co_await m_api->put(item("/v1/clinical-records", id), std::move(body));
}
QCoro::Task<> SanviraRepository::deleteClinicalRecord(QString id) {
    co_await m_api->del(item("/v1/clinical-records", id));
}
