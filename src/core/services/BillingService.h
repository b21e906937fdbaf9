/*
 * Declares a thin client for receipts that holds only a borrowed ApiClient, which must be non-null
 * and still exist whenever a method is called.
 */
#pragma once

#include "net/ApiClient.h"
#include "json/Json.h"

// Electronic receipts and their configuration.
class BillingService {
public:
    explicit BillingService(ApiClient* api) : m_api(api) {}

    QCoro::Task<Json> getConfig();
    QCoro::Task<Json> updateConfig(Json body);
    QCoro::Task<JsonList> invoices();
    QCoro::Task<Json> issueInvoice(Json body);
    QCoro::Task<Json> invoicePdf(QString id);
    QCoro::Task<Json> lookupRuc(QString number);

private:
    ApiClient* m_api;
};
