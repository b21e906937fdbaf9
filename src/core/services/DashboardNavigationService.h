#pragma once

#include "services/AppSection.h"

#include <QObject>

#include <optional>

// Lets any screen ask the workspace shell to switch to another section.
class DashboardNavigationService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void goTo(AppSection section) {
        m_pending = section;
        Q_EMIT changed();
    }
    std::optional<AppSection> consumePending() { return std::exchange(m_pending, std::nullopt); }

Q_SIGNALS:
    void changed();

private:
    std::optional<AppSection> m_pending;
};
