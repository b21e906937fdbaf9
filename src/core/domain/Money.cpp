/*
 * Reads one amount leniently from a JSON record, so callers can add up results without checking
 * for missing, malformed or non-finite values.
 */
#include "domain/Money.h"

#include <cmath>

namespace money {

double amountOf(const Json& record, std::string_view key) {
    const Json* v = json::member(record, key);
    double amount = 0;
    if (v && v->is_number()) {
        amount = v->get<double>();
    } else if (v && v->is_string()) {
        bool ok = false;
        amount = json::text(*v).trimmed().toDouble(&ok);
        if (!ok)
            return 0;
    }
    return std::isfinite(amount) ? amount : 0;
}

} // namespace money
