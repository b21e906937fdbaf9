/*
 * Opens the delete dialog with the caller's texts and reduces its answer to a strict yes or no.
 * The answer's type is checked as well, since QVariant::toBool alone would also turn a non-zero
 * number into true.
 */
#include "features/shared/ConfirmDeleteDialog.h"

#include "di/AppProviders.h"
#include "ui/Components.h"
#include "ui/Ui.h"

QCoro::Task<bool> ConfirmDeleteDialog::open(QString title, QString message) {
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("message"), message);
    properties.insert(QStringLiteral("cancelText"), QStringLiteral("Cancelar"));
    properties.insert(QStringLiteral("confirmText"), QStringLiteral("Eliminar"));
    const QVariant answer =
        co_await AppProviders::instance().ui()->dialog(component::confirmDeleteDialog, nullptr, properties);
    // Only an explicit true deletes; a dismissed dialog answers nothing at all.
    co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
}
