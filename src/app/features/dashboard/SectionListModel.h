#pragma once

#include "services/AppSection.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// Navigation entries: the sections offered, in AppSection order, with the selected one marked.
class SectionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the workspace shell")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { SectionRole = Qt::UserRole + 1, LabelRole, TitleRole, IconRole, SelectedRole };

    explicit SectionListModel(QObject* parent = nullptr);

    void setSections(const QList<AppSection>& sections);
    void setSelected(AppSection selected);
    const QList<AppSection>& sections() const { return m_sections; }
    QStringList labels() const;
    int count() const { return int(m_sections.size()); }
    // A row was tapped: tells whoever offers the entries (the shell, the section menu).
    Q_INVOKABLE void activate(int section) { Q_EMIT activated(section); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();
    void activated(int section);

private:
    QList<AppSection> m_sections;
    AppSection m_selected = AppSection::home;
};
