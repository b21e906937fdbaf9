/*
 * Prepares the clinic administration section: who may see it, what it shows, and the bodies its
 * changes send. ClinicView::from turns the clinic record into display values, using locationRow
 * and memberRow for the lists and the public page's own hours text. Edits go the other way:
 * toggledDays works out a new set of weekdays and openDaysBody wraps it, while the invite and
 * location forms trim their typed texts into payloads. The functions build values and messages;
 * sending them is left to the caller.
 */
#include "domain/Clinic.h"

#include "domain/Booking.h"
#include "domain/Profile.h"
#include "services/UserRoleService.h"

#include <QVariantMap>

#include <algorithm>
#include <cstdint>

namespace {

// The role an invitation gets when chooseRole is given an empty value; it must stay one of the
// inviteRoles values, or roleIndex would find no entry for it.
const QString kDefaultRole = QStringLiteral("recepcion");

// The member's list, or none when the key is missing or not a list.
const Json* listOf(const Json& record, std::string_view key) {
    const Json* v = json::member(record, key);
    return v && v->is_array() ? v : nullptr;
}

// The first character of a text, a whole code point even outside the basic plane.
QString firstCharacter(const QString& text) {
    if (text.isEmpty())
        return {};
    // A character outside the basic plane takes two UTF-16 units, and taking one would leave half
    // a character. The size test comes first so that the second unit is not read past the end of a
    // one-unit text.
    const qsizetype n = text.size() > 1 && text[0].isHighSurrogate() && text[1].isLowSurrogate() ? 2 : 1;
    return text.left(n);
}

} // namespace

