#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// The one deletion confirmation of the workspace (ConfirmDeleteDialog.qml): "Cancelar" and a red
// "Eliminar". It sends nothing: the caller deletes only on true.
struct ConfirmDeleteDialog {
    // True only for "Eliminar"; "Cancelar", Esc and a click outside all answer false.
    static QCoro::Task<bool> open(QString title, QString message);
};
