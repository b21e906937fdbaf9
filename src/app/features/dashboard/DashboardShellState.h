#pragma once

#include "features/dashboard/SectionListModel.h"
#include "services/AppSection.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The signed-in workspace at "/": the selected section, the navigation offered for the user's
// role, the clinic's branding for the chrome, sign-out, the section menu of narrow windows, the
// section requests of other screens and the live-refresh switch that follows the application's
// foreground state.
class DashboardShellState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selectedSection READ selectedSectionValue NOTIFY selectionChanged)
    Q_PROPERTY(QString sectionTitle READ sectionTitle NOTIFY selectionChanged)
    Q_PROPERTY(QString sectionKey READ sectionKey NOTIFY selectionChanged)
    Q_PROPERTY(QUrl sectionSource READ sectionSource NOTIFY selectionChanged)
    Q_PROPERTY(SectionListModel* sections READ sections CONSTANT)
    Q_PROPERTY(QString displayName READ displayName NOTIFY brandingChanged)
    Q_PROPERTY(QString tagline READ tagline NOTIFY brandingChanged)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY brandingChanged)
    Q_PROPERTY(QString logoData READ logoData NOTIFY brandingChanged)
    Q_PROPERTY(bool showReceptionBadge READ showReceptionBadge NOTIFY rolesChanged)

public:
    explicit DashboardShellState(QObject* parent = nullptr);

    AppSection selectedSection() const { return m_selected; }
    int selectedSectionValue() const { return int(m_selected); }
    QString sectionTitle() const { return appSectionInfo(m_selected).title; }
    QString sectionKey() const { return appSectionInfo(m_selected).key; }
    // The file of the section's screen (the component its table row names), or of the empty
    // page while the section has none.
    QUrl sectionSource() const;
    SectionListModel* sections() { return &m_sections; }
    QString displayName() const;
    QString tagline() const;
    QString logoUrl() const;
    QString logoData() const;
    bool showReceptionBadge() const;

    // The sections the navigation offers to the user now.
    QList<AppSection> visibleSections() const;

    // Wide layout (side navigation) from 900 logical pixels.
    Q_INVOKABLE bool isWide(double width) const { return width >= 900; }

    // After the first frame: listen to section requests, refresh branding and role.
    Q_INVOKABLE void open();
    Q_INVOKABLE void selectSection(int section);
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void openMobileMenu();

    // A different section becomes the selected one and the live data is bumped; the same one
    // does nothing. Answers whether it changed.
    bool _selectSection(AppSection section);
    void _onNavigationRequest();
    void _onLifecycleChanged(Qt::ApplicationState state);
    QCoro::Task<> _openMobileMenu();
    QCoro::Task<> _signOut();

Q_SIGNALS:
    void selectionChanged();
    void brandingChanged();
    void rolesChanged();

private:
    void updateSections();

    AppSection m_selected = AppSection::home;
    SectionListModel m_sections;
    bool m_opened = false;
};
