#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// The desktop's "share" of a PDF (a prescription, a receipt): a sheet of three actions — "Abrir"
// in the system's viewer, "Guardar como…" through the native save dialog with the suggested name,
// "Imprimir" through the print dialog. Built on the action sheet.
struct PdfShareSheet {
    // Ends when the chosen action is done, or at once when the sheet was dismissed or an action
    // cancelled. Fails (the error's text for the message bar) when an action could not be done.
    static QCoro::Task<> open(QByteArray bytes, QString fileName, QObject* owner);

    static QString openText() { return QStringLiteral("Abrir"); }
    static QString saveText() { return QStringLiteral("Guardar como…"); }
    static QString printText() { return QStringLiteral("Imprimir"); }
};
