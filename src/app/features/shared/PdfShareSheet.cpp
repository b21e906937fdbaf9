#include "features/shared/PdfShareSheet.h"

#include "di/AppProviders.h"
#include "features/shared/ActionSheet.h"
#include "ui/Ui.h"

#include <QFileInfo>
#include <QPointer>

QCoro::Task<> PdfShareSheet::open(QByteArray bytes, QString fileName, QObject* owner) {
    QPointer<QObject> stillThere = owner;
    QList<ActionSheetEntry> entries;
    entries.append(ActionSheetEntry{QStringLiteral("open"), openText(), QStringLiteral("open_in_new")});
    entries.append(ActionSheetEntry{QStringLiteral("save"), saveText(), QStringLiteral("download")});
    entries.append(ActionSheetEntry{QStringLiteral("print"), printText(), QStringLiteral("print")});
    const QString chosen = co_await ActionSheet::open(fileName, entries);
    if (!stillThere)
        co_return;
    Ui* ui = AppProviders::instance().ui();
    if (chosen == QLatin1String("open")) {
        co_await ui->openDocument(bytes, fileName);
    } else if (chosen == QLatin1String("save")) {
        QStringList filters;
        filters << QStringLiteral("PDF (*.pdf)");
        co_await ui->saveDocument(bytes, fileName, filters);
    } else if (chosen == QLatin1String("print")) {
        co_await ui->printPdf(bytes, QFileInfo(fileName).completeBaseName());
    }
}
