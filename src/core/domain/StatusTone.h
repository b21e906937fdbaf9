#pragma once

#include <QString>

// The tone of a status mark (a receipt's badge, the billing chip) as a code; the theme maps it to
// its green or orange, so the rules never name a colour.
namespace statustone {
inline const QString success = QStringLiteral("success");
inline const QString warning = QStringLiteral("warning");
} // namespace statustone
