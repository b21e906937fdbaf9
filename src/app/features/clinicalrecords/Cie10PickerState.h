#pragma once

#include "services/Cie10Service.h"
#include "ui/DialogState.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// The state behind Cie10PickerSheet.qml: the search box, the results of the last search to end,
// the highlighted result and the busy flag. Every change of the box searches at once; choosing a
// result closes the sheet answering its row. The keys stay in the box: Up and Down move the
// highlight, Enter chooses it.
class Cie10PickerState : public DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the ICD-10 field")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY resultsChanged)
    Q_PROPERTY(int current READ current WRITE setCurrent NOTIFY currentChanged)

public:
    explicit Cie10PickerState(QObject* parent = nullptr) : DialogState(parent) {}

    QString query() const { return m_query; }
    // The box's text; starts a search for it.
    void setQuery(const QString& query);
    // [{code, description}] in catalogue order, at most Cie10Service::kMaxResults.
    QVariantList results() const;
    bool busy() const { return m_busy; }
    // "Sin resultados para «<query>»" when the search shown found nothing; else empty.
    QString emptyText() const;
    // The highlighted row: the first after every search, -1 without results.
    int current() const { return m_current; }
    // Clamped to the results.
    void setCurrent(int row);

    Q_INVOKABLE void choose(int row);
    // Up (-1) and Down (+1): the highlight moves, stopping at either end.
    Q_INVOKABLE void moveCurrent(int step) { setCurrent(m_current + step); }
    // Enter: the highlighted result, when there is one.
    Q_INVOKABLE void chooseCurrent() { choose(m_current); }

    // Searches the catalogue for `text`; the list shows the search that ended last. Answers
    // whether it succeeded (a failure leaves the list as it was).
    QCoro::Task<bool> _runSearch(QString text);

    const QList<Cie10Entry>& entries() const { return m_results; }

Q_SIGNALS:
    void queryChanged();
    void resultsChanged();
    void busyChanged();
    void currentChanged();

private:
    friend struct Cie10PickerSheet;
    void setBusy(bool busy);

    QString m_query;
    QList<Cie10Entry> m_results;
    QString m_resultsQuery; // the text the results answer
    int m_current = -1;
    bool m_busy = false;
    int m_running = 0;
};

// The ICD-10 search sheet (Cie10PickerSheet.qml), opened on `code` with its results already
// there. A failed search leaves it unopened.
struct Cie10PickerSheet {
    // The chosen entry; nothing when the sheet was closed otherwise or could not search.
    static QCoro::Task<std::optional<Cie10Entry>> open(QString code, QObject* owner);
};
