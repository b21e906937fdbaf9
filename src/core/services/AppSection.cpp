#include "services/AppSection.h"
#include "services/UserRoleService.h"

const QList<AppSectionInfo>& appSections() {
    static const QList<AppSectionInfo> sections{
#define SANVIRA_APP_SECTION_ROW(value, label, title, icon, key)                                              \
    AppSectionInfo{AppSection::value, QStringLiteral(label), QStringLiteral(title), QStringLiteral(icon),     \
                   QStringLiteral(key)},
        SANVIRA_APP_SECTIONS(SANVIRA_APP_SECTION_ROW)
#undef SANVIRA_APP_SECTION_ROW
    };
    return sections;
}

const AppSectionInfo& appSectionInfo(AppSection section) { return appSections().at(int(section)); }

bool isAppSectionVisible(AppSection section, const UserRoleService& roles) {
    if (roles.userRole() == UserRole::recepcion)
        return section == AppSection::inicio || section == AppSection::agenda || section == AppSection::pacientes ||
               section == AppSection::ajustes;
    if (section == AppSection::clinica)
        return roles.canManageClinic();
    if (section == AppSection::facturacion)
        return roles.canViewCaja();
    return true;
}
