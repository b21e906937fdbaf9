/*
 * Maps each billing operation to one backend address and passes on ApiClient's result or exception
 * unchanged. The invoice list goes through getList and so can be answered from the held copy.
 */
#include "services/BillingService.h"

QCoro::Task<Json> BillingService::getConfig() {
    co_return co_await m_api->get(QStringLiteral("/v1/billing/config"));
}
QCoro::Task<Json> BillingService::updateConfig(Json body) {
    co_return co_await m_api->put(QStringLiteral("/v1/billing/config"), std::move(body));
}
QCoro::Task<JsonList> BillingService::invoices() {
    co_return co_await m_api->getList(QStringLiteral("/v1/invoices"));
}
QCoro::Task<Json> BillingService::issueInvoice(Json body) {
    co_return co_await m_api->post(QStringLiteral("/v1/invoices"), std::move(body));
}
// The id in the path is all the call needs, so the body is an empty object. An empty, "." or ".."
// id fails the task before anything is sent.
QCoro::Task<Json> BillingService::invoicePdf(QString id) {
    co_return co_await m_api->post(
        QStringLiteral("/v1/invoices/") + http::pathSegment(id) + QStringLiteral("/pdf"), Json::object());
}
// The number is typed by the user: encoded so that it cannot leave its path segment.
QCoro::Task<Json> BillingService::lookupRuc(QString number) {
    co_return co_await m_api->get(QStringLiteral("/v1/ruc/") + http::pathSegment(number));
}
