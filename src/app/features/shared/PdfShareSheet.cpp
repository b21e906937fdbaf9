/*
 * Offers three actions for a PDF on an action sheet and runs the chosen one through the shared Ui
 * object, waiting for it to end.
 */
#include "features/shared/PdfShareSheet.h"

#include "di/AppProviders.h"
#include "features/shared/ActionSheet.h"
#include "screen/StillShown.h"
#include "ui/Ui.h"

#include <QFileInfo>
#include <QPointer>

QCoro::Task<> PdfShareSheet::open(QByteArray bytes, QString fileName, QObject* owner) {
    // Made before the first co_await because the owner may go away while the sheet waits; the
    // check after it then ends without acting.
    const StillShown ownerShown(owner);
    enum class Action { open, save, print };
    QList<SheetAction<Action>> actions;
    actions.append({Action::open, {QStringLiteral("open"), openText(), QStringLiteral("open_in_new")}});
    actions.append({Action::save, {QStringLiteral("save"), saveText(), QStringLiteral("download")}});
    actions.append({Action::print, {QStringLiteral("print"), printText(), QStringLiteral("print")}});
    const std::optional<Action> chosen = co_await ActionSheet::choose(fileName, actions);
    if (!ownerShown || !chosen)
        co_return;
    Ui* ui = AppProviders::instance().ui();
    switch (*chosen) {
    case Action::open: co_await ui->openDocument(bytes, fileName); break;
    case Action::save: {
        QStringList filters;
        filters << QStringLiteral("PDF (*.pdf)");
        co_await ui->saveDocument(bytes, fileName, filters);
        break;
    }
    // The job name drops only the last suffix: "receta.v2.pdf" prints as "receta.v2".
    case Action::print: co_await ui->printPdf(bytes, QFileInfo(fileName).completeBaseName()); break;
    }
}