namespace clinic {

// The order of the tests matters. The role means nothing until it is known, so progress comes
// first and an owner does not briefly see the forbidden view. The role is tested before loading
// and error, so other roles never see either state. A running load hides an earlier error.
View view(bool roleKnown, UserRole role, bool loading, const std::optional<QString>& errorText) {
    if (!roleKnown)
        return View::progress;
    if (role != UserRole::owner && role != UserRole::admin)
        return View::forbidden;
    if (loading)
        return View::progress;
    if (errorText)
        return View::error;
    return View::content;
}

QString forbiddenTitle() {
    return QStringLiteral("Sin permiso");
}

QString forbiddenText() {
    return QStringLiteral("Solo el dueño o administrador de la clínica puede ver esta sección.");
}

LocationRow locationRow(const Json& location) {
    LocationRow row;
    row.title = json::text(location, "nombre");
    row.subtitle = json::text(location, "direccion");
    const Json* main = json::member(location, "isDefault");
    // Only a real JSON true counts; "true" or 1 leaves the location as not default. The type test
    // also has to precede get, which throws on a non-boolean.
    row.isDefault = main && main->is_boolean() && main->get<bool>();
    row.icon = row.isDefault ? QStringLiteral("building") : QStringLiteral("location_pin");
    return row;
}

QString pendingInvitationText() {
    return QStringLiteral("Invitación pendiente");
}

// The subtitle joins email, role label and pending mark, skipping what is empty: a member with no
// role who is still invited shows the email, one separator and "Invitación pendiente".
MemberRow memberRow(const Json& member) {
    MemberRow row;
    row.title = json::isAbsent(member, "nombre") ? json::text(member, "email") : json::text(member, "nombre");
    row.pending = json::text(member, "estado") == QLatin1String("invitado");
    const QString role = json::text(member, "role");
    QStringList parts{json::text(member, "email"), role.isEmpty() ? QString() : profile::roleLabel(role),
                      row.pending ? pendingInvitationText() : QString()};
    // An empty and a null QString compare equal, so this drops a missing email as well as the
    // blanks put in above.
    parts.removeAll(QString());
    row.subtitle = parts.join(QStringLiteral(" · "));
    // A name present but empty has no first character either: it gets the same "?".
    row.initial = row.title.isEmpty() ? QStringLiteral("?") : firstCharacter(row.title).toUpper();
    return row;
}

// A missing or malformed `meta` is replaced by an empty object, so every lookup below takes its
// ordinary fallback and needs no check of its own.
ClinicView ClinicView::from(const Json& clinic) {
    ClinicView v;
    const Json* metaMember = json::member(clinic, "meta");
    const Json meta = metaMember && metaMember->is_object() ? *metaMember : Json::object();
    v.name = json::isAbsent(meta, "name") ? QStringLiteral("—") : json::text(meta, "name");
    v.ruc = json::text(meta, "ruc");
    v.showRuc = !v.ruc.isEmpty();
    v.rucLine = QStringLiteral("RUC: ") + v.ruc;
    v.email = json::text(meta, "email");
    const Json* booking = json::member(meta, "onlineBookingEnabled");
    // Bookings count as on unless the record holds an explicit false. The holiday setting further
    // down is the reverse: off unless it holds an explicit true.
    v.onlineBooking = !(booking && booking->is_boolean() && !booking->get<bool>());
    v.bookingUrl = json::text(clinic, "bookingUrl");
    v.hasBookingLink = !v.bookingUrl.isEmpty();
    v.hoursLine = publicbooking::hoursLine(meta);
    // Takes whole numbers from 1 to 7, once each: from [5, 1, 5, 9] the second 5 and the 9 are
    // skipped, and the sort below gives 1, 5.
    if (const Json* days = json::member(meta, "diasAtencion"); days && days->is_array())
        for (const Json& d : *days)
            if (d.is_number_integer() && d.get<std::int64_t>() >= 1 && d.get<std::int64_t>() <= 7 &&
                !v.openDays.contains(int(d.get<std::int64_t>())))
                v.openDays.push_back(int(d.get<std::int64_t>()));
    // With no usable day the view shows Monday to Saturday, unlike booking::OpenDays, which falls
    // back to all seven.
    if (v.openDays.isEmpty())
        v.openDays = {1, 2, 3, 4, 5, 6};
    std::sort(v.openDays.begin(), v.openDays.end());
    const Json* holidays = json::member(meta, "atiendeFeriados");
    v.openOnHolidays = holidays && holidays->is_boolean() && holidays->get<bool>();
    if (const Json* locations = listOf(clinic, "locations"))
        for (const Json& l : *locations)
            v.locations.push_back(locationRow(l));
    if (const Json* members = listOf(clinic, "members"))
        for (const Json& m : *members)
            v.members.push_back(memberRow(m));
    // The counts are those of the rows just built, so the headers must come after both loops; a
    // missing list reads as 0.
    v.locationsHeader = QStringLiteral("Sedes (%1)").arg(v.locations.size());
    v.membersHeader = QStringLiteral("Equipo (%1)").arg(v.members.size());
    return v;
}

Json bookingSwitchBody(bool enabled) {
    Json body = Json::object();
    body["onlineBookingEnabled"] = enabled;
    return body;
}

QString bookingSwitchedMessage(bool enabled) {
    return enabled ? QStringLiteral("Reservas online activadas")
                   : QStringLiteral("Reservas online desactivadas: el enlace público ya no acepta reservas");
}

QString inactiveLinkText() {
    return QStringLiteral("Inactivo");
}

// The numbers are ISO weekdays, the same as in `diasAtencion` and QDate::dayOfWeek. The list is
// built on the first call and lives until the program ends, so callers may keep the reference.
const QList<WeekdayChip>& weekdayChips() {
    static const QList<WeekdayChip> chips{
        {1, QStringLiteral("Lu"), QStringLiteral("Lunes")},     {2, QStringLiteral("Ma"), QStringLiteral("Martes")},
        {3, QStringLiteral("Mi"), QStringLiteral("Miércoles")}, {4, QStringLiteral("Ju"), QStringLiteral("Jueves")},
        {5, QStringLiteral("Vi"), QStringLiteral("Viernes")},   {6, QStringLiteral("Sá"), QStringLiteral("Sábado")},
        {7, QStringLiteral("Do"), QStringLiteral("Domingo")},
    };
    return chips;
}

QString openDaysTitle() {
    return QStringLiteral("Días de atención");
}

QString holidaysSwitchText() {
    return QStringLiteral("Atender en feriados");
}

QString holidaysSwitchSubtitle() {
    return QStringLiteral("Sin marcar, los feriados nacionales no se ofrecen para reservar");
}

// Works on a copy and returns it sorted. Removing the day first means that switching on a day
// already present cannot duplicate it. From 1, 3, switching 3 off gives 1; switching 1 off as well
// would leave nothing, so the answer is none. A day outside 1 to 7 also answers none, so that
// result alone does not prove it was the last day.
std::optional<QList<int>> toggledDays(const QList<int>& days, int day, bool on) {
    if (day < 1 || day > 7)
        return std::nullopt;
    QList<int> out = days;
    out.removeAll(day);
    if (on)
        out.push_back(day);
    if (out.isEmpty())
        return std::nullopt;
    std::sort(out.begin(), out.end());
    return out;
}

QString lastDayMessage() {
    return QStringLiteral("Debe quedar al menos un día de atención");
}

Json openDaysBody(const QList<int>& days) {
    // Starts as an explicit array, so an empty list would be sent as [] and not as null.
    Json list = Json::array();
    for (int d : days)
        list.push_back(d);
    Json body = Json::object();
    body["diasAtencion"] = std::move(list);
    return body;
}

Json holidaysBody(bool open) {
    Json body = Json::object();
    body["atiendeFeriados"] = open;
    return body;
}

QString linkCopiedMessage() {
    return QStringLiteral("Enlace copiado al portapapeles");
}

const QList<InviteRole>& inviteRoles() {
    static const QList<InviteRole> roles{
        {QStringLiteral("recepcion"), QStringLiteral("Recepción")},
        {QStringLiteral("medico"), QStringLiteral("Médico")},
        {QStringLiteral("admin"), QStringLiteral("Administrador")},
    };
    return roles;
}

// A value outside inviteRoles is stored as given; roleIndex then answers -1 for it.
void InviteForm::chooseRole(const QString& value) {
    m_role = value.isEmpty() ? kDefaultRole : value;
}

int InviteForm::roleIndex() const {
    const auto& roles = inviteRoles();
    for (int i = 0; i < roles.size(); ++i)
        if (roles[i].value == m_role)
            return i;
    return -1;
}

// Keeps the order of inviteRoles, so the position from roleIndex is also valid in this list.
QVariantList InviteForm::roleOptions() {
    QVariantList out;
    for (const auto& r : inviteRoles())
        out.push_back(QVariantMap{{QStringLiteral("value"), r.value}, {QStringLiteral("label"), r.label}});
    return out;
}

// Trims but does not validate: a blank email or name goes out as "".
Json InviteForm::payload() const {
    Json body = Json::object();
    body["email"] = json::toStd(email.trimmed());
    body["nombre"] = json::toStd(name.trimmed());
    body["role"] = json::toStd(m_role.trimmed());
    return body;
}

QString inviteSentMessage() {
    return QStringLiteral("Invitación enviada. Debe registrarse con ese correo.");
}

Json LocationForm::payload() const {
    Json body = Json::object();
    body["nombre"] = json::toStd(name.trimmed());
    body["direccion"] = json::toStd(address.trimmed());
    return body;
}

} // namespace clinic
