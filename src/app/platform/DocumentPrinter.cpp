/*
 * Loads a PDF from memory, lets the user choose printer and pages, then paints each chosen page as
 * an image filling the sheet. It is a coroutine because loading may need to wait; the dialog and
 * the painting run without suspending.
 */
#include "platform/DocumentPrinter.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <stdexcept>

QCoro::Task<bool> DocumentPrinter::print(QByteArray pdf, QString jobName) {
    // The print dialog is a widget: it needs the widgets' application object (the program's).
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("Imprimir no está disponible en esta ventana");
    // Reads straight from `pdf`, and is declared before the document so that it is destroyed after
    // it.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // Reading from a device may finish later.
    while (document.status() == QPdfDocument::Status::Loading)
        co_await qCoro(&document, &QPdfDocument::statusChanged);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() <= 0)
        throw std::runtime_error("No se pudo leer el documento para imprimirlo");

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    // Puts the painter's origin at the paper's corner instead of the printable area's, matching
    // the full-sheet target rectangle used below.
    printer.setFullPage(true);
    printer.setFromTo(1, document.pageCount());
    QWidget* parent = QApplication::activeWindow();
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    dialog.setMinMax(1, document.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        co_return false;

    int first = 1;
    int last = document.pageCount();
    // Without a chosen range every page prints. A range is clamped to the document: for 10 pages,
    // 8 to 20 gives first 8 and last 10, so the loop renders indexes 7, 8 and 9.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(document.pageCount(), std::max(first, printer.toPage()));
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("No se pudo iniciar la impresión");
    const QRect target = printer.pageLayout().fullRectPixels(printer.resolution());
    // 300 dpi is plenty for text on paper and keeps a page's image near 35 MB.
    const QSizeF sheet = printer.pageLayout().fullRectPoints().size();
    // Points are 1/72 inch: A4, 595 x 842 points, becomes 2479 x 3508 pixels.
    const QSize imageSize = (sheet * 300.0 / 72.0).toSize();
    for (int page = first - 1; page < last; ++page) {
        // The painter's begin() already opened the first sheet; a call before the first page would
        // print a blank one.
        if (page > first - 1)
            printer.newPage();
        // Each page rendered at the printer's resolution, scaled to the sheet.
        const QImage image = document.render(page, imageSize);
        if (image.isNull()) {
            painter.end();
            throw std::runtime_error("No se pudo preparar la página para imprimir");
        }
        painter.drawImage(target, image);
    }
    painter.end();
    co_return true;
}
