#pragma once

#include <QList>
#include <QString>

class UserRoleService;

// The workspace sections, in the order of the side navigation and the mobile menu, one row each:
// value, navigation label, header title, icon (grid, calendar, people, medical, wallet, receipt,
// building, tune) and the key of its screen (the screen's identity: switching sections replaces
// it). The enum and the table are both made from these rows; the app names each section's QML
// component (features/dashboard/SectionScreens).
#define SANVIRA_APP_SECTIONS(ROW)                                                                            \
    ROW(inicio, "Inicio", "Inicio", "grid", "home")                                                          \
    ROW(agenda, "Agenda", "Agenda", "calendar", "agenda")                                                    \
    ROW(pacientes, "Pacientes", "Pacientes", "people", "pacientes")                                          \
    ROW(historia, "Historia clínica", "Historia clínica", "medical", "historia")                             \
    ROW(caja, "Caja", "Caja chica", "wallet", "caja")                                                        \
    ROW(facturacion, "Comprobantes", "Comprobantes SUNAT", "receipt", "facturacion")                         \
    ROW(clinica, "Clínica", "Clínica", "building", "clinica")                                                \
    ROW(ajustes, "Ajustes", "Ajustes", "tune", "ajustes")

enum class AppSection {
#define SANVIRA_APP_SECTION_VALUE(value, label, title, icon, key) value,
    SANVIRA_APP_SECTIONS(SANVIRA_APP_SECTION_VALUE)
#undef SANVIRA_APP_SECTION_VALUE
};

struct AppSectionInfo {
    AppSection section;
    QString label;  // navigation label
    QString title;  // header title
    QString icon;   // icon name
    QString key;    // identity of the section's screen
};

const QList<AppSectionInfo>& appSections();
const AppSectionInfo& appSectionInfo(AppSection section);

// Whether the navigation offers the section to the current user.
bool isAppSectionVisible(AppSection section, const UserRoleService& roles);
