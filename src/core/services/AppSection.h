#pragma once

#include <QList>
#include <QString>

class UserRoleService;

// The workspace sections, in the order of the side navigation and the mobile menu, one row each:
// value, navigation label, header title, icon (grid, calendar, people, medical, wallet, receipt,
// building, tune), the key of its screen (the screen's identity: switching sections replaces
// it) and its screen's QML component. The enum and the table are both made from these rows, and
// the workspace shell loads the component named here; a section whose component does not exist
// yet shows an empty page under its title.
#define SANVIRA_APP_SECTIONS(ROW)                                                                            \
    ROW(inicio, "Inicio", "Inicio", "grid", "home", "HomeScreen")                                            \
    ROW(agenda, "Agenda", "Agenda", "calendar", "agenda", "AgendaScreen")                                    \
    ROW(pacientes, "Pacientes", "Pacientes", "people", "pacientes", "PacientesScreen")                       \
    ROW(historia, "Historia clínica", "Historia clínica", "medical", "historia", "ClinicalHistoryScreen")    \
    ROW(caja, "Caja", "Caja chica", "wallet", "caja", "CajaScreen")                                          \
    ROW(facturacion, "Comprobantes", "Comprobantes SUNAT", "receipt", "facturacion", "InvoicesScreen")       \
    ROW(clinica, "Clínica", "Clínica", "building", "clinica", "ClinicAdminScreen")                           \
    ROW(ajustes, "Ajustes", "Ajustes", "tune", "ajustes", "ProfileScreen")

enum class AppSection {
#define SANVIRA_APP_SECTION_VALUE(value, label, title, icon, key, screen) value,
    SANVIRA_APP_SECTIONS(SANVIRA_APP_SECTION_VALUE)
#undef SANVIRA_APP_SECTION_VALUE
};

struct AppSectionInfo {
    AppSection section;
    QString label;  // navigation label
    QString title;  // header title
    QString icon;   // icon name
    QString key;    // identity of the section's screen
    QString screen; // the screen's QML component
};

const QList<AppSectionInfo>& appSections();
const AppSectionInfo& appSectionInfo(AppSection section);

// Whether the navigation offers the section to the current user.
bool isAppSectionVisible(AppSection section, const UserRoleService& roles);
