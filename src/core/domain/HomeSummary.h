#pragma once

#include "json/Json.h"

#include <QList>
#include <QString>

struct AppConfig;

// The home screen's figures, as shown, from the dashboard summary record. The backend decides
// what today, this month and next mean; nothing is computed here but the texts.
struct HomeSummary {
    struct Figure {
        QString value;
        QString label;
        QString icon; // a symbolic name the screen maps to its icon set
    };

    QString appointmentsToday;     // text of `citasHoy`, "0" when absent
    QString totalPatients;         // text of `totalPacientes`, "0" when absent
    QString monthIncome;           // MoneyFormat::pen of `ingresosMes`, 0 when absent or not a number
    QString nextAppointment;       // "Sin citas próximas" or "Próxima: <name> · <fecha> <hora>"
    QString appointmentsTodayLine; // "Citas hoy: " + appointmentsToday
    bool incomeGiven = false; // the record carries `ingresosMes` (left out for roles without the cash register)

    // A missing summary is an empty record: zeros and "Sin citas próximas".
    static HomeSummary from(const Json& summary);
    // The three figure cards in their order; without the month's income for a user who may not
    // see the cash register (an absent figure is not a zero).
    QList<Figure> figures(bool withIncome = true) const;
};

// Columns of the figure grid: 3 above 900 logical pixels, 2 above 500, otherwise 1.
int homeGridColumns(double width);
// A card's width over its height: 2.4 in one column, 1.5 otherwise.
double homeCardAspectRatio(int columns);
// The message of a failed non-silent load: a path the backend does not know gets a hint, any
// other failure shows its own text.
QString homeLoadFailureMessage(const QString& errorText);

struct DownloadChip {
    QString label;
    QString icon;
    QString url;
};
// "Usar en navegador", "Google Play", "Windows" with their configured URLs.
QList<DownloadChip> homeDownloadChips(const AppConfig& config);
