/*
 * Turns the entries into plain maps QML can read, opens the action sheet with them and returns the
 * chosen key. The `choose` template builds on open and maps that key back to an action.
 */
#include "features/shared/ActionSheet.h"

#include "di/AppProviders.h"
#include "ui/Components.h"
#include "ui/Ui.h"

QCoro::Task<QString> ActionSheet::open(QString title, QList<ActionSheetEntry> entries) {
    QVariantList list;
    for (const ActionSheetEntry& e : entries) {
        list.push_back(QVariantMap{{QStringLiteral("key"), e.key},
                                   {QStringLiteral("label"), e.label},
                                   {QStringLiteral("icon"), e.icon},
                                   {QStringLiteral("destructive"), e.destructive},
                                   {QStringLiteral("subtitle"), e.subtitle}});
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("entries"), list);
    // The sheet fits its entries; these bound the user's drag.
    const SheetOptions options{0.3, 0.1, 0.6};
    const QVariant answer =
        co_await AppProviders::instance().ui()->sheet(component::actionSheet, nullptr, properties, options);
    // A dismissed sheet's empty QVariant becomes "" here, which `choose` takes as no choice, so an
    // entry needs a non-empty key.
    co_return answer.toString();
}
