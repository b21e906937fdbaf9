#include "AppHarness.h"

#include "features/dashboard/DashboardShellState.h"
#include "features/dashboard/SectionScreens.h"
#include "services/AppSection.h"
#include "ui/Components.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(SanviraPlugin)

// The names the Ui opens components by and the sections' screens are types of the module.
class TestComponents : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QStandardPaths::setTestModeEnabled(true); }

    // Each opener's component is a file of the module that the Ui's two-line document resolves.
    void everyListedComponentExists_data() {
        QTest::addColumn<QString>("name");
        for (const QLatin1String& name : component::available)
            QTest::newRow(name.data()) << QString(name);
    }
    void everyListedComponentExists() {
        QFETCH(QString, name);
        QVERIFY2(!component::fileOf(name).isEmpty(),
                 qPrintable(name + QStringLiteral(".qml is not in the module")));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent document(&engine);
        document.setData("import Sanvira\n" + name.toUtf8() + " {}\n",
                         QUrl(QStringLiteral("qrc:/qt/qml/Sanvira/Open.qml")));
        QVERIFY2(document.isReady(), qPrintable(document.errorString()));
    }

    // Every section has its screen in the module: a missing file would fall back to the
    // placeholder and show an empty page.
    void everySectionHasItsScreen_data() {
        QTest::addColumn<QString>("screen");
        for (const AppSectionInfo& info : appSections())
            QTest::newRow(qPrintable(info.key)) << sectionScreen(info.section);
    }
    void everySectionHasItsScreen() {
        QFETCH(QString, screen);
        QVERIFY2(!component::fileOf(screen).isEmpty(), qPrintable(screen + QStringLiteral(".qml is not in the module")));
    }

    // The shell loads a section's screen by the name in the section table.
    void sectionsLoadTheirScreen() {
        apptest::Providers providers;
        DashboardShellState shell;
        QVERIFY(!component::fileOf(u"SectionPlaceholder").isEmpty());
        for (const AppSectionInfo& info : appSections()) {
            shell.selectSection(int(info.section));
            QCOMPARE(shell.sectionSource(), component::fileOf(sectionScreen(info.section)));
        }
    }
};

QTEST_MAIN(TestComponents)
#include "tst_components.moc"
