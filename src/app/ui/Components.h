#pragma once

#include <QLatin1String>
#include <QString>
#include <QUrl>

#include <array>

// Every component the Ui opens (dialogs, sheets, pages), by its QML type name, which is its file's
// name without ".qml". Each has one C++ opener named like it (AppointmentFormDialog::open, …) that
// takes its name from here; tst_components checks that every name is a type of the module.
namespace component {

inline constexpr QLatin1String actionSheet("ActionSheet");
inline constexpr QLatin1String appointmentFormDialog("AppointmentFormDialog");
inline constexpr QLatin1String confirmDeleteDialog("ConfirmDeleteDialog");
inline constexpr QLatin1String datePickerDialog("DatePickerDialog");
inline constexpr QLatin1String filePickerDialog("FilePickerDialog");
inline constexpr QLatin1String mobileMenuSheet("MobileMenuSheet");
inline constexpr QLatin1String patientDetailScreen("PatientDetailScreen");
inline constexpr QLatin1String patientFormDialog("PatientFormDialog");
inline constexpr QLatin1String recoveryDialog("RecoveryDialog");
inline constexpr QLatin1String timePickerDialog("TimePickerDialog");
// Cash register and receipts.
inline constexpr QLatin1String incomeFormDialog("IncomeFormDialog");
inline constexpr QLatin1String invoiceEmitDialog("InvoiceEmitDialog");

// Clinic administration.
inline constexpr QLatin1String inviteMemberDialog("InviteMemberDialog");
inline constexpr QLatin1String newLocationDialog("NewLocationDialog");

// Clinical records and documents.
inline constexpr QLatin1String cie10PickerSheet("Cie10PickerSheet");
inline constexpr QLatin1String clinicalRecordDetailScreen("ClinicalRecordDetailScreen");
inline constexpr QLatin1String clinicalRecordFormDialog("ClinicalRecordFormDialog");
inline constexpr QLatin1String saveFileDialog("SaveFileDialog");

inline constexpr std::array available{
    actionSheet,     appointmentFormDialog, confirmDeleteDialog, datePickerDialog, filePickerDialog,
    mobileMenuSheet, patientDetailScreen,   patientFormDialog,   recoveryDialog,   timePickerDialog,
    // Clinic administration.
    inviteMemberDialog, newLocationDialog,
    // Cash register and receipts.
    incomeFormDialog, invoiceEmitDialog,
    // Clinical records and documents.
    cie10PickerSheet, clinicalRecordDetailScreen, clinicalRecordFormDialog, saveFileDialog,
};

// The module's file of a QML type (a component or a section's screen), as a URL the engine
// loads; empty when the module has no such file.
QUrl fileOf(QStringView name);

} // namespace component
