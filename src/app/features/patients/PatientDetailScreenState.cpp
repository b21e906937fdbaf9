/*
 * Drives one patient's page: it loads the clinical history into m_records, edits the patient held
 * in m_patient, and creates, lists and revokes portal links. The actions are coroutines that take
 * a StillShown before their first wait and stop when it turns false, because the page may close
 * while a dialog or a request is pending. m_sharing is raised around the portal requests and
 * lowered before a message or question follows. A saved edit or a new record calls bumpLiveData.
 */
#include "features/patients/PatientDetailScreenState.h"

#include "di/AppProviders.h"
#include "domain/Patients.h"
#include "features/clinicalrecords/ClinicalRecordDetailScreenState.h"
#include "features/clinicalrecords/ClinicalRecordFormState.h"
#include "features/shared/ActionSheet.h"
#include "features/shared/PatientFormState.h"
#include "screen/Opened.h"
#include "services/SanviraRepository.h"
#include "services/UserRoleService.h"
#include "ui/Assign.h"
#include "ui/Components.h"
#include "ui/Ui.h"

#include <QPointer>

namespace {
// What _sharePortal needs from the reply. `id` may be empty, and then olderActive is not acted on.
struct NewPortalLink {
    QString url;
    QString id;
    int olderActive = 0;
};

// A new portal link for the patient; a reply without one fails.
QCoro::Task<NewPortalLink> requestPortalLink(Json patient) {
    const Json reply = co_await AppProviders::instance().repository()->createPortalToken(
        patientdetail::portalTokenRequest(patient));
    NewPortalLink link;
    link.url = patientdetail::portalLinkFromReply(reply);
    link.id = patientdetail::newPortalLinkId(reply);
    link.olderActive = patientdetail::otherActivePortalLinks(reply);
    co_return link;
}

// Revokes every active link of the patient but `keep`; the first failure stops it.
QCoro::Task<> revokeAllBut(QString patientId, QString keep) {
    SanviraRepository* repository = AppProviders::instance().repository();
    const JsonList links = co_await repository->portalLinks(patientId);
    // The links go one after another, so a failure leaves the earlier ones revoked. With links a,
    // b and c and `keep` b, a and c are revoked; an entry without an id is passed over.
    for (const Json& link : links) {
        const QString id = json::text(link, "id");
        if (!id.isEmpty() && id != keep)
            co_await repository->revokePortalLink(id);
    }
}

// The shared confirmation dialog with this question's own buttons; true only for `confirmText`.
QCoro::Task<bool> confirm(QString title, QString message, QString confirmText, QString cancelText) {
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("message"), message);
    properties.insert(QStringLiteral("cancelText"), cancelText);
    properties.insert(QStringLiteral("confirmText"), confirmText);
    const QVariant answer =
        co_await AppProviders::instance().ui()->dialog(component::confirmDeleteDialog, nullptr, properties);
    // The type is checked as well, since QVariant::toBool() would also turn a non-empty text or a
    // non-zero number into true.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}
} // namespace

PatientDetailScreenState::PatientDetailScreenState(Json patient, QObject* parent)
    : ScreenState(parent), m_patient(std::move(patient)) {
    if (UserRoleService* roles = AppProviders::instance().roles())
        connect(roles, &UserRoleService::changed, this, &PatientDetailScreenState::recordsAllowedChanged);
}

bool PatientDetailScreenState::recordsAllowed() const {
    const UserRoleService* roles = AppProviders::instance().roles();
    // Reception alone is shut out: without a role service, or with another role, the records are
    // requested.
    return !roles || roles->userRole() != UserRole::reception;
}

QString PatientDetailScreenState::emptyText() const {
    return recordsAllowed() ? QStringLiteral("Sin consultas registradas.")
                            : QStringLiteral("Las historias clínicas están reservadas al personal médico.");
}

