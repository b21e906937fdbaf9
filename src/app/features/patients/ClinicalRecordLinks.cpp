#include "features/patients/ClinicalRecordLinks.h"

#include "di/AppProviders.h"
#include "ui/Ui.h"

namespace clinicalrecords {

QCoro::Task<std::optional<Json>> showRecordForm(QString patientId) {
    QVariantMap properties;
    properties.insert(QStringLiteral("patientId"), patientId);
    const QVariant answer =
        co_await AppProviders::instance().ui()->dialog(QStringLiteral("ClinicalRecordFormDialog"), nullptr, properties);
    if (answer.typeId() != QMetaType::QVariantMap)
        co_return std::nullopt;
    co_return json::fromVariant(answer);
}

QCoro::Task<> openRecordDetail(Json record, QString patientName) {
    QVariantMap properties;
    properties.insert(QStringLiteral("record"), json::toVariant(record));
    properties.insert(QStringLiteral("patientName"), patientName);
    co_await AppProviders::instance().ui()->page(QStringLiteral("ClinicalRecordDetailScreen"), nullptr, properties);
}

} // namespace clinicalrecords
