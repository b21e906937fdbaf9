#pragma once

#include <QString>
#include <QStringList>

class QGuiApplication;
class QQmlApplicationEngine;
class QQmlEngine;
class QQuickWindow;

// Start-up of the client: the toolkit's presentation settings, the engine, the root component.
namespace sanviraapp {

// The default window size, and the smallest the layouts are drawn for.
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 800;

// Whether Qt Quick should draw with its software renderer: headless, or on a Linux machine
// without a GPU; never when the user chose a backend (QT_QUICK_BACKEND, QSG_RHI_BACKEND).
bool useSoftwareRenderer();

// Once the application object exists: organisation and application names, the Basic style, the
// font ("Segoe UI", or a close sans where it is missing), the Spanish (Peru) locale and the
// toolkit's own texts in Spanish.
void setUpToolkit(QGuiApplication& app);

// The import path of the Sanvira module and the image providers, on any engine (app, gallery, tests).
void configureEngine(QQmlEngine& engine);

// The command line: options and the optional start location (a location or a full URL).
struct Options {
    bool selfTest = false;
    bool exitAfterFirstFrame = false;
    QString startLocation; // "/" unless given; see Router
    QString error;         // a bad command line
};
Options parseArguments(const QStringList& arguments);
// Where the router starts when no location is given: the start address of the process (its
// working folder as a file address on the desktop) read for a booking path.
QString defaultStartLocation();

} // namespace sanviraapp

// The root of the running application: AppProviders (the services, created as they are first
// looked up) with the root component SanviraApp (title, theme, locale, router) loaded in the
// engine. Answers the window; nullptr when it could not be loaded.
QQuickWindow* buildSanviraApp(QQmlApplicationEngine& engine, bool rememberGeometry = true);
