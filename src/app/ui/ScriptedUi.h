#pragma once

#include "ui/Ui.h"

#include <QPointer>

#include <deque>
#include <functional>

// The Ui of tests: every dialog, sheet, page and picker takes the next answer of a script, and
// everything asked and shown is recorded. An answer is either a value, or an action that plays
// the user on the component's state (types into it, presses its buttons) and then answers; when
// the state finishes itself during the action, its own answer wins.
class ScriptedUi : public Ui {
public:
    using Action = std::function<QCoro::Task<QVariant>(QObject* state, QVariantMap properties)>;

    struct Asked {
        QString kind; // "dialog", "sheet", "page", "date", "time", "file", "save", "print"
        QString component;
        QVariantMap properties;
        QPointer<QObject> state;
        SheetOptions sheet;
    };
    struct Message {
        QString text;
        int durationMs;
    };

    // The next answer: a value (an invalid QVariant dismisses), or an action.
    void answer(QVariant value);
    void answerWith(Action action);
    // Answers left in the script.
    int pending() const { return int(m_script.size()); }

    QList<Asked> asked;
    QList<Message> messages;
    QList<QUrl> openedUrls;
    QStringList clipboard;
    // Documents opened in the system's viewer (never scripted: they open).
    struct Document {
        QString fileName;
        QByteArray bytes;
    };
    QList<Document> openedDocuments;
    // Saved and printed documents take the next answer (true: done; invalid: cancelled) and are
    // asked with the properties "bytes" and "name" (the suggested file name or the job name).
    // What openUrl answers.
    bool urlOpens = true;
    // Set when something was asked with an empty script (it was dismissed).
    int unscripted = 0;

    QStringList messageTexts() const;
    // The newest thing asked of a kind ("dialog", "sheet", "date"…) or of a component
    // ("ConfirmDeleteDialog"); an empty Asked when there was none.
    Asked lastOf(const QString& kindOrComponent) const;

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

private:
    QCoro::Task<QVariant> next(Asked asked);

    struct Entry {
        QVariant value;
        Action action;
    };
    std::deque<Entry> m_script;
};
