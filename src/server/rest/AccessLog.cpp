/*
 * Stores the entries of the access record and answers GET /v1/audit with them. append adds a row
 * on the connection it is handed, so the row stands or falls with the caller's transaction. list
 * builds one query from the filters that were sent, always within the caller's clinic, and walks
 * back through the entries by id.
 */
#include "rest/AccessLog.h"
#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Module.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include <QDate>

namespace sanvira::server::rest {

namespace accesslog {

void append(store::Connection& db, const Entry& e) {
    store::Statement ins(db, "INSERT INTO access_log(clinic_id, created_at, actor_kind, actor_id, actor_role, "
                             "patient_id, record_id, action_code, outcome, address) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    ins.bind(1, e.clinicId);
    ins.bind(2, static_cast<std::int64_t>(clock::epochSeconds()));
    ins.bind(3, e.actorKind);
    ins.bind(4, e.actorId);
    // An empty role is stored as NULL, as are a missing patient and record below, so list answers
    // null for them and not an empty text.
    if (e.actorRole.empty())
        ins.bind(5);
    else
        ins.bind(5, e.actorRole);
    if (e.patientId)
        ins.bind(6, *e.patientId);
    else
        ins.bind(6);
    if (e.recordId)
        ins.bind(7, *e.recordId);
    else
        ins.bind(7);
    ins.bind(8, e.action);
    ins.bind(9, e.ok ? "ok" : "refused");
    ins.bind(10, e.address);
    ins.exec();
}

} // namespace accesslog

namespace {

constexpr int kDefaultPage = 100;
// A larger `limit` is refused with 400, not cut down to this.
constexpr int kMaxPage = 500;

// A whole number from 1 to `max`, or 400 naming the field.
std::int64_t positive(const std::string& text, const char* key, std::int64_t max) {
    std::int64_t n = 0;
    // Eighteen digits always fit in 64 bits, so stoll cannot overflow. Text that fails this test
    // leaves `n` at 0, and the range check below turns that into the 400.
    if (!text.empty() && text.size() <= 18 && validate::isDigits(text))
        n = std::stoll(text);
    if (n < 1 || n > max)
        badRequest(std::string("El campo \"") + key + "\" debe ser un número entre 1 y " + std::to_string(max));
    return n;
}

// The first second of a Lima day, as stored (UTC seconds).
std::int64_t dayStart(const std::string& day, int addDays = 0) {
    // The day is added on the calendar before the change to UTC. Lima is five hours behind UTC, so
    // "2026-03-05" gives 2026-03-05T05:00:00Z, and with addDays 1 it gives 2026-03-06T05:00:00Z.
    const QDate date = QDate::fromString(QString::fromStdString(day), QStringLiteral("yyyy-MM-dd")).addDays(addDays);
    return QDateTime(date, QTime(0, 0), clock::zone()).toSecsSinceEpoch();
}

Json nullable(store::Statement& q, int col) { return isNull(q, col) ? Json() : Json(str(q, col)); }

// The clinic's entries, newest first, a page at a time: `before` is the `siguiente` of the page
// before. `from` and `to` are Lima days, both included.
void list(Call& call) {
    const auto patientId = call.query("patientId");
    const auto from = call.query("from");
    const auto to = call.query("to");
    if (from)
        validate::requireDate(*from, "from");
    if (to)
        validate::requireDate(*to, "to");
    const auto limitText = call.query("limit");
    const std::int64_t limit = limitText ? positive(*limitText, "limit", kMaxPage) : kDefaultPage;
    const auto beforeText = call.query("before");
    const std::optional<std::int64_t> before =
        beforeText ? std::optional(positive(*beforeText, "before", INT64_MAX / 2)) : std::nullopt;
    const Caller& who = call.caller();
    Json reply = call.ctx.db->read([&](store::Connection& db) {
        // Each optional condition must keep its place in step with its bind below, where `n` moves
        // on only for the filters present. With `to` alone, the clinic is parameter 1, the day 2
        // and the limit 3.
        std::string sql = "SELECT id, created_at, actor_kind, actor_id, actor_role, patient_id, record_id, "
                          "action_code, outcome, address FROM access_log WHERE clinic_id = ?";
        if (patientId)
            sql += " AND patient_id = ?";
        if (from)
            sql += " AND created_at >= ?";
        if (to)
            sql += " AND created_at < ?";
        // Paging by id and not by offset keeps pages steady: entries added meanwhile do not push
        // rows from one page into the next.
        if (before)
            sql += " AND id < ?";
        sql += " ORDER BY id DESC LIMIT ?";
        store::Statement q(db, sql);
        int n = 0;
        q.bind(++n, who.clinicId);
        if (patientId)
            q.bind(++n, *patientId);
        if (from)
            q.bind(++n, dayStart(*from));
        // The bound is the start of the following day and is itself left out, so the whole of the
        // `to` day is included.
        if (to)
            q.bind(++n, dayStart(*to, 1));
        if (before)
            q.bind(++n, *before);
        q.bind(++n, limit + 1); // one more tells whether another page follows
        Json items = Json::array();
        Json next;
        while (q.executeStep()) {
            // With a limit of 100, reaching row 101 sets `next` to the id of row 100, and the next
            // page begins below it. With 100 rows or fewer `next` stays null. The limit is at
            // least 1, so items.back() has an element here.
            if (static_cast<std::int64_t>(items.size()) == limit) {
                next = items.back()["id"];
                break;
            }
            // Answered in UTC although the filters are Lima days: an entry made at 23:30 in Lima
            // on the 5th shows 04:30 on the 6th.
            const QDateTime at = QDateTime::fromSecsSinceEpoch(i64(q, 1), Qt::UTC);
            items.push_back(Json{{"id", i64(q, 0)},
                                 {"fecha", at.toString(Qt::ISODate).toStdString()},
                                 {"tipoActor", str(q, 2)},
                                 {"actorId", str(q, 3)},
                                 {"rol", nullable(q, 4)},
                                 {"pacienteId", nullable(q, 5)},
                                 {"registroId", nullable(q, 6)},
                                 {"accion", str(q, 7)},
                                 {"resultado", str(q, 8)},
                                 {"ip", str(q, 9)}});
        }
        return Json{{"items", std::move(items)}, {"siguiente", std::move(next)}};
    });
    call.reply(reply);
}

} // namespace

void installAccessLog(Router& router, Module&) { router.authed("GET", "/v1/audit", Area::audit, list); }

} // namespace sanvira::server::rest
