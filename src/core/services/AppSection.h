#pragma once

#include <QList>
#include <QString>

class UserRoleService;

// The workspace sections, in the order of the side navigation and the mobile menu.
enum class AppSection { inicio, agenda, pacientes, historia, caja, facturacion, clinica, ajustes };

struct AppSectionInfo {
    AppSection section;
    QString label; // navigation label
    QString title; // header title
    QString icon;  // icon name: grid, calendar, people, medical, wallet, receipt, building, tune
    QString key;   // identity of the section's screen
};

const QList<AppSectionInfo>& appSections();
const AppSectionInfo& appSectionInfo(AppSection section);

// Whether the navigation offers the section to the current user.
bool isAppSectionVisible(AppSection section, const UserRoleService& roles);
