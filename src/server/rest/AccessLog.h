#pragma once

#include "store/Sql.h"

#include <optional>
#include <string>

// The access record of clinical data: who read or changed which patient's consultations, how, when,
// from where and whether it was refused. Entries are only ever appended (the database refuses
// changing or removing one); owners and admins read their clinic's with GET /v1/audit.
//
// The rule: every request on a route that touches clinical data leaves exactly one entry once its
// actor is known — a signed-in member of the clinic, or a valid portal link (its patient). A
// success is written inside the action's own transaction (the clinical-records list, answered
// from the list cache without its handler, in a small write of the router's, for a 304 too). A
// refusal (403 by role, 404 for a record of another clinic or none, 400 for what was sent) rolls
// the action back and is written as "refused" in a small transaction of its own. A request with no
// known actor (no or a bad token, an unknown or expired link) leaves nothing: no one to name.
namespace sanvira::server::rest::accesslog {

// The actions stored and answered.
inline constexpr const char* kList = "list";
inline constexpr const char* kView = "view";
inline constexpr const char* kCreate = "create";
inline constexpr const char* kUpdate = "update";
inline constexpr const char* kDelete = "delete";
inline constexpr const char* kPortalView = "portal_view";
inline constexpr const char* kPrescription = "prescription";

struct Entry {
    std::string clinicId;
    std::string actorKind; // "member" or "portal"
    std::string actorId;   // the member's id, or the portal link's patient
    std::string actorRole; // the member's role; empty for the portal
    std::optional<std::string> patientId;
    std::optional<std::string> recordId;
    std::string action;
    bool ok = true;
    std::string address; // the client's, as the rate limit sees it
};

// Appends one entry, stamped now (UTC seconds), on the caller's connection and transaction.
void append(store::Connection& db, const Entry& entry);

} // namespace sanvira::server::rest::accesslog
