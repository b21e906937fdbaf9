/*
 * Turns the dashboard summary record into ready-to-show texts, and supplies the home screen's grid
 * sizes, load failure message and download links. HomeSummary::from reads the record once into
 * strings, and figures later arranges those strings into cards without going back to the record.
 * The remaining functions are independent of it and depend only on their arguments.
 */
#include "domain/HomeSummary.h"

#include "config/AppConfig.h"
#include "domain/Formats.h"
#include "domain/Money.h"

#include <QStringList>

namespace {

QString countText(const Json& summary, std::string_view key) {
    const QString t = json::text(summary, key);
    return t.isEmpty() ? QStringLiteral("0") : t;
}

} // namespace

HomeSummary HomeSummary::from(const Json& summary) {
    HomeSummary s;
    s.appointmentsToday = countText(summary, "citasHoy");
    s.totalPatients = countText(summary, "totalPacientes");
    s.monthIncome = MoneyFormat::pen(money::amountOf(summary, "ingresosMes"));
    // Kept apart from monthIncome, whose text is a zero amount both for a missing income and for a
    // real zero.
    s.incomeGiven = summary.is_object() && summary.contains("ingresosMes");
    s.appointmentsTodayLine = QStringLiteral("Citas hoy: ") + s.appointmentsToday;

    // Only an object is an appointment; null, absent or anything else means none.
    const Json* next = json::member(summary, "proximaCita");
    if (!next || !next->is_object()) {
        s.nextAppointment = QStringLiteral("Sin citas próximas");
    } else {
        const QString name = json::isAbsent(*next, "pacienteNombre") ? QStringLiteral("—")
                                                                     : json::text(*next, "pacienteNombre");
        // Date and time as stored; a missing one leaves no stray separator.
        QStringList when;
        // Only the parts with text are joined: a fecha of "2025-03-06" with no hora ends the line
        // in " · 2025-03-06", and with neither the dot is left out too.
        for (const char* key : {"fecha", "hora"})
            if (const QString t = json::text(*next, key); !t.isEmpty())
                when << t;
        s.nextAppointment = QStringLiteral("Próxima: ") + name;
        if (!when.isEmpty())
            s.nextAppointment += QStringLiteral(" · ") + when.join(QLatin1Char(' '));
    }
    return s;
}

// withIncome alone decides on the third card; incomeGiven is not consulted, so the caller has to
// take it into account.
QList<HomeSummary::Figure> HomeSummary::figures(bool withIncome) const {
    QList<Figure> out{{appointmentsToday, QStringLiteral("Citas hoy"), QStringLiteral("calendar")},
                      {totalPatients, QStringLiteral("Pacientes"), QStringLiteral("people")}};
    if (withIncome)
        out.push_back({monthIncome, QStringLiteral("Ingresos del mes"), QStringLiteral("payments")});
    return out;
}

int homeGridColumns(double width) {
    // The limits themselves belong to the narrower layout: 900 gives two columns and 500 gives
    // one.
    if (width > 900)
        return 3;
    if (width > 500)
        return 2;
    return 1;
}

// Expects the result of homeGridColumns. A single card 480 wide is 200 high.
double homeCardAspectRatio(int columns) {
    return columns == 1 ? 2.4 : 1.5;
}

QString homeLoadFailureMessage(const QString& errorText) {
    // Recognised by a piece of the error text, case included, so a change to that wording would
    // silently bring back the raw message.
    if (errorText.contains(QLatin1String("Ruta no encontrada")))
        return QStringLiteral("No se pudo cargar el resumen. Actualice la página o contacte soporte.");
    return errorText;
}

QList<DownloadChip> homeDownloadChips(const AppConfig& config) {
    return {{QStringLiteral("Usar en navegador"), QStringLiteral("globe"), config.webAppUrl},
            {QStringLiteral("Google Play"), QStringLiteral("android"), config.storeUrl},
            {QStringLiteral("Windows"), QStringLiteral("desktop"), config.windowsDownloadUrl}};
}
