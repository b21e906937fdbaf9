#pragma once

#include "json/Json.h"
#include "screen/ScreenState.h"

#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

// One clinical record's page over the history or the patient page: the patient's name, the date,
// the SOAP sections, the vitals, prescription, instructions and ICD-10 code, and three actions:
// the prescription PDF, edit and delete. A successful delete closes it answering true.
class ClinicalRecordDetailScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the clinical history and the patient page")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString patientName READ patientName CONSTANT)
    Q_PROPERTY(QString dateText READ dateText NOTIFY recordChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY recordChanged)
    Q_PROPERTY(QString pdfText READ pdfText CONSTANT)
    Q_PROPERTY(QString editText READ editText CONSTANT)
    Q_PROPERTY(QString deleteText READ deleteText CONSTANT)
    Q_PROPERTY(bool makingPdf READ makingPdf NOTIFY makingPdfChanged)

public:
    ClinicalRecordDetailScreenState(Json record, std::optional<QString> patientName, QObject* parent = nullptr);

    QString title() const;
    // Empty when the opener gave none.
    QString patientName() const { return m_patientName.value_or(QString()); }
    QString dateText() const;
    // [{title, body}] in order, the empty ones left out.
    QVariantList sections() const;
    QString pdfText() const;
    QString editText() const;
    QString deleteText() const;
    bool makingPdf() const { return m_makingPdf > 0; }

    const Json& record() const { return m_record; }

    Q_INVOKABLE void generatePdf() { _generatePdf(); }
    Q_INVOKABLE void edit() { _edit(); }
    Q_INVOKABLE void remove() { _delete(); }
    Q_INVOKABLE void close() { finish(); }

    // The page shows the record it was given; nothing to fetch.
    QCoro::Task<> _load(bool) override { co_return; }
    QCoro::Task<> _delete();
    QCoro::Task<> _edit();
    // The profile and the patients, then the prescription handed to the share sheet.
    QCoro::Task<> _generatePdf();

Q_SIGNALS:
    void recordChanged();
    void makingPdfChanged();

private:
    Json m_record;
    std::optional<QString> m_patientName;
    int m_makingPdf = 0;
};

// A record's page (ClinicalRecordDetailScreen.qml) with the patient's name when the opener has
// one. The page closes when `owner` goes.
struct ClinicalRecordDetailScreen {
    // Resolves when it is closed: true after the record was deleted.
    static QCoro::Task<bool> open(Json record, std::optional<QString> patientName, QObject* owner);
};
