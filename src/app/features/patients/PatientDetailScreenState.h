#pragma once

#include "features/patients/PatientRecordListModel.h"
#include "live/LiveDataMixin.h"
#include "ui/DialogState.h"

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// One patient's page over the workspace: identity document and phone, the clinical history, and
// the actions edit, portal link, new record and open record. Closing the page finishes the state.
class PatientDetailScreenState : public DialogState, public LiveDataMixin {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the patients list")
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString title READ title NOTIFY patientChanged)
    Q_PROPERTY(QString identityTitle READ identityTitle NOTIFY patientChanged)
    Q_PROPERTY(QString identitySubtitle READ identitySubtitle NOTIFY patientChanged)
    Q_PROPERTY(PatientRecordListModel* records READ records CONSTANT)
    Q_PROPERTY(QString historyText READ historyText CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString editText READ editText CONSTANT)
    Q_PROPERTY(QString shareText READ shareText CONSTANT)
    Q_PROPERTY(QString addRecordText READ addRecordText CONSTANT)
    Q_PROPERTY(QString backText READ backText CONSTANT)
    Q_PROPERTY(bool sharing READ sharing NOTIFY sharingChanged)

public:
    explicit PatientDetailScreenState(Json patient, QObject* parent = nullptr);

    bool loading() const { return m_loading; }
    QString title() const;
    QString identityTitle() const;
    QString identitySubtitle() const;
    PatientRecordListModel* records() { return &m_records; }
    QString historyText() const { return QStringLiteral("Historial"); }
    QString emptyText() const { return QStringLiteral("Sin consultas registradas."); }
    QString editText() const { return QStringLiteral("Editar"); }
    QString shareText() const { return QStringLiteral("Compartir portal"); }
    QString addRecordText() const { return QStringLiteral("Nueva consulta"); }
    QString backText() const { return QStringLiteral("Volver"); }
    bool sharing() const { return m_sharing; }

    const Json& patient() const { return m_patient; }

    // The page is in place: attach to the live refresh and make the first, non-silent load.
    Q_INVOKABLE void start();
    void onLiveRefresh(bool silent = false) override { _load(silent); }

    Q_INVOKABLE void refresh() { _load(false); }
    Q_INVOKABLE void editPatient() { _editPatient(); }
    Q_INVOKABLE void sharePortal() { _sharePortal(); }
    Q_INVOKABLE void addRecord() { _addOrEditRecord(); }
    Q_INVOKABLE void openRecord(int row);
    Q_INVOKABLE void close() { finish(); }

    QCoro::Task<> _load(bool silent = false);
    QCoro::Task<> _editPatient();
    QCoro::Task<> _sharePortal();
    QCoro::Task<> _addOrEditRecord();
    QCoro::Task<> _openRecord(Json record);

    void applyLoaded(JsonList records) { m_records.setRecords(std::move(records)); }

Q_SIGNALS:
    void loadingChanged();
    void patientChanged();
    void sharingChanged();

private:
    void setLoading(bool loading);
    void setSharing(bool sharing);

    Json m_patient;
    bool m_loading = true;
    bool m_sharing = false;
    bool m_started = false;
    PatientRecordListModel m_records;
};
