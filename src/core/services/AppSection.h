#pragma once

#include <QList>
#include <QString>

class UserRoleService;

// The workspace sections, in the order of the side navigation and the mobile menu, one row each:
// value, navigation label, header title and icon (grid, calendar, people, medical, wallet,
// receipt, building, tune). The value is the section's one name: its key (the identity of its
// screen: switching sections replaces it), its folder under features/ (in lower case) and, capitalised, its
// screen's QML component (`patients` → PatientsScreen). The enum and the table are both made
// from these rows.
#define SANVIRA_APP_SECTIONS(ROW)                                                                            \
    ROW(home, "Inicio", "Inicio", "grid")                                                                    \
    ROW(agenda, "Agenda", "Agenda", "calendar")                                                              \
    ROW(patients, "Pacientes", "Pacientes", "people")                                                        \
    ROW(clinicalRecords, "Historia clínica", "Historia clínica", "medical")                                  \
    ROW(cash, "Caja", "Caja chica", "wallet")                                                                \
    ROW(billing, "Comprobantes", "Comprobantes SUNAT", "receipt")                                            \
    ROW(clinic, "Clínica", "Clínica", "building")                                                            \
    ROW(profile, "Ajustes", "Ajustes", "tune")

enum class AppSection {
#define SANVIRA_APP_SECTION_VALUE(value, label, title, icon) value,
    SANVIRA_APP_SECTIONS(SANVIRA_APP_SECTION_VALUE)
#undef SANVIRA_APP_SECTION_VALUE
};

struct AppSectionInfo {
    AppSection section;
    QString label;  // navigation label
    QString title;  // header title
    QString icon;   // icon name
    QString key;    // the value's name: identity of the section's screen
};

const QList<AppSectionInfo>& appSections();
const AppSectionInfo& appSectionInfo(AppSection section);

// Whether the navigation offers the section to the current user.
bool isAppSectionVisible(AppSection section, const UserRoleService& roles);
