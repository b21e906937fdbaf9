#pragma once

#include "ui/Ui.h"

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>

#include <functional>

class AuthService;

// The Ui of the running application: dialogs and bottom sheets are popups in the window's overlay,
// pages lie over the whole window, the message bar sits at the bottom; all of them live in the
// window's UiHost item, which registers itself here when it is created. The file dialogs
// (QtQuick.Dialogs: the platform's own, or Qt Quick's where the platform has none) are windows
// rather than items: each gets the host's window as its parent window.
class QmlUi : public QObject, public Ui {
    Q_OBJECT
public:
    using QObject::QObject;

    // The window's host, and where the date picker learns which day to mark as today (the
    // system's clock when not given).
    void setHost(QQuickItem* host, std::function<QDate()> today = {});
    QQuickItem* host() const { return m_host; }

    QCoro::Task<QVariant> dialog(QString component, QObject* state, QVariantMap properties) override;
    QCoro::Task<QVariant> sheet(QString component, QObject* state, QVariantMap properties,
                                SheetOptions options) override;
    QCoro::Task<QVariant> page(QString component, QObject* state, QVariantMap properties) override;
    void showMessage(QString text, int durationMs) override;
    QCoro::Task<std::optional<QDate>> pickDate(QDate initial, QDate first, QDate last, DayFilter open = {}) override;
    QCoro::Task<std::optional<QTime>> pickTime(QTime initial) override;
    QCoro::Task<bool> openUrl(QUrl url) override;
    void copyToClipboard(QString text) override;
    QCoro::Task<std::optional<PickedFile>> pickFile(QString title, QStringList nameFilters) override;
    QCoro::Task<bool> openDocument(QByteArray bytes, QString fileName) override;
    QCoro::Task<bool> saveDocument(QByteArray bytes, QString suggestedName, QStringList nameFilters) override;
    QCoro::Task<bool> printPdf(QByteArray pdf, QString jobName) override;

    // Creates a component of the module in the host without waiting for it (the gallery uses it to
    // show a dialog and take its picture); nullptr when it cannot be created.
    QObject* create(const QString& component, QObject* state, QVariantMap properties, bool isPage = false);
    // Closes every dialog, sheet and page that is open, as if dismissed.
    void closeAll();

    // Deletes the documents' private copies (PrivateDocuments) whenever the session ends, and at once when `auth` has already finished
    // restoring without a session (a start-up signed out), so no document outlives its session.
    void followSession(AuthService* auth);
    bool followsSession() const { return bool(m_session); }

private:
    QCoro::Task<QVariant> present(QString component, QObject* state, QVariantMap properties, bool isPage);
    // Resolves with the component's done(answer), or nothing once it is gone.
    static QCoro::Task<QVariant> answerOf(QPointer<QObject> object, QObject* state);
    // One of the file dialogs: the chosen file, or an empty URL when cancelled; a dialog that
    // could not be made or shown fails with a readable text instead of never answering.
    QCoro::Task<QUrl> chooseFile(QString component, QVariantMap properties);

    QPointer<QQuickItem> m_host;
    QMetaObject::Connection m_session;
    std::function<QDate()> m_today;
    QList<QPointer<QObject>> m_open;
};
