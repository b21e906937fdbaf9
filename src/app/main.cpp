/*
 * Starts the program: prepares the environment, builds the application object, reads the
 * arguments, then either runs the self-test or shows the window until the event loop ends. Exit
 * codes are 2 for bad arguments, 1 when no window could be built, otherwise the self-test's or the
 * event loop's.
 */
#include "SanviraApp.h"
#include "SelfTest.h"
#include "di/AppProviders.h"
#include "platform/StartupProbe.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTextStream>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(SanviraPlugin)

int main(int argc, char* argv[]) {
    // The self-test runs headless wherever it is started.
    for (int i = 1; i < argc; ++i) {
        // Must happen before QApplication is constructed, which picks the platform plugin then. A
        // platform already set in the environment is kept.
        if (qstrcmp(argv[i], "--self-test") == 0 && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    StartupProbe::mark("main");
    // QApplication: the print dialog is a widget.
    QApplication app(argc, argv);
    StartupProbe::mark("application object");
    sanviraapp::setUpToolkit(app);
    StartupProbe::mark("toolkit set up");

    const sanviraapp::Options options = sanviraapp::parseArguments(QCoreApplication::arguments());
    if (!options.error.isEmpty()) {
        QTextStream(stderr) << options.error << Qt::endl
                            << "Uso: sanvira [--self-test] [--exit-after-first-frame] [UBICACIÓN | URL]"
                            << Qt::endl;
        return 2;
    }
    if (options.selfTest)
        return runSelfTest(app);

    AppProviders::instance().setStartLocation(options.startLocation);
    int status = 0;
    {
        // The inner scope destroys the engine before the services are reset, so QML objects never
        // outlive what they use.
        QQmlApplicationEngine engine;
        QQuickWindow* window = buildSanviraApp(engine);
        if (!window)
            return 1;
        StartupProbe::mark("root component loaded");
        // Owned by the window, which deletes it.
        new StartupProbe(window, options.exitAfterFirstFrame);
        status = QGuiApplication::exec();
    }
    // The window is gone; now the services (the ticker stops, listeners are released).
    AppProviders::instance().reset();
    return status;
}