QString PatientDetailScreenState::linksText() const { return patientdetail::portalLinksText(); }
QString PatientDetailScreenState::title() const { return patientdetail::title(m_patient); }
QString PatientDetailScreenState::identityTitle() const { return patientdetail::identityTitle(m_patient); }
QString PatientDetailScreenState::identitySubtitle() const { return patientdetail::identitySubtitle(m_patient); }

void PatientDetailScreenState::setSharing(bool sharing) {
    if (assign(m_sharing, sharing))
        Q_EMIT sharingChanged();
}

// The record is copied into the coroutine, because the reload after its page closes replaces the
// rows it came from.
void PatientDetailScreenState::openRecord(int row) {
    if (const Json* record = m_records.recordAt(row))
        _openRecord(*record);
}

namespace {
// An empty list in the form of a task, so that a role without access goes through runLoad just as
// a real request does.
QCoro::Task<JsonList> noRecords() { co_return JsonList{}; }
} // namespace

QCoro::Task<> PatientDetailScreenState::_load(bool silent) {
    if (!recordsAllowed()) {
        // Not requested at all: the backend would refuse them, and an empty list would read as
        // "no consultations".
        std::optional<JsonList> none = co_await runLoad(silent, noRecords());
        // Clears rows that may remain from a load made while the role still allowed them.
        if (none)
            applyLoaded(std::move(*none));
        co_return;
    }
    std::optional<JsonList> records =
        co_await runLoad(silent, repository()->clinicalRecords(json::text(m_patient, "id")));
    // When the load gives nothing, the rows already shown stay.
    if (records)
        applyLoaded(std::move(*records));
}

QCoro::Task<> PatientDetailScreenState::_editPatient() {
    const StillShown shown = stillShown();
    const std::optional<Json> payload = co_await PatientFormDialog::open(m_patient, this);
    if (!shown || !payload)
        co_return;
    std::optional<Json> updated =
        co_await sendChange(repository()->updatePatient(json::text(m_patient, "id"), *payload));
    // Without a reply the page keeps the patient it had, and the live refresh is not announced.
    if (!updated)
        co_return;
    // The reply is the patient as stored now: shown exactly as received.
    m_patient = std::move(*updated);
    // Emitted after the assignment, because the title and identity getters read m_patient when QML
    // asks again.
    Q_EMIT patientChanged();
    bumpLiveData();
}

QCoro::Task<> PatientDetailScreenState::_sharePortal() {
    const StillShown shown = stillShown();
    setSharing(true);
    const Outcome<NewPortalLink> link = co_await attempt(requestPortalLink(m_patient));
    if (!shown)
        co_return;
    // Lowered before the outcome is shown, so the link actions are not held back while the user
    // reads the message or answers the offer below.
    setSharing(false);
    if (!link) {
        showMessage(link.error);
        co_return;
    }
    ui()->copyToClipboard(link.value->url);
    ui()->showMessage(patientdetail::portalLinkCopiedMessage(link.value->url), patientdetail::portalLinkMessageMs);
    // Without the new link's id the older ones cannot be told apart from it: none is offered.
    if (link.value->olderActive > 0 && !link.value->id.isEmpty())
        co_await _revokeOlderLinks(link.value->id, link.value->olderActive);
}

// Second half of _sharePortal, reached with a count above 0 and a non-empty newLinkId. The count
// goes just into the question: revokeAllBut asks for the list again, so links made meanwhile are
// revoked too.
QCoro::Task<> PatientDetailScreenState::_revokeOlderLinks(QString newLinkId, int count) {
    const StillShown shown = stillShown();
    const bool revoke = co_await confirm(patientdetail::revokeOlderLinksTitle(),
                                         patientdetail::revokeOlderLinksMessage(count), patientdetail::revokeText(),
                                         patientdetail::keepText());
    if (!shown || !revoke)
        co_return;
    setSharing(true);
    const Outcome<void> revoked = co_await attempt(revokeAllBut(json::text(m_patient, "id"), newLinkId));
    if (!shown)
        co_return;
    setSharing(false);
    if (!revoked)
        showMessage(revoked.error);
    else
        showMessage(patientdetail::olderLinksRevokedMessage());
}

