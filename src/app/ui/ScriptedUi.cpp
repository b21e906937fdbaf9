/*
 * Answers the Ui's questions without a window: each one is recorded in asked and takes the next
 * entry of a first-in, first-out script. Dialogs, sheets, pages, pickers, saving and printing all
 * pass through next(), whereas messages, URLs, copied text and opened documents are just recorded.
 * Entries have to be queued in the order the questions will come.
 */
#include "ui/ScriptedUi.h"

#include "ui/DatePickerState.h"
#include "ui/DialogState.h"

#include "services/Clock.h"

void ScriptedUi::answer(QVariant value) {
    // The empty action is what tells next() to return the value as it is.
    m_script.push_back(Entry{std::move(value), {}});
}

void ScriptedUi::answerWith(Action action) {
    m_script.push_back(Entry{{}, std::move(action)});
}

QStringList ScriptedUi::messageTexts() const {
    QStringList texts;
    for (const auto& m : messages)
        texts << m.text;
    return texts;
}

// Searches from the newest question back, matching either the kind, such as "date", or the
// component's name. Without a match the result is a default-constructed Asked.
ScriptedUi::Asked ScriptedUi::lastOf(const QString& kindOrComponent) const {
    for (auto it = asked.crbegin(); it != asked.crend(); ++it)
        if (it->kind == kindOrComponent || it->component == kindOrComponent)
            return *it;
    return {};
}

QCoro::Task<QVariant> ScriptedUi::next(Asked a) {
    asked.append(a);
    if (m_script.empty()) {
        // A question beyond the end of the script is answered as if dismissed, and the count shows
        // that it happened.
        ++unscripted;
        co_return QVariant();
    }
    // The entry is taken off the queue before its action runs, so a question asked from within the
    // action gets the following entry. The local copy keeps the action alive while it is awaited.
    Entry entry = std::move(m_script.front());
    m_script.pop_front();
    if (!entry.action)
        co_return entry.value;

    // The action may delete the state, so it is watched across the await.
    QPointer<QObject> state = a.state;
    QVariant result = co_await entry.action(a.state.data(), a.properties);
    // An action that finishes the state, for example by selecting a day and calling accept(), has
    // given the answer that way; the value it returns is then ignored.
    if (auto* dialogState = qobject_cast<DialogState*>(state.data());
        dialogState && dialogState->isFinished())
        co_return dialogState->answer();
    co_return result;
}

QCoro::Task<QVariant> ScriptedUi::dialog(QString component, QObject* state, QVariantMap properties) {
    return next(Asked{QStringLiteral("dialog"), component, properties, state, {}});
}

QCoro::Task<QVariant> ScriptedUi::sheet(QString component, QObject* state, QVariantMap properties,
                                        SheetOptions options) {
    return next(Asked{QStringLiteral("sheet"), component, properties, state, options});
}

QCoro::Task<QVariant> ScriptedUi::page(QString component, QObject* state, QVariantMap properties) {
    return next(Asked{QStringLiteral("page"), component, properties, state, {}});
}

void ScriptedUi::showMessage(QString text, int durationMs) {
    messages.append(Message{text, durationMs});
}

QCoro::Task<std::optional<QDate>> ScriptedUi::pickDate(QDate initial, QDate first, QDate last, DayFilter open) {
    QVariantMap props{{QStringLiteral("initial"), initial},
                      {QStringLiteral("first"), first},
                      {QStringLiteral("last"), last}};
    // The picker's state as the window would show it, for an action to look at and drive.
    DatePickerState picker(initial, first, last, std::move(open), Clock::system()->now().date());
    // Built before the co_await: GCC 12 destroys an aggregate made in a co_await statement twice.
    Asked asked{QStringLiteral("date"), {}, props, &picker, {}};
    // The picker lives in this coroutine's frame: it is there while the action runs and gone once
    // pickDate() has ended, so it cannot be examined afterwards through asked.
    const QVariant answer = co_await next(std::move(asked));
    if (!answer.isValid())
        co_return std::nullopt;
    // A valid answer that does not convert to a date gives an invalid QDate here, not nullopt.
    co_return answer.toDate();
}

QCoro::Task<std::optional<QTime>> ScriptedUi::pickTime(QTime initial) {
    QVariantMap props{{QStringLiteral("initial"), initial}};
    // Unlike pickDate(), no state is made, so an action receives a null state and has to return
    // the time itself.
    Asked asked{QStringLiteral("time"), {}, props, nullptr, {}};
    const QVariant answer = co_await next(std::move(asked));
    if (!answer.isValid())
        co_return std::nullopt;
    co_return answer.toTime();
}

QCoro::Task<bool> ScriptedUi::openUrl(QUrl url) {
    openedUrls.append(url);
    co_return urlOpens;
}

void ScriptedUi::copyToClipboard(QString text) {
    clipboard.append(text);
}

QCoro::Task<std::optional<PickedFile>> ScriptedUi::pickFile(QString title, QStringList nameFilters) {
    QVariantMap props{{QStringLiteral("title"), title}, {QStringLiteral("nameFilters"), nameFilters}};
    Asked asked{QStringLiteral("file"), {}, props, nullptr, {}};
    const QVariant answer = co_await next(std::move(asked));
    if (!answer.isValid())
        co_return std::nullopt;
    // The script answers with a map holding "name" and "bytes"; a missing key becomes an empty
    // name or empty contents.
    const QVariantMap file = answer.toMap();
    co_return PickedFile{file.value(QStringLiteral("name")).toString(),
                         file.value(QStringLiteral("bytes")).toByteArray()};
}

QCoro::Task<bool> ScriptedUi::openDocument(QByteArray bytes, QString fileName) {
    openedDocuments.append({fileName, bytes});
    co_return true;
}

QCoro::Task<bool> ScriptedUi::saveDocument(QByteArray bytes, QString suggestedName, QStringList nameFilters) {
    QVariantMap props{{QStringLiteral("bytes"), bytes},
                      {QStringLiteral("name"), suggestedName},
                      {QStringLiteral("nameFilters"), nameFilters}};
    Asked asked{QStringLiteral("save"), {}, props, nullptr, {}};
    const QVariant answer = co_await next(std::move(asked));
    // A dismissal and a scripted false both mean not saved.
    co_return answer.isValid() && answer.toBool();
}

// Printing takes an entry from the script, unlike openDocument(), which reports success without
// one.
QCoro::Task<bool> ScriptedUi::printPdf(QByteArray pdf, QString jobName) {
    QVariantMap props{{QStringLiteral("bytes"), pdf}, {QStringLiteral("name"), jobName}};
    Asked asked{QStringLiteral("print"), {}, props, nullptr, {}};
    const QVariant answer = co_await next(std::move(asked));
    co_return answer.isValid() && answer.toBool();
}
