#include "Gallery.h"

#include "features/dashboard/DashboardShellState.h"
#include "features/patients/PatientsScreenState.h"
#include "models/PatientListModel.h"

#include <QQuickWindow>

// The shared sheets: a patient's actions under the patient's name, and the narrow section menu
// on a window 800 px high, where every section up to "Ajustes" shows.
void Gallery::sheetShots() {
    auto* shell = m_window->findChild<DashboardShellState*>();
    if (!shell)
        return;
    if (wanted(QStringLiteral("actions-sheet-title"))) {
        closeAll();
        shell->selectSection(int(AppSection::patients));
        settle(300);
        if (auto* patients = m_window->findChild<PatientsScreenState*>()) {
            waitFor([patients] { return !patients->loading(); });
            if (patients->model()->rowCount() > 0) {
                patients->showActions(0);
                shoot(QStringLiteral("actions-sheet-title"));
            }
        }
        closeAll();
        shell->selectSection(int(AppSection::home));
    }
    if (!m_wide && wanted(QStringLiteral("mobile-menu-800"))) {
        const QSize size = m_window->size();
        m_window->resize(420, 800);
        settle();
        closeAll();
        shell->openMobileMenu();
        shoot(QStringLiteral("mobile-menu-800"));
        closeAll();
        m_window->resize(size);
        settle();
    }
}
