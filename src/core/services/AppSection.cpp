#include "services/AppSection.h"
#include "services/UserRoleService.h"

const QList<AppSectionInfo>& appSections() {
    static const QList<AppSectionInfo> sections{
        {AppSection::inicio, QStringLiteral("Inicio"), QStringLiteral("Inicio"), QStringLiteral("grid"),
         QStringLiteral("home")},
        {AppSection::agenda, QStringLiteral("Agenda"), QStringLiteral("Agenda"), QStringLiteral("calendar"),
         QStringLiteral("agenda")},
        {AppSection::pacientes, QStringLiteral("Pacientes"), QStringLiteral("Pacientes"), QStringLiteral("people"),
         QStringLiteral("pacientes")},
        {AppSection::historia, QStringLiteral("Historia clínica"), QStringLiteral("Historia clínica"),
         QStringLiteral("medical"), QStringLiteral("historia")},
        {AppSection::caja, QStringLiteral("Caja"), QStringLiteral("Caja chica"), QStringLiteral("wallet"),
         QStringLiteral("caja")},
        {AppSection::facturacion, QStringLiteral("Comprobantes"), QStringLiteral("Comprobantes SUNAT"),
         QStringLiteral("receipt"), QStringLiteral("facturacion")},
        {AppSection::clinica, QStringLiteral("Clínica"), QStringLiteral("Clínica"), QStringLiteral("building"),
         QStringLiteral("clinica")},
        {AppSection::ajustes, QStringLiteral("Ajustes"), QStringLiteral("Ajustes"), QStringLiteral("tune"),
         QStringLiteral("ajustes")},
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
