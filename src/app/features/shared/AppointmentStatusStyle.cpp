#include "features/shared/AppointmentStatusStyle.h"

#include "domain/Appointments.h"

QString AppointmentStatusStyle::label(const QString& code) { return AppointmentStatuses::label(code); }
QString AppointmentStatusStyle::color(const QString& code) { return AppointmentStatuses::color(code); }
QString AppointmentStatusStyle::fill(const QString& code) { return AppointmentStatuses::chipFill(code); }
QString AppointmentStatusStyle::border(const QString& code) { return AppointmentStatuses::chipBorder(code); }
