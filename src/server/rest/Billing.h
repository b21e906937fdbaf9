#pragma once

#include "http/ServerContext.h"

#include "store/Sql.h"

#include <string>

namespace sanvira::server::rest {

class Secrets;

// Validates and stores a billing configuration body; answers the configuration record.
Json saveBillingConfig(store::Connection& db, const Secrets& secrets, const std::string& clinicId, const Json& body);
Json billingConfig(store::Connection& db, const std::string& clinicId);

// Validates an issue request and issues the receipt against the local SUNAT simulation
// ("beta"); answers the Invoice record. Runs inside the caller's transaction.
Json issueInvoice(store::Connection& db, const std::string& clinicId, const Json& body);

} // namespace sanvira::server::rest
