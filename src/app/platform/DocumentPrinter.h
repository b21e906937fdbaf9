#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

// Prints a PDF through the system print dialog (A4 preselected): QtPdf renders each chosen page
// at 300 dpi onto the printer. The dialog is a widget, so it needs the program's QApplication.
class DocumentPrinter {
public:
    // False when the user cancelled; std::runtime_error with a readable text when it could not
    // be done. jobName names the print job.
    static QCoro::Task<bool> print(QByteArray pdf, QString jobName);
};
