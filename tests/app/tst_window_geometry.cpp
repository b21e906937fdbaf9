/*
 * Checks how a saved window frame becomes a usable one again, first as plain arithmetic over a
 * saved rectangle and a list of screen areas, then through the settings store with real windows.
 * The table rows don't depend on the machine's own screens, since the areas are passed in; the
 * round trip saves from one window and restores into another.
 */
#include "AppHarness.h"

#include "platform/WindowGeometry.h"

#include <QSettings>
#include <QWindow>

// The window's frame between runs.
class TestWindowGeometry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void placement_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");

        const QList<QRect> one{QRect(0, 0, 1920, 1040)};
        const QList<QRect> two{QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 984)};
        // An empty rectangle falls back to the 1280x800 default, centred: (1920-1280)/2 = 320 and
        // (1040-800)/2 = 120.
        QTest::newRow("nothing saved: default centred") << QRect() << one << QRect(320, 120, 1280, 800);
        QTest::newRow("kept as saved") << QRect(100, 80, 1000, 700) << one << QRect(100, 80, 1000, 700);
        QTest::newRow("on the second screen")
            << QRect(2000, 50, 1000, 700) << two << QRect(2000, 50, 1000, 700);
        QTest::newRow("second screen gone: centred on the first")
            << QRect(2000, 50, 1000, 700) << one << QRect(460, 170, 1000, 700);
        QTest::newRow("larger than the screen: shrunk and moved in")
            << QRect(-40, 0, 2400, 1300) << one << QRect(0, 0, 1920, 1040);
        // The size is kept and only x moves, to 1920-1000 = 920.
        QTest::newRow("hanging off the right edge")
            << QRect(1500, 100, 1000, 700) << one << QRect(920, 100, 1000, 700);
        QTest::newRow("too small to be real") << QRect(10, 10, 50, 50) << one << QRect(320, 120, 1280, 800);
    }
    void placement() {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, placed);
        QCOMPARE(windowgeometry::placement(saved, screens, QSize(1280, 800)), placed);
    }

    // Saved when the window closes, restored on the next run.
    void roundTrip() {
        // Settings outlive the process, so the group is removed before and after; a frame left by
        // an earlier run could pass for this one's.
        QSettings(QStringLiteral("Sanvira"), QStringLiteral("Sanvira")).remove(QStringLiteral("window"));
        QWindow first;
        first.setGeometry(QRect(60, 50, 500, 400));
        windowgeometry::save(&first);

        QWindow second;
        windowgeometry::restore(&second, QSize(1280, 800));
        QCOMPARE(second.geometry().size(), QSize(500, 400));
        QCOMPARE(second.geometry().topLeft(), QPoint(60, 50));
        QSettings(QStringLiteral("Sanvira"), QStringLiteral("Sanvira")).remove(QStringLiteral("window"));
    }
};

QTEST_MAIN(TestWindowGeometry)
#include "tst_window_geometry.moc"
