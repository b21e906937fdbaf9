#include "features/dashboard/MobileMenuState.h"

MobileMenuState::MobileMenuState(const QList<AppSection>& sections, AppSection selected, QObject* parent)
    : DialogState(parent) {
    m_sections.setSections(sections);
    m_sections.setSelected(selected);
    connect(&m_sections, &SectionListModel::activated, this, &MobileMenuState::choose);
}
