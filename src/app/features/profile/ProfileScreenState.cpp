/*
 * Loads the profile record into a ProfileForm, lets QML edit it and sends it back on save. Field
 * and logo edits change only the form; _save passes the backend's reply on to the branding and
 * role services. The m_picking and m_saving flags keep a second picker or a second save from
 * starting while one is under way.
 */
#include "features/profile/ProfileScreenState.h"

#include "di/AppProviders.h"
#include "services/ClinicBranding.h"
#include "services/ClinicService.h"
#include "services/UserRoleService.h"
#include "ui/Ui.h"

namespace {

QStringList logoFilters() {
    QStringList patterns;
    for (const QString& extension : profile::logoFileExtensions())
        patterns << QStringLiteral("*.") + extension;
    // For the extensions png and jpg this gives "Imágenes (*.png *.jpg)".
    return {QStringLiteral("Imágenes (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

// The picked file as the new logo: a data URI, or nothing (cancelled, empty file); fails with the
// size message, or with the picker's own failure.
QCoro::Task<std::optional<QString>> pickLogoImageDataUriImpl(Ui* ui) {
    const std::optional<PickedFile> file =
        co_await ui->pickFile(QStringLiteral("Logo de la clínica"), logoFilters());
    if (!file)
        co_return std::nullopt;
    co_return profile::logoFromFile(file->name, file->bytes);
}
} // namespace

ProfileScreenState::ProfileScreenState(QObject* parent) : ScreenState(parent, Refresh::onRequest) {
}

void ProfileScreenState::set(QString& field, const QString& value) {
    // An equal value emits nothing, so a text field bound both ways does not echo its own change
    // back.
    if (field == value)
        return;
    field = value;
    Q_EMIT fieldsChanged();
}

QCoro::Task<> ProfileScreenState::_load(bool silent) {
    std::optional<Json> record = co_await runLoad(silent, AppProviders::instance().clinic()->profile());
    // Without a record the form is left alone, so typed values survive a load that brought none.
    if (!record)
        co_return;
    m_form.applyLoaded(*record);
    Q_EMIT fieldsChanged();
    Q_EMIT logoChanged();
    Q_EMIT loadedChanged();
}

QCoro::Task<> ProfileScreenState::_pickLogo() {
    if (m_picking)
        co_return;
    const StillShown shown = stillShown();
    m_picking = true;
    Q_EMIT busyChanged();
    Outcome<std::optional<QString>> logo = co_await attempt(pickLogoImageDataUriImpl(ui()));
    if (!shown)
        co_return;
    // Two layers: the Outcome tells a failure, the optional inside it a cancelled pick or empty
    // file, which keeps the current logo.
    if (!logo) {
        showMessage(logo.error);
    } else if (*logo.value) {
        m_form.setLogo(**logo.value);
        Q_EMIT logoChanged();
    }
    m_picking = false;
    Q_EMIT busyChanged();
}

void ProfileScreenState::_removeLogo() {
    m_form.removeLogo();
    Q_EMIT logoChanged();
}

Json ProfileScreenState::saveBody() const {
    Json body = m_form.body();
    if (!ownNameOnly())
        return body;
    Json own = Json::object();
    // The key is copied from the form's own body, so both roles send the name in the same format.
    own["nombre"] = body["nombre"];
    return own;
}

QCoro::Task<> ProfileScreenState::_save() {
    if (m_saving)
        co_return;
    const StillShown shown = stillShown();
    m_saving = true;
    Q_EMIT busyChanged();
    const Json body = saveBody();
    const std::optional<Json> reply = co_await sendChange(AppProviders::instance().clinic()->updateProfile(body));
    if (!shown)
        co_return;
    if (reply) {
        // The services take the backend's reply, not the body sent, and are updated before
        // bumpLiveData tells others to refresh.
        AppProviders::instance().branding()->_apply(*reply);
        AppProviders::instance().roles()->applyFromProfile(*reply);
        bumpLiveData();
        ui()->showMessage(profile::savedMessage(), Ui::kMessageDurationMs);
    }
    // Reached without a reply too, so the user can try again with the form as typed.
    m_saving = false;
    Q_EMIT busyChanged();
}
