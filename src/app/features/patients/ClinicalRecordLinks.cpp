/*
 * Opens the clinical record form and a record's page through the Ui by component, handing over the
 * inputs as a property map and no state object.
 */
#include "features/patients/ClinicalRecordLinks.h"

#include "di/AppProviders.h"
#include "ui/Components.h"
#include "ui/Ui.h"

QCoro::Task<std::optional<Json>> ClinicalRecordFormDialog::open(QString patientId) {
    QVariantMap properties;
    properties.insert(QStringLiteral("patientId"), patientId);
    const QVariant answer = co_await AppProviders::instance().ui()->dialog(
        component::clinicalRecordFormDialog, nullptr, properties);
    // Just a map counts as a filled form; another answer, an invalid QVariant included, becomes
    // nothing.
    if (answer.typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    co_return json::fromVariant(answer);
}

QCoro::Task<> ClinicalRecordDetailScreen::open(Json record, QString patientName) {
    QVariantMap properties;
    properties.insert(QStringLiteral("record"), json::toVariant(record));
    properties.insert(QStringLiteral("patientName"), patientName);
    co_await AppProviders::instance().ui()->page(component::clinicalRecordDetailScreen, nullptr, properties);
}
