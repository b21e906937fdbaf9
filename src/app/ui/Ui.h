#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUrl>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// How far a bottom sheet opens and how far the user may drag it, as fractions of the window height.
struct SheetOptions {
    double initial = 0.55;
    double min = 0.35;
    double max = 0.92;
};

// The days a date picker offers within its range (a clinic's opening days); every day when empty.
using DayFilter = std::function<bool(const QDate&)>;

// A file the user picked: its name and bytes.
struct PickedFile {
    QString name;
    QByteArray bytes;
};

// Everything a screen asks of the user or shows besides its own page: dialogs, bottom sheets, pages
// over the workspace, transient messages, pickers, the URL launcher, the clipboard and file picking.
// QmlUi shows them in the window; ScriptedUi answers from a script in tests.
//
// Components are QML types of the Sanvira module, named by type. A component may be driven by a
// state object (a DialogState for dialogs, sheets and pages): the component receives it as its
// `dialogState` property, and the state's finish() closes it with that answer. Every other
// property is given in `properties`. An invalid QVariant answer means "dismissed".
class Ui {
public:
    static constexpr int kMessageDurationMs = 4000;

    virtual ~Ui() = default;

    virtual QCoro::Task<QVariant> dialog(QString component, QObject* state = nullptr,
                                         QVariantMap properties = {}) = 0;
    virtual QCoro::Task<QVariant> sheet(QString component, QObject* state = nullptr,
                                        QVariantMap properties = {}, SheetOptions options = {}) = 0;
    // A page over the whole window (a patient's page, a record's page); resolves when it is closed.
    virtual QCoro::Task<QVariant> page(QString component, QObject* state = nullptr,
                                       QVariantMap properties = {}) = 0;

    // The transient message bar at the bottom of the window.
    virtual void showMessage(QString text, int durationMs = kMessageDurationMs) = 0;

    // A calendar limited to [first, last] and, when given, to the days `open` allows (the others
    // greyed); nothing when cancelled.
    virtual QCoro::Task<std::optional<QDate>> pickDate(QDate initial, QDate first, QDate last, DayFilter open = {}) = 0;
    // Hours and minutes on the 24-hour clock; nothing when cancelled.
    virtual QCoro::Task<std::optional<QTime>> pickTime(QTime initial) = 0;

    // Opens the address in the system's browser (or the app registered for it).
    virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
    virtual void copyToClipboard(QString text) = 0;
    // A native file-open dialog; nameFilters as "Imágenes (*.png *.jpg)".
    virtual QCoro::Task<std::optional<PickedFile>> pickFile(QString title, QStringList nameFilters) = 0;

    // Documents handed to the desktop (prescriptions, receipts). Each answers false when the user
    // cancelled and throws std::runtime_error with a readable text when it could not be done.
    // Opens the bytes in the system's viewer for their type; the copy it writes is readable only
    // by the user.
    virtual QCoro::Task<bool> openDocument(QByteArray bytes, QString fileName) = 0;
    // A native save dialog proposing suggestedName; writes the bytes where the user chose.
    virtual QCoro::Task<bool> saveDocument(QByteArray bytes, QString suggestedName, QStringList nameFilters) = 0;
    // The system print dialog (A4 preselected) for a PDF; jobName names the print job.
    virtual QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) = 0;
};
