// The clinical history, the record form on each tab, the ICD-10 picker, a record's page and the
// prescription's first page.

#include "Gallery.h"

#include "di/AppProviders.h"
#include "features/clinicalrecords/Cie10PickerState.h"
#include "features/clinicalrecords/ClinicalRecordsScreenState.h"
#include "features/clinicalrecords/ClinicalRecordDetailScreenState.h"
#include "features/clinicalrecords/ClinicalRecordFormState.h"
#include "features/dashboard/DashboardShellState.h"
#include "net/ApiClient.h"
#include "services/AppSection.h"
#include "documents/PrescriptionPdfService.h"

#include <QFile>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

// One chosen record drives almost everything here: its page, the form on each tab, the picker
// opened from that form, a second opening for the range error, and the PDF. The order matters
// because later steps build on the dialog left open by earlier ones, and the list is emptied only
// at the end.
void Gallery::clinicalShots() {
    const QStringList shots{"historia",          "historia-empty",     "record-page",        "record-form-soap",
                            "record-form-signos", "record-form-cie10", "record-form-receta", "cie10-picker",
                            "cie10-picker-accentless", "cie10-picker-empty", "record-form-range-error",
                            "prescription-page1"};
    if (std::none_of(shots.begin(), shots.end(), [this](const QString& s) { return wanted(s); }))
        return;
    auto* shell = m_window->findChild<DashboardShellState*>();
    if (!shell)
        return;
    // A field's text as if typed (the form fields take their text from the state only when made).
    auto setVisibleText = [this](const QString& name, const QString& text) {
        // Several items may share an object name, so only the visible ones are written to. This
        // changes what is drawn; callers also set the value on the state object, which is what
        // gets submitted or searched.
        for (QQuickItem* item : m_window->findChildren<QQuickItem*>(name))
            if (item->isVisible())
                item->setProperty("text", text);
    };
    closeAll();
    shell->selectSection(int(AppSection::clinicalRecords));
    settle(300);
    auto* history = m_window->findChild<ClinicalRecordsScreenState*>();
    if (!history) {
        m_failures << QStringLiteral("the clinical history did not open");
        return;
    }
    waitFor([history] { return !history->loading(); });
    if (wanted(QStringLiteral("historia")))
        shoot(QStringLiteral("historia"));

    // A record with everything filled: vitals, a code and a prescription.
    const JsonList records = history->model()->records();
    // Preferably one with secondary diagnoses, so the page shows every kind of section.
    Json chosen;
    // The first record with a code and a height is kept, then replaced only by one that also has
    // secondary diagnoses, which ends the search. If the first lacks a code, the second qualifies
    // and the third qualifies with secondaries, chosen is the second and then the third.
    for (const Json& r : records) {
        // The test for "vitals" comes before r["vitals"], so the key is never read on a record
        // that lacks it.
        if (!json::text(r, "cie10").isEmpty() && r.contains("vitals") && r["vitals"].contains("tallaCm") &&
            (chosen.is_null() || r.contains("cie10Secundarios"))) {
            chosen = r;
            if (r.contains("cie10Secundarios"))
                break;
        }
    }
    // Without a full record the first one is used. With no records at all chosen stays null and
    // the block below is skipped, leaving only the empty-list shot.
    if (chosen.is_null() && !records.empty())
        chosen = records.front();

    if (!chosen.is_null()) {
        history->_openRecord(chosen);
        settle(300);
        auto* page = m_window->findChild<ClinicalRecordDetailScreenState*>();
        if (page && wanted(QStringLiteral("record-page")))
            shoot(QStringLiteral("record-page"));
        if (page) {
            page->edit();
            settle(300);
            if (auto* form = page->findChild<ClinicalRecordFormState*>()) {
                // The position of each name is the tab index passed to setTab(), so index 2 gives
                // "record-form-cie10". Reordering the tabs means reordering this array.
                const char* tabs[] = {"record-form-soap", "record-form-signos", "record-form-cie10", "record-form-receta"};
                for (int tab = 0; tab < 4; ++tab) {
                    form->setTab(tab);
                    if (wanted(QString::fromLatin1(tabs[tab])))
                        shoot(QString::fromLatin1(tabs[tab]));
                }
                if (wanted(QStringLiteral("cie10-picker"))) {
                    form->setTab(int(ClinicalRecordTab::Cie10));
                    // The code is set before the picker opens, so the form already holds it at
                    // that moment.
                    form->setValue(QStringLiteral("cie10"), QStringLiteral("J0"));
                    form->openPicker();
                    settle(300);
                    shoot(QStringLiteral("cie10-picker"));
                }
                // Typed as most people type it: no accents, then something that matches nothing.
                const std::pair<const char*, const char*> searches[] = {{"cie10-picker-accentless", "hipertension"},
                                                                        {"cie10-picker-empty", "zzzz"}};
                for (const auto& [shot, query] : searches) {
                    if (!wanted(QString::fromLatin1(shot)))
                        continue;
                    // A picker left open by an earlier shot is used again; otherwise it is opened
                    // here. If only "cie10-picker-empty" is wanted, the first search is skipped
                    // and the second one opens the picker.
                    if (!m_window->findChild<Cie10PickerState*>()) {
                        form->setTab(int(ClinicalRecordTab::Cie10));
                        form->openPicker();
                        settle(300);
                    }
                    if (auto* picker = m_window->findChild<Cie10PickerState*>()) {
                        // What the user sees typed, and what the sheet searches for.
                        setVisibleText(QStringLiteral("cie10Search"), QString::fromLatin1(query));
                        picker->setQuery(QString::fromLatin1(query));
                        // The search answers asynchronously; the pause after it gives the list
                        // time to redraw.
                        waitFor([picker] { return !picker->busy(); });
                        settle(200);
                        shoot(QString::fromLatin1(shot));
                    }
                }
            }
        }
        // The form refusing a height in metres, with the unit it expects under the field.
        if (page && wanted(QStringLiteral("record-form-range-error"))) {
            // Closes the form changed above and opens the record afresh. The page is looked up
            // again afterwards, because the earlier pointer must not be used once its screen may
            // have been closed.
            closeAll();
            history->_openRecord(chosen);
            settle(300);
            if (auto* again = m_window->findChild<ClinicalRecordDetailScreenState*>()) {
                again->edit();
                settle(300);
                if (auto* form = again->findChild<ClinicalRecordFormState*>()) {
                    form->setTab(int(ClinicalRecordTab::Vitals));
                    settle(100);
                    setVisibleText(QStringLiteral("vitalInput_tallaCm"), QStringLiteral("1.70"));
                    // The field is in centimetres, so 1.70 is a height typed in metres. State and
                    // visible text get the same string, so the picture matches what is submitted.
                    form->setValue(QStringLiteral("tallaCm"), QStringLiteral("1.70"));
                    form->submit();
                    // Selected again so that the height field is in view whichever tab submit()
                    // leaves showing.
                    form->setTab(int(ClinicalRecordTab::Vitals));
                    settle(200);
                    shoot(QStringLiteral("record-form-range-error"));
                }
            }
        }

        // The prescription's first page, drawn once (it has no width).
        if (m_wide && wanted(QStringLiteral("prescription-page1"))) {
            // The optional doubles as the completion flag. It is shared because the coroutine
            // keeps its own reference in its frame, so a reply that comes after the wait has ended
            // still writes to live memory.
            auto doctor = std::make_shared<std::optional<Json>>();
            auto fetch = [](std::shared_ptr<std::optional<Json>> into) -> QCoro::Task<> {
                // Both paths fill the optional: a failed request stores an empty object, so the
                // wait ends and the page is drawn without the doctor's data.
                try {
                    Json profile = co_await AppProviders::instance().api()->get(QStringLiteral("/v1/profile"));
                    *into = std::move(profile);
                } catch (...) {
                    *into = Json::object();
                }
            };
            // A QCoro task starts running when called and carries on after the returned Task is
            // dropped, so the result comes back only through the shared optional.
            fetch(doctor);
            waitFor([doctor] { return doctor->has_value(); });
            const Json patient =
                clinicaldetail::prescriptionPatient(chosen, history->patients(),
                                                clinicalhistory::patientName(chosen, history->patients()));
            // The date passed in is fixed instead of read from the clock, so it does not change
            // the page between runs. value_or() covers a wait that ended with no reply.
            const PrescriptionPdf pdf = PrescriptionPdfService::build(QStringLiteral("Clínica Sol"), patient,
                                                                      doctor->value_or(Json::object()), chosen,
                                                                      QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
            shootPdfPage(QStringLiteral("prescription-page1"), pdf.bytes);
        }
        closeAll();
    }

    if (wanted(QStringLiteral("historia-empty"))) {
        // The same screen with nothing to list.
        history->model()->setRecords({}, {});
        shoot(QStringLiteral("historia-empty"));
        // Loads the list again after it was emptied for the picture, so the screen is not left
        // blank.
        history->refresh();
        waitFor([history] { return !history->loading(); });
    }
    closeAll();
}
