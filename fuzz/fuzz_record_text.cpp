// The readers of records and of what people type: a stored record (JSON) read by the forms and
// pages that open it, and typed texts read by the vitals, amount, date, document and phone rules.
// Input: "record\n<JSON record>" or "text\n<line>\n<line>…" (lines fill the form's fields in order).

#include "FuzzInput.h"

#include "domain/AppointmentForm.h"
#include "domain/Appointments.h"
#include "domain/Cash.h"
#include "domain/ClinicalRecords.h"
#include "domain/Formats.h"
#include "domain/Income.h"
#include "domain/Invoices.h"
#include "domain/Money.h"
#include "domain/Patients.h"
#include "net/Errors.h"

#include <QDate>

namespace {

// A fixed day instead of the current date, so that an input gives the same result whenever it is
// replayed. It lies in the month that cash::monthTotal is asked for below.
const QDate kToday(2026, 12, 15);

// One JSON value is passed to every reader in turn, whatever kind of record it resembles. A
// SanviraError from any of them leaves the function at once, so the readers after it do not see
// that input.
void readRecord(const QByteArray& bytes) {
    // With exceptions off, malformed text comes back as a discarded value and is dropped below; a
    // parser exception would get past the SanviraError handler of the entry point. Valid JSON that
    // is not an object, such as 5 or [], still goes on to the readers.
    Json record = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
    if (record.is_discarded())
        return;
    // The record also serves as the only entry of the list, so lookups by patient run against the
    // same arbitrary data; monthTotal later takes this list as its incomes.
    const JsonList patients{record};

    // A consultation opened in the form, checked and written back; its history row and page.
    ClinicalRecordForm form(record, QStringLiteral("p1"), true);
    (void)form.validate();
    (void)form.payload();
    (void)form.vitalsPayload();
    (void)form.submit();
    (void)form.tabAfterBlockedSave();
    (void)form.patientIndex(patients);
    (void)ClinicalRecordForm::patientOptions(patients);
    (void)secondarydiagnoses::lines(secondarydiagnoses::of(record));
    (void)secondarydiagnoses::shortCodes(secondarydiagnoses::of(record));
    (void)clinicalhistory::recordTitle(record);
    (void)clinicalhistory::recordSubtitle(record, patients);
    (void)clinicaldetail::dateText(record);
    if (const Json* vitals = json::member(record, "vitals"))
        (void)clinicaldetail::vitalsText(*vitals);
    (void)clinicaldetail::sections(record);
    (void)clinicaldetail::prescriptionPatient(record, patients, std::nullopt);

    // The same record as a patient, an appointment, an income and a receipt.
    (void)PatientRow::from(record);
    (void)PatientSearchKey::from(record);
    (void)patientdetail::identityTitle(record);
    (void)patientdetail::identitySubtitle(record);
    (void)patientdetail::PortalLinkRow::from(record);
    (void)filterPatients(patients, QStringLiteral("lopez maria"));
    (void)AppointmentRow::from(record);
    AppointmentForm appointment(record, kToday);
    (void)appointment.submit();
    (void)reminders::link(record, QStringLiteral("Clínica"), QStringLiteral("https://wa.me"));
    (void)cash::IncomeRow::from(record);
    (void)cash::actions(record);
    (void)cash::monthTotal(patients, QStringLiteral("2026-12"));
    (void)money::amountOf(record, "monto");
    IncomeForm income(record, kToday);
    (void)income.submit();
    (void)invoices::InvoiceRow::from(record);
    InvoiceEmitForm emission(record);
    (void)emission.error();
    (void)invoices::pdfBytes(record);
}

// The first line goes through every single-value rule, and then all the lines fill the form. For
// "70\n170" the body mass index rules get 70 and 170, and the form gets the same two as weight and
// height.
void readTyped(const QByteArray& bytes) {
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // Lines past the end read as empty, so a short input leaves the remaining fields blank instead
    // of indexing outside the list.
    auto line = [&lines](int i) { return i < lines.size() ? lines[i] : QString(); };
    const QString text = line(0);

    for (const QString& key : vitals::keys())
        (void)vitals::problem(key, text);
    (void)vitals::reading(text);
    (void)vitals::bodyMassIndexLine(text, line(1));
    (void)vitals::roundedBodyMassIndex(text, line(1));
    (void)money::parseTyped(text);
    (void)InvoiceEmitForm::parseAmount(text);
    (void)DateFormat::parseIso(text);
    (void)DateFormat::parseIsoAsWritten(text);
    (void)DateFormat::dayMonthYearTime(text);
    (void)DateFormat::dayMonthYearAsWritten(text);
    (void)formats::shortDateAsWritten(text);
    (void)formats::longDateAsWritten(text);
    (void)formats::receiptDate(text);
    (void)parseDayMonthYear(text);
    (void)AppointmentForm::timeFromText(text);
    // The same text is tried under each document type, since the type's code is passed to both the
    // check and the filter.
    for (const PatientDocumentType& type : patientDocumentTypes()) {
        (void)validatePatientDocumentNumber(text, type.code);
        (void)filterPatientDocumentNumber(text, type.code);
    }
    (void)filterPatientPhone(text);
    (void)validatePatientPhone(text);
    (void)validatePatientName(text);
    (void)reminders::encodeUriComponent(text);
    (void)json::displayText(text);

    // The consultation form as typed, field by field, then checked and written.
    ClinicalRecordForm form(std::nullopt, QStringLiteral("p1"));
    QString* fields[] = {&form.weightKg, &form.heightCm, &form.bloodPressure, &form.heartRate,
                         &form.respiratoryRate, &form.temperature, &form.spo2, &form.subjective,
                         &form.assessment, &form.plan, &form.prescription};
    for (int i = 0; i < int(std::size(fields)); ++i)
        *fields[i] = line(i);
    // The diagnosis code is set through a method rather than a field pointer, and takes the line
    // after the last field: index 11 with the eleven above.
    form.setCie10(line(int(std::size(fields))));
    (void)form.validate();
    (void)form.submit();
    (void)form.payload();
    (void)form.bodyMassIndexLine();
}

} // namespace

// Only SanviraError counts as an expected refusal. Any other exception leaves the function and
// stops the run, which is how the fuzzer reports it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzinput::Framed in = fuzzinput::split(data, size);
    try {
        // The match is exact, and everything else is read as typed text. Without a newline split
        // leaves the head empty, so a bare "record" is itself typed text, not an empty record.
        if (in.head == "record")
            readRecord(in.rest);
        else
            readTyped(in.rest);
    } catch (const SanviraError& e) {
        (void)e.text();
    }
    return 0;
}
