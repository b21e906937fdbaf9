#pragma once

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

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

// The sheet of actions (ActionSheet.qml).
struct ActionSheet {
    // Answers the chosen entry's key, or "" when the sheet was dismissed. `title` (the row it acts
    // on) is shown at the sheet's top and names it for screen readers.
    static QCoro::Task<QString> open(QString title, QList<ActionSheetEntry> entries);
};
