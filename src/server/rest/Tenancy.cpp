/*
 * Finds the clinic membership of a user and makes one when there is none. resolveCaller looks
 * first in a read, and only a user without a membership costs a write, where it claims a waiting
 * invitation or creates a clinic with this user as its owner. Each path ends in findMember, so the
 * ids and the role come from the stored row. createClinic and slugify serve the last path by
 * giving the new clinic an unused slug.
 */
#include "rest/Tenancy.h"
#include "rest/Clock.h"
#include "rest/Ids.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include "store/Sql.h"

namespace sanvira::server::rest {

namespace {
std::optional<Caller> findMember(store::Connection& db, const Identity& identity) {
    store::Statement q(db, "SELECT id, clinic_id, role FROM members WHERE user_sub = ?");
    q.bind(1, identity.sub);
    if (!q.executeStep())
        return std::nullopt;
    Caller c;
    c.sub = identity.sub;
    c.email = identity.email;
    c.memberId = q.getColumn(0).getString();
    c.clinicId = q.getColumn(1).getString();
    c.role = roleFromText(q.getColumn(2).getString());
    return c;
}
} // namespace

std::string slugify(const std::string& text) {
    const std::string folded = validate::sortKey(text);
    std::string slug;
    bool pendingHyphen = false;
    // A hyphen is only noted here and written when the next kept character arrives, so runs
    // collapse to one, and none starts or ends the slug.
    for (char c : folded) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (keep) {
            if (pendingHyphen && !slug.empty())
                slug.push_back('-');
            pendingHyphen = false;
            slug.push_back(c);
        } else {
            pendingHyphen = true;
        }
        // Tested after the append, so a hyphen and a letter added at 47 characters end at 49.
        if (slug.size() >= 48)
            break;
    }
    return slug.empty() ? std::string("consultorio") : slug;
}

std::string createClinic(store::Connection& db, const std::string& name, const std::string& email,
                         const std::string& slugBase) {
    const std::string base = slugify(slugBase);
    std::string slug = base;
    // The suffix goes on base, not on the last attempt: with "sol" and "sol-2" taken, the result
    // is "sol-3".
    for (int n = 2;; ++n) {
        store::Statement q(db, "SELECT 1 FROM clinics WHERE slug = ?");
        q.bind(1, slug);
        if (!q.executeStep())
            break;
        slug = base + "-" + std::to_string(n);
    }
    const std::string id = newId();
    store::Statement ins(db, "INSERT INTO clinics(id, name, slug, email, created_at) VALUES (?, ?, ?, ?, ?)");
    ins.bind(1, id);
    ins.bind(2, name);
    ins.bind(3, slug);
    ins.bind(4, email);
    ins.bind(5, static_cast<std::int64_t>(clock::epochSeconds()));
    ins.exec();
    return id;
}

Caller resolveCaller(Database& database, const Identity& identity) {
    if (auto known = database.read([&](store::Connection& db) { return findMember(db, identity); }))
        return *known;
    return database.write([&](store::Connection& db) {
        // Another request of the same new user may have got here first.
        if (auto known = findMember(db, identity))
            return *known;
        // Invitations are compared by plain equality, so they match only when stored in lower
        // case.
        const std::string email = validate::lower(identity.email);
        const auto now = static_cast<std::int64_t>(clock::epochSeconds());
        if (!email.empty()) {
            // Rows with a null user_sub are memberships nobody has joined yet. The oldest wins,
            // the id settles ties, and the others stay as they are.
            store::Statement inv(db, "SELECT id FROM members WHERE user_sub IS NULL AND email = ? "
                                      "ORDER BY created_at, id LIMIT 1");
            inv.bind(1, email);
            if (inv.executeStep()) {
                const std::string memberId = inv.getColumn(0).getString();
                store::Statement join(db, "UPDATE members SET user_sub = ?, joined_at = ? WHERE id = ?");
                join.bind(1, identity.sub);
                join.bind(2, now);
                join.bind(3, memberId);
                join.exec();
                // The update has just put this sub on the row, so findMember has a value to
                // dereference.
                return *findMember(db, identity);
            }
        }
        // Without an '@' the whole text is used, and an empty e-mail falls back to "consultorio".
        const std::string local = email.substr(0, email.find('@'));
        const std::string clinicId = createClinic(db, "Mi consultorio", email, local.empty() ? "consultorio" : local);
        store::Statement owner(db, "INSERT INTO members(id, clinic_id, user_sub, email, role, created_at, joined_at) "
                                    "VALUES (?, ?, ?, ?, 'owner', ?, ?)");
        owner.bind(1, newId());
        owner.bind(2, clinicId);
        owner.bind(3, identity.sub);
        owner.bind(4, email);
        owner.bind(5, now);
        owner.bind(6, now);
        owner.exec();
        return *findMember(db, identity);
    });
}

} // namespace sanvira::server::rest
