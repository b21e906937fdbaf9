#pragma once

#include "features/dashboard/SectionListModel.h"
#include "ui/DialogState.h"

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// The section menu of the narrow workspace: the sections offered when it opened; choosing one
// finishes it with that section (as an int).
class MobileMenuState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the workspace shell")
    Q_PROPERTY(SectionListModel* sections READ sections CONSTANT)

public:
    MobileMenuState(const QList<AppSection>& sections, AppSection selected, QObject* parent = nullptr);

    SectionListModel* sections() { return &m_sections; }

    Q_INVOKABLE void choose(int section) { finish(section); }

private:
    SectionListModel m_sections;
};

// The section menu (MobileMenuSheet.qml): a sheet from the bottom with the given sections; it
// closes when `owner` goes.
struct MobileMenuSheet {
    // The chosen section; nothing when dismissed.
    static QCoro::Task<std::optional<AppSection>> open(QList<AppSection> sections, AppSection selected,
                                                       QObject* owner);
};
