#pragma once

#include <QByteArray>
#include <QString>

// Hands a document (a prescription, a receipt) to the system's viewer for its type, through a
// private copy (PrivateDocuments).
class DocumentOpener {
public:
    // Asks the desktop first: with no viewer nothing is written, and the failure (SanviraError)
    // says why nothing opens and what to use instead. A copy that cannot be written fails with
    // ClientException.
    static void open(const QByteArray& bytes, const QString& fileName);
};
