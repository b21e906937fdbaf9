#include "SanviraApp.h"

#include "di/AppProviders.h"
#include "platform/WindowGeometry.h"
#include "routing/Router.h"
#include "theme/ImageProviders.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTranslator>
#include <QUrl>

Q_LOGGING_CATEGORY(lcApp, "sanvira.app")

namespace sanviraapp {

bool useSoftwareRenderer() {
    // An explicit choice of the user wins.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return false;
    // Headless runs (tests, self-test, gallery) have no GPU context.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return true;
#ifdef Q_OS_LINUX
    // Without a GPU, Mesa would rasterise OpenGL on the CPU: slower to start and some 80 MB
    // heavier than Qt Quick's own software renderer, which draws these screens just as well.
    const QStringList renderNodes =
        QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System);
    if (renderNodes.isEmpty())
        return true;
#endif
    return false;
}

void setUpToolkit(QGuiApplication& app) {
    QGuiApplication::setOrganizationName(QStringLiteral("Sanvira"));
    QGuiApplication::setApplicationName(QStringLiteral("Sanvira"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sanvira"));
    // The installed desktop entry's id: Wayland shells take the window's icon and name from it.
    QGuiApplication::setDesktopFileName(QStringLiteral("pe.sanvira.Sanvira"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    if (useSoftwareRenderer())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);

    // Segoe UI is the house font; elsewhere a humanist sans with every Spanish accent takes its place.
    QFont::insertSubstitutions(QStringLiteral("Segoe UI"),
                               {QStringLiteral("Noto Sans"), QStringLiteral("Open Sans"),
                                QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")});
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(14);
    QGuiApplication::setFont(font);

    const QLocale peru(QLocale::Spanish, QLocale::Peru);
    QLocale::setDefault(peru);
    // The toolkit's own texts (dialog buttons, text-editing menus, file dialogs) in Spanish.
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase", "qtdeclarative"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(peru, QString::fromLatin1(catalogue), QStringLiteral("_"), dir))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

void configureEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    addImageProviders(engine);
}

Options parseArguments(const QStringList& arguments) {
    Options options;
    bool haveLocation = false;
    for (const QString& arg : arguments.mid(1)) {
        if (arg == QLatin1String("--self-test")) {
            options.selfTest = true;
        } else if (arg == QLatin1String("--exit-after-first-frame")) {
            options.exitAfterFirstFrame = true;
        } else if (arg.startsWith(QLatin1String("--"))) {
            options.error = QStringLiteral("Opción desconocida: %1").arg(arg);
        } else if (!haveLocation) {
            const auto location = Router::locationFromArgument(arg);
            if (!location)
                options.error = QStringLiteral("No es una ubicación ni una dirección: %1").arg(arg);
            else
                options.startLocation = *location;
            haveLocation = true;
        }
    }
    if (!haveLocation)
        options.startLocation = defaultStartLocation();
    return options;
}

QString defaultStartLocation() {
    return Router::initialLocation(QUrl::fromLocalFile(QDir::currentPath()).path());
}

} // namespace sanviraapp

QQuickWindow* buildSanviraApp(QQmlApplicationEngine& engine, bool rememberGeometry) {
    sanviraapp::configureEngine(engine);
    // The router's set-up creates the session service, whose restoration starts from the event
    // loop: one turn of it now sends the first keychain read, answered while the interface loads.
    AppProviders::instance().router();
    QCoreApplication::processEvents();
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Sanvira/SanviraApp.qml")));
    if (engine.rootObjects().isEmpty())
        return nullptr;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window)
        return nullptr;
    if (rememberGeometry) {
        windowgeometry::restore(window, QSize(sanviraapp::kDefaultWidth, sanviraapp::kDefaultHeight));
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window,
                         [window] { windowgeometry::save(window); });
        QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
            if (!visible)
                windowgeometry::save(window);
        });
    }
    window->setVisible(true);
    return window;
}
