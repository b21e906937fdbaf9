#pragma once

#include "http/ServerContext.h"

namespace sanvira::server::rest {
class Secrets;
}

namespace sanvira::server::seed {

inline constexpr const char* kDemoOwnerEmail = "demo@sanvira.pe";
inline constexpr const char* kDemoReceptionEmail = "recepcion@sanvira.pe";
inline constexpr const char* kDemoPassword = "Sanvira2026";
inline constexpr const char* kDemoSlug = "clinica-sol";

// One believable clinic, "Clínica Sol": team, locations, patients each with a few consultations
// (vitals, ICD-10 code, prescription; some stored in the older keys), this week's agenda in every
// status, income of this month and the last, billing ready and a few receipts. Dates follow the
// clinic's clock.
// Runs once: a database that already holds the clinic keeps it as it is.
void seedDemo(ServerContext& ctx, const rest::Secrets& secrets);

} // namespace sanvira::server::seed
