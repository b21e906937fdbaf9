/*
 * Offers the given sections in a sheet and answers the chosen one: activating a row finishes the
 * dialog with the section as an int, which the opener turns back into an AppSection.
 */
#include "features/dashboard/MobileMenuState.h"

#include "di/AppProviders.h"
#include "screen/Opened.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QPointer>

MobileMenuState::MobileMenuState(const QList<AppSection>& sections, AppSection selected, QObject* parent)
    : DialogState(parent) {
    m_sections.setSections(sections);
    m_sections.setSelected(selected);
    connect(&m_sections, &SectionListModel::activated, this, &MobileMenuState::choose);
}

QCoro::Task<std::optional<AppSection>> MobileMenuSheet::open(QList<AppSection> sections, AppSection selected,
                                                             QObject* owner) {
    const Opened<MobileMenuState> menu(new MobileMenuState(sections, selected, owner));
    const SheetOptions options{0.55, 0.35, 0.92};
    const QVariant answer = co_await menu.sheet(component::mobileMenuSheet, options);
    bool ok = false;
    const int section = answer.toInt(&ok);
    // An invalid QVariant converts to 0, so without this check an unanswered sheet would count as
    // choosing section 0.
    if (!answer.isValid() || !ok)
        co_return std::nullopt;
    co_return AppSection(section);
}