QCoro::Task<> PatientDetailScreenState::_showPortalLinks() {
    const StillShown shown = stillShown();
    setSharing(true);
    const Outcome<JsonList> links = co_await attempt(repository()->portalLinks(json::text(m_patient, "id")));
    if (!shown)
        co_return;
    setSharing(false);
    if (!links) {
        showMessage(links.error);
        co_return;
    }
    // An empty list gets a message instead of a sheet with nothing to choose.
    if (links.value->empty()) {
        showMessage(patientdetail::noPortalLinksText());
        co_return;
    }
    // Each entry answers its link's place in the list.
    QList<SheetAction<std::size_t>> actions;
    // Three links give the answers 0, 1 and 2, and answer 1 picks (*links.value)[1] below. The
    // places stay right during the wait because this coroutine holds the list and does not change
    // it.
    for (std::size_t i = 0; i < links.value->size(); ++i) {
        const patientdetail::PortalLinkRow row = patientdetail::PortalLinkRow::from((*links.value)[i]);
        actions.append(
            {i, ActionSheetEntry(QString::number(i), row.title, QStringLiteral("link_off"), false, row.subtitle)});
    }
    const std::optional<std::size_t> chosen = co_await ActionSheet::choose(patientdetail::portalLinksText(), actions);
    // `!chosen` tests for a missing answer, not for zero, so the first link, at place 0, counts as
    // a choice.
    if (!shown || !chosen)
        co_return;
    const Json link = (*links.value)[*chosen];
    const bool revoke = co_await confirm(patientdetail::revokeLinkTitle(), patientdetail::revokeLinkMessage(link),
                                         patientdetail::revokeText(), QStringLiteral("Cancelar"));
    if (!shown || !revoke)
        co_return;
    // Raised again just for the revocation; it was down while the sheet and the question were
    // open.
    setSharing(true);
    const Outcome<void> revoked = co_await attempt(repository()->revokePortalLink(json::text(link, "id")));
    if (!shown)
        co_return;
    setSharing(false);
    showMessage(revoked ? patientdetail::portalLinkRevokedMessage() : revoked.error);
}

QCoro::Task<> PatientDetailScreenState::_addOrEditRecord() {
    // The role can change while the page is open, so the rule is checked again when the action
    // starts.
    if (!recordsAllowed())
        co_return;
    const StillShown shown = stillShown();
    const ClinicalRecordForm form(std::nullopt, json::text(m_patient, "id"), false);
    // The request travels into the dialog as a callback, so `created` below is the result of a
    // record already sent and nothing is sent again here. The callback captures nothing and so
    // holds no pointer to the page.
    ClinicalRecordFormDialog::Send send = [](Json record) {
        return repository()->createClinicalRecord(std::move(record));
    };
    const std::optional<Json> created = co_await ClinicalRecordFormDialog::openUntilSent(form, {}, this, send);
    if (!shown || !created)
        co_return;
    bumpLiveData();
    co_await _load(true);
}

QCoro::Task<> PatientDetailScreenState::_openRecord(Json record) {
    const StillShown shown = stillShown();
    co_await ClinicalRecordDetailScreen::open(std::move(record), json::text(m_patient, "nombre"), this);
    if (!shown)
        co_return;
    // Runs whenever the record's page closes, whether or not the record changed, since that page
    // returns no answer.
    co_await _load(true);
}

QCoro::Task<> PatientDetailScreen::open(Json patient, QObject* owner) {
    // The page lives while it is shown; it announces its changes through the live refresh.
    const Opened<PatientDetailScreenState> page(new PatientDetailScreenState(std::move(patient), owner));
    // `page` is a local of this coroutine, so it lives until this wait ends.
    co_await page.page(component::patientDetailScreen);
}
