#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

// One entry of a bottom sheet of actions; choosing it closes the sheet answering its key.
struct ActionSheetEntry {
    QString key;
    QString label;
    QString icon;
    bool destructive = false; // drawn in the destructive red
};

// Opens the sheet of actions (ActionSheet.qml) and answers the chosen key, or "" when it was
// dismissed. `title` names the sheet for screen readers.
QCoro::Task<QString> showActionSheet(QString title, QList<ActionSheetEntry> entries);
