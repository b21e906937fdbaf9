#pragma once

#include "rest/Router.h"

#include "store/Sql.h"

#include <string>

namespace sanvira::server {
class Database;
}

namespace sanvira::server::rest {

// The caller's membership. A user who belongs to no clinic joins the clinic that invited their
// e-mail, or else becomes the owner of a clinic of their own.
Caller resolveCaller(Database& db, const Identity& identity);

// "Clínica Sol" → "clinica-sol": lower-case ASCII letters and digits joined by single hyphens.
std::string slugify(const std::string& text);

// Creates a clinic with a slug free among all clinics (base, base-2, base-3, …); answers its id.
std::string createClinic(store::Connection& db, const std::string& name, const std::string& email,
                         const std::string& slugBase);

} // namespace sanvira::server::rest
