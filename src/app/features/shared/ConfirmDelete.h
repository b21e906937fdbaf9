#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// The one deletion confirmation of the workspace: "Cancelar" and a red "Eliminar". Answers true
// only for "Eliminar"; "Cancelar", Esc and a click outside all answer false. It sends nothing: the
// caller deletes only on true.
QCoro::Task<bool> confirmDelete(QString title, QString message);
