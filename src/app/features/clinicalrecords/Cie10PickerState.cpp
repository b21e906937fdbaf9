/*
 * Searches the ICD-10 catalogue as the query changes and lets the user pick a row. setQuery starts
 * _runSearch, whose successful reply replaces the list; choose then finishes the sheet with a row
 * number, which open turns back into an entry. Searches may overlap, so a counter drives the busy
 * flag.
 */
#include "features/clinicalrecords/Cie10PickerState.h"

#include "di/AppProviders.h"
#include "screen/Opened.h"
#include "screen/Outcome.h"
#include "screen/StillShown.h"
#include "ui/Assign.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>

void Cie10PickerState::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    _runSearch(query);
}

QVariantList Cie10PickerState::results() const {
    QVariantList out;
    for (const Cie10Entry& e : m_results)
        out.push_back(QVariantMap{{QStringLiteral("code"), e.code()}, {QStringLiteral("description"), e.description()}});
    return out;
}

QString Cie10PickerState::emptyText() const {
    if (!m_results.isEmpty())
        return {};
    // Names the query the list answers, not the box's text, which may already be ahead of it while
    // a search runs.
    return QStringLiteral("Sin resultados para «%1»").arg(m_resultsQuery.trimmed());
}

void Cie10PickerState::setCurrent(int row) {
    // With three results, row 3 becomes 2 and row -1 becomes 0. The empty list is handled first
    // because std::clamp needs a low bound no greater than the high one.
    const int clamped = m_results.isEmpty() ? -1 : std::clamp(row, 0, int(m_results.size()) - 1);
    if (clamped == m_current)
        return;
    m_current = clamped;
    Q_EMIT currentChanged();
}

void Cie10PickerState::setBusy(bool busy) {
    if (assign(m_busy, busy))
        Q_EMIT busyChanged();
}

void Cie10PickerState::choose(int row) {
    if (row >= 0 && row < m_results.size())
        finish(row);
}

QCoro::Task<bool> Cie10PickerState::_runSearch(QString text) {
    const StillShown shown(this);
    ++m_running;
    setBusy(true);
    // A failed search shows nothing: the sheet stays as it was (or is not opened).
    Outcome<QList<Cie10Entry>> found = co_await attempt(Cie10Service::instance().search(text));
    if (!shown)
        co_return false;
    // Overlapping searches are counted, so the flag falls only when the last one ends.
    if (--m_running == 0)
        setBusy(false);
    if (!found)
        co_return false;
    m_results = std::move(*found.value);
    m_resultsQuery = text;
    Q_EMIT resultsChanged();
    // From -1, setCurrent(0) signals for a filled list even if row 0 was already highlighted.
    m_current = -1;
    setCurrent(0);
    co_return true;
}

QCoro::Task<std::optional<Cie10Entry>> Cie10PickerSheet::open(QString code, QObject* owner) {
    const StillShown ownerShown(owner);
    const Opened<Cie10PickerState> picker(new Cie10PickerState(owner));
    // The box starts with the typed code and the sheet opens on its results.
    picker->m_query = code;
    // Awaited here rather than started through setQuery, so that a failure is known before the
    // sheet opens.
    const bool searched = co_await picker->_runSearch(code);
    if (!picker || !ownerShown || !searched)
        co_return std::nullopt;
    const SheetOptions options{0.55, 0.35, 0.9};
    const QVariant answer = co_await picker.sheet(component::cie10PickerSheet, options);
    std::optional<Cie10Entry> chosen;
    if (picker && answer.typeId() == QMetaType::Int) {
        const int row = answer.toInt();
        if (row >= 0 && row < picker->entries().size())
            chosen = picker->entries().at(row);
    }
    co_return chosen;
}
