/*
 * Ties the resource modules together: each installer takes the router and the shared Module, and
 * registers its own routes. The inline helpers shorten reading columns from a statement.
 */
#pragma once

#include "rest/Router.h"
#include "rest/Secrets.h"

#include "store/Sql.h"

namespace sanvira::server {
class Database;
}

namespace sanvira::server::rest {

// What the resource modules share.
struct Module {
    // Both members are references, so the context and the secrets must outlive the Module.
    ServerContext& ctx;
    const Secrets& secrets;
    // Dereferences the pointer unchecked; ctx.db has to be set before the first call.
    Database& db() const { return *ctx.db; }
};

void installPatients(Router& router, Module& m);
void installAppointments(Router& router, Module& m);
void installIncome(Router& router, Module& m);
void installDashboard(Router& router, Module& m);
void installClinicalRecords(Router& router, Module& m);
void installBilling(Router& router, Module& m);
void installClinic(Router& router, Module& m);
void installPortal(Router& router, Module& m);
void installPublicBooking(Router& router, Module& m);
void installAccessLog(Router& router, Module& m);
void installAdmin(Router& router, Module& m);

// A path id segment: "[^/]+" (ids are opaque text).
inline constexpr const char* kId = "([^/]+)";

// Small helpers over a prepared statement.
inline std::string str(store::Statement& q, int col) { return q.getColumn(col).getString(); }
// Columns count from 0, in the order of the SELECT, whereas bound parameters count from 1.
inline long long i64(store::Statement& q, int col) { return q.getColumn(col).getInt64(); }
inline bool isNull(store::Statement& q, int col) { return q.getColumn(col).isNull(); }

} // namespace sanvira::server::rest
