/*
 * Serves the offered sections to views as a flat list, one row per section, with texts and icon
 * looked up through appSectionInfo and a flag on the selected one. Rows and selection are set
 * separately, so the selected section may have no row at all.
 */
#include "features/dashboard/SectionListModel.h"

SectionListModel::SectionListModel(QObject* parent) : QAbstractListModel(parent) {
}

void SectionListModel::setSections(const QList<AppSection>& sections) {
    // An equal list is left alone, since a reset makes the views rebuild their rows.
    if (sections == m_sections)
        return;
    beginResetModel();
    m_sections = sections;
    endResetModel();
    Q_EMIT countChanged();
}

void SectionListModel::setSelected(AppSection selected) {
    if (selected == m_selected)
        return;
    // Only the two affected rows are signalled: going from row 0 to row 2 refreshes those and
    // leaves row 1 alone. A section that is not listed has index -1 and is skipped.
    const qsizetype before = m_sections.indexOf(m_selected);
    const qsizetype after = m_sections.indexOf(selected);
    m_selected = selected;
    for (const qsizetype row : {before, after}) {
        if (row >= 0)
            Q_EMIT dataChanged(index(int(row)), index(int(row)), {SelectedRole});
    }
}

QStringList SectionListModel::labels() const {
    QStringList labels;
    for (AppSection s : m_sections)
        labels << appSectionInfo(s).label;
    return labels;
}

int SectionListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_sections.size());
}

QVariant SectionListModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const AppSectionInfo& info = appSectionInfo(m_sections.at(index.row()));
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return info.label;
    case SectionRole:
        return int(info.section);
    case TitleRole:
        return info.title;
    case IconRole:
        return info.icon;
    case SelectedRole:
        return info.section == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> SectionListModel::roleNames() const {
    return {{SectionRole, "section"},
            {LabelRole, "label"},
            {TitleRole, "title"},
            {IconRole, "iconName"},
            {SelectedRole, "selected"}};
}
