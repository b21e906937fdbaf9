/*
 * Turns the QML files found in the module's resource tree into test rows and runs each one through
 * its whole life: compile, create, open, show, delete. The rows come from the resources, so a new
 * QML file is covered without editing the test. Warnings are gathered from before the window
 * exists until after it is gone, and one final check fails with their full text.
 */
#include "AppHarness.h"

#include "features/dashboard/DashboardShellState.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(SanviraPlugin)

// Every QML file of the module, created offscreen in a window (popups opened too), must load and
// run without a single warning.
class TestQmlWarnings : public QObject {
    Q_OBJECT

    static QStringList qmlFiles() {
        QStringList files;
        QDirIterator it(QStringLiteral(":/qt/qml/Sanvira"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }

private Q_SLOTS:
    void everyFile_data() {
        QTest::addColumn<QString>("file");
        const QStringList files = qmlFiles();
        // A resource tree that was not linked in gives an empty list, which fails here instead of
        // passing with nothing tested.
        QVERIFY(files.size() > 30);
        for (const QString& file : files)
            QTest::newRow(qPrintable(file.mid(QStringLiteral(":/qt/qml/Sanvira/").size()))) << file;
    }
    void everyFile() {
        QFETCH(QString, file);
        if (file.endsWith(QLatin1String("/Theme.qml")))
            QSKIP("a singleton: every other file uses it");

        apptest::Providers providers;
        apptest::WarningCollector warnings;
        {
            // The window every component lives in, with the Ui's host so dialogs can open.
            apptest::AppWindow app;
            QVERIFY(app.window);
            app.settle(50);
            QQmlEngine& engine = app.engine;
            QQuickItem* host = app.window->contentItem();

            DashboardShellState shell;
            QQmlComponent component(&engine, QUrl(QStringLiteral("qrc") + file));
            QVERIFY2(component.isReady(), qPrintable(component.errorString()));
            // Creation is split in two so that shell and parent are set before bindings are first
            // evaluated. Each is passed just where the type declares it, since setting an unknown
            // property would itself raise a warning.
            QObject* object = component.beginCreate(engine.rootContext());
            QVERIFY2(object, qPrintable(component.errorString()));
            QVariantMap properties;
            if (object->metaObject()->indexOfProperty("shell") >= 0)
                properties.insert(QStringLiteral("shell"), QVariant::fromValue(&shell));
            if (object->metaObject()->indexOfProperty("parent") >= 0)
                properties.insert(QStringLiteral("parent"), QVariant::fromValue(host));
            component.setInitialProperties(object, properties);
            component.completeCreate();
            if (auto* item = qobject_cast<QQuickItem*>(object)) {
                item->setParentItem(host);
                item->setSize(QSizeF(1000, 700));
            }
            if (object->metaObject()->indexOfMethod("open()") >= 0)
                QMetaObject::invokeMethod(object, "open");
            app.settle(300);
            if (auto* window = qobject_cast<QQuickWindow*>(object)) {
                window->show();
                app.settle(200);
            }
            // Deleted while the shell and the engine still exist, because its bindings may refer
            // to both.
            delete object;
            app.settle(50);
        }
        // Taken after the block closes, so warnings raised while the window is torn down count
        // too.
        const QStringList problems = warnings.take();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestQmlWarnings)
#include "tst_qml_warnings.moc"
