/*
 * Narrows the patient options to those matching the typed query, up to `limit`. Both setters end
 * in update, which rebuilds the results and the count of hidden matches.
 */
#include "PatientChoiceFilter.h"

#include <QVariantMap>

void PatientChoiceFilter::setOptions(const QVariantList& options) {
    if (options == m_options)
        return;
    m_options = options;
    // Rebuilt before update(), which uses the index's matches as positions in m_options.
    m_index = PatientChoiceIndex(m_options);
    Q_EMIT optionsChanged();
    update();
}

void PatientChoiceFilter::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    update();
}

void PatientChoiceFilter::update() {
    const QList<int> shown = m_index.match(m_query, limit);
    m_results.clear();
    m_results.reserve(shown.size());
    for (int i : shown) {
        QVariantMap entry = m_options.at(i).toMap();
        // The position in the full list, not in the results, so a choice still points to the right
        // option after filtering.
        entry.insert(QStringLiteral("index"), i);
        m_results.push_back(entry);
    }
    // Fewer than `limit` means nothing was cut off, so counting is skipped. With a limit of 10, 12
    // matches would leave 2 hidden.
    m_hidden = shown.size() < limit ? 0 : m_index.count(m_query) - int(shown.size());
    Q_EMIT resultsChanged();
}

QString PatientChoiceFilter::emptyText() const {
    if (m_options.isEmpty())
        return QStringLiteral("No hay pacientes registrados");
    return QStringLiteral("Sin resultados para «%1»").arg(m_query.trimmed());
}

QString PatientChoiceFilter::moreText() const {
    return m_hidden > 0 ? QStringLiteral("y %1 más: siga escribiendo para acotar").arg(m_hidden) : QString();
}
