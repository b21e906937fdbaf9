/*
 * Prepares the Qt application, passes the output folder and any shot names to the gallery, and
 * returns its result as the exit code.
 */
#include "Gallery.h"
#include "SanviraApp.h"
#include "di/AppProviders.h"

#include <QGuiApplication>
#include <QTextStream>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(SanviraPlugin)

// sanvira-gallery OUTPUT_DIR [SHOT...]: pictures of every screen and dialog with fixture data.
int main(int argc, char* argv[]) {
    // Must come before QGuiApplication, which picks its platform plugin when constructed; a value
    // already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    sanviraapp::setUpToolkit(app);

    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        QTextStream(stderr) << "Uso: sanvira-gallery CARPETA [TOMA...]" << Qt::endl;
        return 2;
    }
    QDir output(args.at(1));
    if (!output.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "No se puede crear la carpeta " << args.at(1) << Qt::endl;
        return 1;
    }
    // The gallery is a temporary, so it is destroyed before the providers are reset.
    int status = Gallery(output, args.mid(2)).run();
    AppProviders::instance().reset();
    return status;
}
