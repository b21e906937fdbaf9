/*
 * Serves the clinic's settings, team and locations, and the signed-in member's profile. Update
 * handlers check the body before opening the write callback, change only the columns whose fields
 * were sent, and answer with the record read back in that same callback. clinicRecord and profile
 * build those answers for both reading and updating, so a screen gets one shape from either. Each
 * query is bound to the caller's clinic or to an id just created. Branding is stored on the clinic
 * but can also be changed through the profile, by owners and administrators only.
 */
#include "rest/Clock.h"
#include "rest/Errors.h"
#include "rest/Ids.h"
#include "rest/Module.h"
#include "rest/Records.h"
#include "rest/Validation.h"
#include "store/Database.h"

#include "store/Sql.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sanvira::server::rest {

namespace {

// Drops trailing slashes so that the join has exactly one: a base ending in "//" and the slug
// "sol" end in "/reservar/sol".
std::string bookingUrl(const ServerContext& ctx, const std::string& slug) {
    std::string base = ctx.publicUrl();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/reservar/" + slug; // slugs are [a-z0-9-]: nothing to encode
}

// Expects id, nombre, email, role and user_sub in that order; clinicRecord and inviteMember both
// select them so. A member without a user_sub is shown as invited, one with it as active.
Json memberJson(store::Statement& q) {
    return Json{{"id", str(q, 0)},
                {"nombre", str(q, 1)},
                {"email", str(q, 2)},
                {"role", str(q, 3)},
                {"estado", isNull(q, 4) ? "invitado" : "activo"}};
}

// Reads by position too: clinicRecord and createLocation must keep selecting id, nombre, direccion
// and is_default in this order.
Json locationJson(store::Statement& q) {
    return Json{{"id", str(q, 0)}, {"nombre", str(q, 1)}, {"direccion", str(q, 2)}, {"isDefault", q.getColumn(3).getInt() != 0}};
}

// Gathers the whole clinic screen with several queries on one connection. Called inside a write,
// it already sees the changes made there.
Json clinicRecord(store::Connection& db, const ServerContext& ctx, const std::string& clinicId) {
    const auto c = records::findClinic(db, clinicId);
    if (!c)
        notFound("Clínica no encontrada");
    store::Statement ruc(db, "SELECT ruc FROM billing_configs WHERE clinic_id = ?");
    ruc.bind(1, clinicId);
    // The RUC is kept with the billing settings, so a clinic that never saved them gets an empty
    // text instead of an error.
    const std::string rucText = ruc.executeStep() ? str(ruc, 0) : std::string();

    Json meta{{"name", c->name},
              {"slug", c->slug},
              {"ruc", rucText},
              {"email", c->email},
              {"tagline", c->tagline},
              {"onlineBookingEnabled", c->onlineBooking},
              {"bookingHours", Json{{"start", c->bookingStart}, {"end", c->bookingEnd}}},
              {"diasAtencion", c->openDays},
              {"atiendeFeriados", c->openOnHolidays}};

    Json members = Json::array();
    // Owner first, then administrators, doctors and the rest. Within a role the oldest comes
    // first, and the id settles equal times so the order stays the same between calls.
    store::Statement m(db, "SELECT id, nombre, email, role, user_sub FROM members WHERE clinic_id = ? "
                            "ORDER BY CASE role WHEN 'owner' THEN 0 WHEN 'admin' THEN 1 WHEN 'medico' THEN 2 ELSE 3 END, "
                            "created_at, id");
    m.bind(1, clinicId);
    while (m.executeStep())
        members.push_back(memberJson(m));

    Json locations = Json::array();
    store::Statement l(db, "SELECT id, nombre, direccion, is_default FROM locations WHERE clinic_id = ? "
                            "ORDER BY is_default DESC, created_at, id");
    l.bind(1, clinicId);
    while (l.executeStep())
        locations.push_back(locationJson(l));

    return Json{{"id", c->id},
                {"meta", std::move(meta)},
                {"members", std::move(members)},
                {"locations", std::move(locations)},
                {"bookingUrl", bookingUrl(ctx, c->slug)}};
}

// The opening days as sent: a non-empty array of ISO weekdays, each once.
std::vector<int> openDaysOf(const Json& value) {
    const char* shape = "Los días de atención deben ser una lista de números del 1 (lunes) al 7 (domingo)";
    if (!value.is_array())
        badRequest(shape);
    if (value.empty())
        badRequest("Elija al menos un día de atención");
    std::vector<int> days;
    for (const Json& day : value) {
        if (!day.is_number_integer())
            badRequest(shape);
        // Read as 64 bits and range-checked before narrowing: 4294967297 is refused here, while a
        // direct conversion to a 32-bit int could turn it into 1.
        const auto n = day.get<std::int64_t>();
        if (n < 1 || n > 7)
            badRequest(shape);
        if (std::find(days.begin(), days.end(), int(n)) != days.end())
            badRequest("Día de atención repetido: " + std::to_string(n));
        days.push_back(int(n));
    }
    std::sort(days.begin(), days.end());
    return days;
}

void getClinic(Call& call) {
    const Caller& who = call.caller();
    call.reply(call.ctx.db->read([&](store::Connection& db) { return clinicRecord(db, call.ctx, who.clinicId); }));
}

// Each field is optional, and one that is absent leaves its column alone. All checks come before
// the write, so a bad field late in the body cannot leave earlier ones saved.
void updateClinic(Call& call) {
    validate::Fields f(call.body());
    const auto booking = f.boolean("onlineBookingEnabled");
    const auto name = f.name("name");
    if (name && validate::trim(*name).empty())
        badRequest("El nombre de la clínica es obligatorio");
    const auto email = f.text("email", validate::limits::kEmail);
    // An empty address is let through on purpose of clearing the stored one; anything else must be
    // valid once trimmed.
    if (email && !email->empty() && !validate::isEmail(validate::trim(*email)))
        badRequest("Correo de la clínica no válido");
    const auto tagline = f.text("tagline", validate::limits::kName);
    std::optional<std::string> start, end;
    // The hours are replaced as a pair. Sending only one is refused, since it could end up on the
    // wrong side of the stored other.
    if (const Json* hours = f.object("bookingHours")) {
        validate::Fields h(*hours);
        start = h.text("start");
        end = h.text("end");
        if (!start || !end)
            badRequest("Indique el inicio y el fin del horario de reservas");
        validate::requireTime(*start, "start");
        validate::requireTime(*end, "end");
        // Both texts have passed requireTime, so they can be compared as minutes. Equal times are
        // refused, and so is a range across midnight: 22:00 to 06:00 is 1320 against 360.
        if (validate::minutesOf(*start) >= validate::minutesOf(*end))
            badRequest("El horario de reservas debe terminar después de empezar");
    }
    std::optional<std::vector<int>> openDays;
    // Tested by presence, so a field of the wrong type reaches openDaysOf and gets its message
    // about the expected list.
    if (f.has("diasAtencion"))
        openDays = openDaysOf(call.body().at("diasAtencion"));
    const auto openOnHolidays = f.boolean("atiendeFeriados");
    const Caller& who = call.caller();
    Json out = call.ctx.db->write([&](store::Connection& db) {
        // A column name cannot be a bound parameter, so it is joined into the SQL. That holds only
        // while the callers pass literals from this code; values from the body must go through
        // bind.
        auto set = [&](const char* column, const auto& value) {
            store::Statement up(db, std::string("UPDATE clinics SET ") + column + " = ? WHERE id = ?");
            up.bind(1, value);
            up.bind(2, who.clinicId);
            up.exec();
        };
        if (booking)
            set("online_booking", *booking ? 1 : 0);
        if (name)
            set("name", *name);
        if (email)
            set("email", validate::lower(validate::trim(*email)));
        if (tagline)
            set("tagline", *tagline);
        if (start) {
            set("booking_start", *start);
            set("booking_end", *end);
        }
        if (openDays)
            set("dias_atencion", records::weekdaysText(*openDays));
        if (openOnHolidays)
            set("atiende_feriados", *openOnHolidays ? 1 : 0);
        return clinicRecord(db, call.ctx, who.clinicId);
    });
    call.reply(out);
}

// Adds a team member without a user_sub, which is what makes the answer show them as invited. The
// owner role cannot be given here, and a missing role becomes recepcion.
void inviteMember(Call& call) {
    validate::Fields f(call.body());
    // Trimmed and lowercased before the duplicate search and the insert, so "Info@..." and
    // "info@..." count as the same member.
    const std::string email =
        validate::lower(validate::trim(f.requiredText("email", "El correo es obligatorio", validate::limits::kEmail)));
    if (!validate::isEmail(email))
        badRequest("Correo no válido");
    const std::string name = f.name("nombre").value_or("");
    const std::string role = f.text("role").value_or("recepcion");
    if (role != "admin" && role != "medico" && role != "recepcion")
        badRequest("Rol no válido: use recepcion, medico o admin");
    const Caller& who = call.caller();
    Json member = call.ctx.db->write([&](store::Connection& db) {
        // Search and insert share one write callback, so the answer to the search still holds when
        // the row is added. The same address may belong to teams of other clinics.
        store::Statement dup(db, "SELECT 1 FROM members WHERE clinic_id = ? AND email = ?");
        dup.bind(1, who.clinicId);
        dup.bind(2, email);
        if (dup.executeStep())
            fail(409, "Ese correo ya pertenece al equipo de la clínica");
        const std::string id = newId();
        store::Statement ins(db, "INSERT INTO members(id, clinic_id, email, role, nombre, created_at) VALUES (?, ?, ?, ?, ?, ?)");
        ins.bind(1, id);
        ins.bind(2, who.clinicId);
        ins.bind(3, email);
        ins.bind(4, role);
        ins.bind(5, validate::trim(name));
        ins.bind(6, static_cast<std::int64_t>(clock::epochSeconds()));
        ins.exec();
        store::Statement q(db, "SELECT id, nombre, email, role, user_sub FROM members WHERE id = ?");
        q.bind(1, id);
        q.executeStep();
        return memberJson(q);
    });
    call.reply(member, 201);
}

// Answers with the stored row, read back by its new id, so the main flag decided below is part of
// the reply.
void createLocation(Call& call) {
    validate::Fields f(call.body());
    const std::string name = f.requiredName("nombre", "El nombre de la sede es obligatorio");
    const std::string address = f.text("direccion", validate::limits::kAddress).value_or("");
    const Caller& who = call.caller();
    Json location = call.ctx.db->write([&](store::Connection& db) {
        // Looks for a main location, not for just any location: a clinic whose locations all lack
        // the flag would get the new one as its main.
        store::Statement any(db, "SELECT 1 FROM locations WHERE clinic_id = ? AND is_default = 1");
        any.bind(1, who.clinicId);
        const bool first = !any.executeStep(); // the first location is the main one
        const std::string id = newId();
        store::Statement ins(db, "INSERT INTO locations(id, clinic_id, nombre, direccion, is_default, created_at) "
                                  "VALUES (?, ?, ?, ?, ?, ?)");
        ins.bind(1, id);
        ins.bind(2, who.clinicId);
        ins.bind(3, name);
        ins.bind(4, address);
        ins.bind(5, first ? 1 : 0);
        ins.bind(6, static_cast<std::int64_t>(clock::epochSeconds()));
        ins.exec();
        store::Statement q(db, "SELECT id, nombre, direccion, is_default FROM locations WHERE id = ?");
        q.bind(1, id);
        q.executeStep();
        return locationJson(q);
    });
    call.reply(location, 201);
}

// Joins the member with their clinic, so the profile carries branding next to personal data. Both
// ids must match; otherwise the answer is not found.
Json profile(store::Connection& db, const Caller& who) {
    store::Statement q(db, "SELECT m.nombre, m.especialidad, m.cmp, m.firma_medico, c.name, c.tagline, c.logo_data, "
                            "c.logo_url, m.email, m.role FROM members m JOIN clinics c ON c.id = m.clinic_id "
                            "WHERE m.id = ? AND m.clinic_id = ?");
    q.bind(1, who.memberId);
    q.bind(2, who.clinicId);
    if (!q.executeStep())
        notFound("Perfil no encontrado");
    Json out{{"nombre", str(q, 0)}, {"especialidad", str(q, 1)}, {"cmp", str(q, 2)}};
    // Absent until the user sets it, so the screens can propose the name instead.
    if (!isNull(q, 3))
        out["firmaMedico"] = str(q, 3);
    out["clinicName"] = str(q, 4);
    out["clinicTagline"] = str(q, 5);
    out["logoData"] = str(q, 6);
    out["logoUrl"] = str(q, 7);
    // The address of the signed-in account is preferred; the one on the member row is used only
    // when the caller has none.
    out["email"] = who.email.empty() ? str(q, 8) : who.email;
    out["role"] = str(q, 9);
    return out;
}

void getProfile(Call& call) {
    const Caller& who = call.caller();
    call.reply(call.ctx.db->read([&](store::Connection& db) { return profile(db, who); }));
}

// Personal fields go to the member row, branding to the clinic row. Clinic fields sent by other
// roles are ignored without an error, so the same screen can save for everyone.
void updateProfile(Call& call) {
    validate::Fields f(call.body());
    const auto name = f.name("nombre");
    const auto specialty = f.text("especialidad", validate::limits::kShortText);
    const auto cmp = f.text("cmp", validate::limits::kShortText);
    const auto signature = f.text("firmaMedico", validate::limits::kName);
    const auto clinicName = f.name("clinicName");
    const auto tagline = f.text("clinicTagline", validate::limits::kName);
    const auto logo = f.text("logoData", validate::kMaxLogoText);
    f.text("email"); // the e-mail is the account's: read for its type, never written
    const Caller& who = call.caller();
    // Branding belongs to the clinic: only its owner and administrators change it.
    const bool mayBrand = who.role == Role::owner || who.role == Role::admin;
    // The screen sends the logo back with every save: only a new one is decoded and checked,
    // outside the database lock, so a logo kept from before never blocks saving the rest.
    if (mayBrand && logo) {
        // A short read of its own, finished before the logo is checked. A missing clinic gives an
        // empty text, so any non-empty logo then counts as new.
        const std::string stored = call.ctx.db->read([&](store::Connection& db) {
            const auto c = records::findClinic(db, who.clinicId);
            return c ? c->logoData : std::string();
        });
        if (*logo != stored) {
            if (auto error = validate::logoError(*logo))
                badRequest(*error);
        }
    }
    Json out = call.ctx.db->write([&](store::Connection& db) {
        // Skips a field that was not sent but writes an empty one, which is how a value is
        // cleared. The column names are literals, as they are joined into the SQL.
        auto setMember = [&](const char* column, const std::optional<std::string>& value) {
            if (!value)
                return;
            store::Statement up(db, std::string("UPDATE members SET ") + column + " = ? WHERE id = ? AND clinic_id = ?");
            up.bind(1, *value);
            up.bind(2, who.memberId);
            up.bind(3, who.clinicId);
            up.exec();
        };
        setMember("nombre", name);
        setMember("especialidad", specialty);
        setMember("cmp", cmp);
        setMember("firma_medico", signature);
        // The role test is repeated for the write: the one above only decides whether the logo is
        // checked, this one decides what is stored.
        if (mayBrand) {
            auto setClinic = [&](const char* column, const std::optional<std::string>& value) {
                if (!value)
                    return;
                store::Statement up(db, std::string("UPDATE clinics SET ") + column + " = ? WHERE id = ?");
                up.bind(1, *value);
                up.bind(2, who.clinicId);
                up.exec();
            };
            setClinic("name", clinicName);
            setClinic("tagline", tagline);
            setClinic("logo_data", logo);
        }
        return profile(db, who);
    });
    call.reply(out);
}

} // namespace

// The profile routes have an area of their own, apart from the clinic's, so the branding rule is
// enforced inside updateProfile and not by the route.
void installClinic(Router& router, Module&) {
    router.authed("GET", "/v1/clinic", Area::clinic, getClinic);
    router.authed("PUT", "/v1/clinic", Area::clinic, updateClinic);
    router.authed("POST", "/v1/clinic/members", Area::clinic, inviteMember);
    router.authed("POST", "/v1/clinic/locations", Area::clinic, createLocation);
    router.authed("GET", "/v1/profile", Area::profile, getProfile);
    router.authed("PUT", "/v1/profile", Area::profile, updateProfile);
}

} // namespace sanvira::server::rest
