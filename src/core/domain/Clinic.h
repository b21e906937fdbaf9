#pragma once

#include "json/Json.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

enum class UserRole;

// The clinic administration screen: what it shows for a role and a load state, the texts of the
// Clinic record, and the two dialogs' payloads. Nothing here calls the backend.
namespace clinic {

// What fills the screen, decided at every redraw.
enum class View {
    progress,  // the role is not known yet, or the clinic is loading
    forbidden, // "Sin permiso": neither owner nor administrator
    error,     // the last load failed: its text and "Reintentar"
    content,
};
// The role gate first (whatever is loading), then the load state.
View view(bool roleKnown, UserRole role, bool loading, const std::optional<QString>& errorText);

QString forbiddenTitle(); // "Sin permiso"
QString forbiddenText();  // "Solo el dueño o administrador de la clínica puede ver esta sección."

// A location card.
struct LocationRow {
    QString title;    // `nombre`, empty when missing
    QString subtitle; // `direccion`, empty when missing
    bool isDefault = false;
    QString icon; // "building" for the main location, "location_pin" otherwise
};

// A member card.
struct MemberRow {
    QString title;    // `nombre`, or `email` when the name is missing; empty when both are
    // `email` · the role's label · "Invitación pendiente", each part left out when empty. The
    // labels are the ones "Ajustes" shows (profile::roleLabel); no role, no label.
    QString subtitle;
    QString initial; // first character of the title upper-cased; "?" when the title is empty
    // Invited and not signed up yet: the backend's `estado` is "invitado".
    bool pending = false;
};
QString pendingInvitationText(); // "Invitación pendiente"

// The Clinic record as the screen shows it.
struct ClinicView {
    QString name; // `meta`.`name`, "—" when missing
    QString ruc;  // `meta`.`ruc`, empty when missing
    bool showRuc = false;
    QString rucLine;           // "RUC: " + ruc
    QString email;             // `meta`.`email`, empty when missing
    bool onlineBooking = true; // anything but a JSON false is on
    QString bookingUrl;        // empty: no link block
    bool hasBookingLink = false;
    // `meta`.`bookingHours`: "Horario: 09:00 – 18:00" ("09:00" and "18:00" when missing).
    QString hoursLine;
    // `meta`.`diasAtencion`: ISO weekdays (1 = lunes … 7 = domingo) ascending, each once;
    // Monday to Saturday when missing or holding no valid day.
    QList<int> openDays;
    bool openOnHolidays = false; // `meta`.`atiendeFeriados`, only a JSON true counts
    QList<LocationRow> locations;
    QList<MemberRow> members;
    QString locationsHeader; // "Sedes (N)"
    QString membersHeader;   // "Equipo (N)"

    static ClinicView from(const Json& clinic);
};

LocationRow locationRow(const Json& location);
MemberRow memberRow(const Json& member);

// The online-booking switch's body: {"onlineBookingEnabled": value}.
Json bookingSwitchBody(bool enabled);
// After the switch was stored: "Reservas online activadas", or "Reservas online desactivadas: el
// enlace público ya no acepta reservas".
QString bookingSwitchedMessage(bool enabled);
QString inactiveLinkText(); // "Inactivo", next to the link while online booking is off
QString linkCopiedMessage(); // "Enlace copiado al portapapeles"

// The opening-day chips, Monday first: "Lu" … "Do", named in full ("Lunes" … "Domingo").
struct WeekdayChip {
    int day; // ISO weekday
    QString label;
    QString name;
};
const QList<WeekdayChip>& weekdayChips();
QString openDaysTitle();      // "Días de atención"
QString holidaysSwitchText(); // "Atender en feriados"
QString holidaysSwitchSubtitle();
// `days` with `day` turned on or off, ascending; nothing when it would leave no day open.
std::optional<QList<int>> toggledDays(const QList<int>& days, int day, bool on);
QString lastDayMessage(); // "Debe quedar al menos un día de atención"
// {"diasAtencion": [days]} and {"atiendeFeriados": value}.
Json openDaysBody(const QList<int>& days);
Json holidaysBody(bool open);

// The roles offered when inviting: recepcion "Recepción" (the default), medico "Médico",
// admin "Administrador".
struct InviteRole {
    QString value;
    QString label;
};
const QList<InviteRole>& inviteRoles();

// The "Invitar miembro" dialog's values.
class InviteForm {
public:
    QString name;
    QString email;

    const QString& role() const { return m_role; }
    // An empty (cleared) choice falls back to "recepcion".
    void chooseRole(const QString& value);
    int roleIndex() const;
    static QVariantList roleOptions(); // [{value, label}]

    // email, nombre, role, in this order, trimmed. Nothing is validated.
    Json payload() const;

private:
    QString m_role = QStringLiteral("recepcion");
};
QString inviteSentMessage(); // "Invitación enviada. Debe registrarse con ese correo."

// The "Nueva sede" dialog's values.
struct LocationForm {
    QString name;
    QString address;
    // nombre, direccion, in this order, trimmed.
    Json payload() const;
};

} // namespace clinic
