#pragma once

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

// One entry of a bottom sheet of actions; choosing it closes the sheet answering its key.
struct ActionSheetEntry {
    ActionSheetEntry(QString key, QString label, QString icon, bool destructive = false, QString subtitle = {})
        : key(std::move(key)), label(std::move(label)), icon(std::move(icon)), destructive(destructive),
          subtitle(std::move(subtitle)) {}

    QString key;
    QString label;
    QString icon;
    bool destructive = false; // drawn in the destructive red
    QString subtitle;         // a second, smaller line; none when empty
};

// An entry that answers `action` when chosen. Its `entry.key` names it to the sheet (and to a
// scripted test); the screen only ever compares actions.
template <typename Action> struct SheetAction {
    Action action;
    ActionSheetEntry entry;
};

// The sheet of actions (ActionSheet.qml).
struct ActionSheet {
    // Answers the chosen entry's key, or "" when the sheet was dismissed. `title` (the row it acts
    // on) is shown at the sheet's top and names it for screen readers.
    static QCoro::Task<QString> open(QString title, QList<ActionSheetEntry> entries);

    // The same, answering the chosen entry's action; nothing when the sheet was dismissed.
    template <typename Action>
    static QCoro::Task<std::optional<Action>> choose(QString title, QList<SheetAction<Action>> actions) {
        QList<ActionSheetEntry> entries;
        for (const SheetAction<Action>& a : actions)
            entries.append(a.entry);
        const QString key = co_await open(std::move(title), std::move(entries));
        std::optional<Action> chosen;
        for (const SheetAction<Action>& a : actions) {
            if (!key.isEmpty() && a.entry.key == key)
                chosen = a.action;
        }
        co_return chosen;
    }
};
