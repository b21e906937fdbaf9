#pragma once

#include "json/Json.h"

#include <string_view>

namespace money {

// The amount a record carries under `key`, as every screen reads a reply (the cash rows and
// month total, the receipts, the home card): a JSON number as such, a text that reads as a
// number (blanks around ignored) too. Missing, null, anything else, NaN and the infinities count
// as 0, so one odd record can neither show nor empty a sum. Typed amounts are read by
// money::parseTyped (Formats).
double amountOf(const Json& record, std::string_view key);

} // namespace money
