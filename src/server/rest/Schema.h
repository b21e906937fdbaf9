#pragma once

namespace sanvira::server {
class Database;
}

namespace sanvira::server::rest {
// Creates (once) the tables of the clinics and their records.
void migrate(Database& db);
} // namespace sanvira::server::rest
