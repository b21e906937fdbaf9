#include "features/dashboard/SectionScreens.h"

QString sectionScreen(AppSection section) {
    // A switch, so a section added to the table without its screen does not compile.
    switch (section) {
    case AppSection::inicio:
        return QStringLiteral("HomeScreen");
    case AppSection::agenda:
        return QStringLiteral("AgendaScreen");
    case AppSection::pacientes:
        return QStringLiteral("PacientesScreen");
    case AppSection::historia:
        return QStringLiteral("ClinicalHistoryScreen");
    case AppSection::caja:
        return QStringLiteral("CajaScreen");
    case AppSection::facturacion:
        return QStringLiteral("InvoicesScreen");
    case AppSection::clinica:
        return QStringLiteral("ClinicAdminScreen");
    case AppSection::ajustes:
        return QStringLiteral("ProfileScreen");
    }
    return {};
}
