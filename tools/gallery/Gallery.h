#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>

class InProcessServer;
class QQuickWindow;
class Router;
namespace apptest {
struct AppWindow;
}

// Walks the application in one offscreen window, signed in to the demo clinic of an in-process
// local backend, and writes a picture of each screen, dialog and sheet, wide (1280×800) and
// narrow (420×860), named <shot>-<wide|narrow>.png. Shots can be chosen by name.
class Gallery {
public:
    explicit Gallery(QDir output, QStringList only = {});
    // Answers the process exit code; lists the files written on stdout.
    int run();

private:
    bool wanted(const QString& shot) const { return m_only.isEmpty() || m_only.contains(shot); }
    void shoot(const QString& name);
    // The first page of a PDF as <name>.png (documents have no width: drawn on the wide pass only).
    void shootPdfPage(const QString& name, const QByteArray& pdf);
    void settle(int ms = 80);
    // Lets the window run until `done` or the time is up.
    void waitFor(const std::function<bool()>& done, int timeoutMs = 10000);
    void show(const QString& location);
    bool signIn(const QString& email);
    void signOut();
    void closeAll();
    void signedOutShots();
    void workspaceShots(const QString& suffix);
    void sharedShots();
    void schedulingShots();
    void sheetShots(); // SheetShots.cpp
    // Clinic administration, billing and profile (AdminShots.cpp); starts and ends signed out.
    void adminShots();
    void cashShots(); // CashShots.cpp
    void clinicalShots(); // ClinicalShots.cpp
    void portalShots();
    template <typename T> T* find() const;

    InProcessServer* m_server = nullptr;
    apptest::AppWindow* m_app = nullptr;
    QDir m_output;
    QStringList m_only;
    QQuickWindow* m_window = nullptr;
    Router* m_router = nullptr;
    bool m_wide = true;
    QStringList m_written;
    QStringList m_failures;
};
