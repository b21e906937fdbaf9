/*
 * Builds the table of workspace sections and decides which of them a user is offered. Enum and
 * table expand from the same rows, so a section's number is also its index in the list, and
 * appSectionInfo relies on that.
 */
#include "services/AppSection.h"
#include "services/UserRoleService.h"

const QList<AppSectionInfo>& appSections() {
    static const QList<AppSectionInfo> sections{
#define SANVIRA_APP_SECTION_ROW(value, label, title, icon)                                                   \
    AppSectionInfo{AppSection::value, QStringLiteral(label), QStringLiteral(title), QStringLiteral(icon),     \
                   QStringLiteral(#value)},
        SANVIRA_APP_SECTIONS(SANVIRA_APP_SECTION_ROW)
#undef SANVIRA_APP_SECTION_ROW
    };
    return sections;
}

const AppSectionInfo& appSectionInfo(AppSection section) { return appSections().at(int(section)); }

bool isAppSectionVisible(AppSection section, const UserRoleService& roles) {
    // An allow list: a section added to the table stays hidden from reception until it is named
    // here, while other roles see it by default.
    if (roles.userRole() == UserRole::reception)
        return section == AppSection::home || section == AppSection::agenda || section == AppSection::patients ||
               section == AppSection::profile;
    if (section == AppSection::clinic)
        return roles.canManageClinic();
    if (section == AppSection::billing)
        return roles.canViewCash();
    return true;
}
