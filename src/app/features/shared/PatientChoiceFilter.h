#pragma once

#include "domain/Patients.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the patient field lists while the user types: the options matching `query` (all when it is
// empty), each {index: its position in `options`, label, detail}, at most `limit` of them.
class PatientChoiceFilter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList options READ options WRITE setOptions NOTIFY optionsChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    // Matches beyond the ones listed: the user narrows the search to see them.
    Q_PROPERTY(int hiddenCount READ hiddenCount NOTIFY resultsChanged)
    // The line under an empty list, and the one under a cut list.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY resultsChanged)
    Q_PROPERTY(QString moreText READ moreText NOTIFY resultsChanged)

public:
    static constexpr int limit = 50;

    using QObject::QObject;

    QVariantList options() const { return m_options; }
    void setOptions(const QVariantList& options);
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QVariantList results() const { return m_results; }
    int hiddenCount() const { return m_hidden; }
    QString emptyText() const;
    QString moreText() const;

Q_SIGNALS:
    void optionsChanged();
    void queryChanged();
    void resultsChanged();

private:
    void update();

    QVariantList m_options;
    QString m_query;
    PatientChoiceIndex m_index;
    QVariantList m_results;
    int m_hidden = 0;
};
