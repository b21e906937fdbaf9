/*
 * Forwards QML's status lookups to AppointmentStatuses, so the mapping stays in the domain code.
 */
#include "features/shared/AppointmentStatusStyle.h"

#include "domain/Appointments.h"

QString AppointmentStatusStyle::label(const QString& code) { return AppointmentStatuses::label(code); }
QString AppointmentStatusStyle::codeOf(const QString& code) {
    return AppointmentStatuses::codeOf(code);
}
