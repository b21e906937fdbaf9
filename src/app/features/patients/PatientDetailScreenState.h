#pragma once

#include "features/patients/PatientRecordListModel.h"
#include "screen/ScreenState.h"

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// One patient's page over the workspace: identity document and phone, the clinical history, and
// the actions edit, portal link (with the offer to revoke the older ones), the portal links
// (listed, one revoked at a time), new record and open record. Closing the page finishes the
// state.
class PatientDetailScreenState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the patients list")
    Q_PROPERTY(QString title READ title NOTIFY patientChanged)
    Q_PROPERTY(QString identityTitle READ identityTitle NOTIFY patientChanged)
    Q_PROPERTY(QString identitySubtitle READ identitySubtitle NOTIFY patientChanged)
    Q_PROPERTY(PatientRecordListModel* records READ records CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY recordsAllowedChanged)
    Q_PROPERTY(bool recordsAllowed READ recordsAllowed NOTIFY recordsAllowedChanged)
    Q_PROPERTY(QString linksText READ linksText CONSTANT)
    Q_PROPERTY(bool sharing READ sharing NOTIFY sharingChanged)

public:
    explicit PatientDetailScreenState(Json patient, QObject* parent = nullptr);

    QString title() const;
    QString identityTitle() const;
    QString identitySubtitle() const;
    PatientRecordListModel* records() { return &m_records; }
    // For a role that may not see clinical records, what stands instead of the history.
    QString emptyText() const;
    // Whether the user's role may list and write clinical records (reception may not: the
    // backend refuses it). Without it the page neither requests the records nor offers a new one.
    bool recordsAllowed() const;
    QString linksText() const;
    // A portal-link request (new link, list, revocation) is under way: both link actions wait.
    bool sharing() const { return m_sharing; }

    const Json& patient() const { return m_patient; }

    Q_INVOKABLE void editPatient() { _editPatient(); }
    Q_INVOKABLE void sharePortal() { _sharePortal(); }
    Q_INVOKABLE void showPortalLinks() { _showPortalLinks(); }
    Q_INVOKABLE void addRecord() { _addOrEditRecord(); }
    Q_INVOKABLE void openRecord(int row);
    Q_INVOKABLE void close() { finish(); }

    // The patient's clinical records.
    QCoro::Task<> _load(bool silent = false) override;
    QCoro::Task<> _editPatient();
    // A new link, copied and shown; when older links are still active, the offer to revoke them.
    QCoro::Task<> _sharePortal();
    // The sheet of the active links; the one chosen is revoked after a confirmation.
    QCoro::Task<> _showPortalLinks();
    QCoro::Task<> _addOrEditRecord();
    QCoro::Task<> _openRecord(Json record);

    void applyLoaded(JsonList records) { m_records.setRecords(std::move(records)); }

Q_SIGNALS:
    void patientChanged();
    void sharingChanged();
    void recordsAllowedChanged();

private:
    void setSharing(bool sharing);
    QCoro::Task<> _revokeOlderLinks(QString newLinkId, int count);

    Json m_patient;
    bool m_sharing = false;
    PatientRecordListModel m_records;
};

// A patient's page over the workspace (PatientDetailScreen.qml); resolves when it is closed. The
// page closes when `owner` goes.
struct PatientDetailScreen {
    static QCoro::Task<> open(Json patient, QObject* owner);
};
