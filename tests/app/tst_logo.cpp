/*
 * Tests the logo at two levels. The first calls LogoSource::choose() with plain strings and checks
 * the kind and source it returns, with no QML engine involved. The second creates the AppLogo
 * component in a configured engine, waits until its RoundedImage has finished loading and checks
 * that the placeholder icon is visible exactly when the image failed. A fallback made in the
 * choice thus shows the product logo, while a failure after it shows the icon.
 */
#include "AppHarness.h"

#include "theme/LogoSource.h"
#include "theme/RoundedImage.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTcpServer>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the statically linked QML module so that the linker keeps its plugin; without it
// "import Sanvira" in the test below could not be resolved.
Q_IMPORT_QML_PLUGIN(SanviraPlugin)

// Which picture a logo shows, and the placeholder when it cannot be shown.
namespace {

// A real, decodable picture as a data URI, for the rows of both tables that must succeed.
QString pngDataUri() {
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(apptest::pngBytes(4, Qt::red).toBase64());
}

} // namespace

class TestLogo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows follow the order of precedence: usable data first, then a usable address, then the
    // product logo. Input that cannot be used falls through to the next step instead of ending the
    // choice.
    void choose_data() {
        QTest::addColumn<QString>("logoUrl");
        QTest::addColumn<QString>("logoData");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source"); // for "url" and "asset"

        const QString png = pngDataUri();
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "asset"
                                 << "qrc:/assets/images/logo.png";
        // The source column stays empty for "data" rows, because choose() checks only the scheme
        // of the result there.
        QTest::newRow("data wins over an address") << "https://x.pe/logo.png" << png << "data"
                                                   << "";
        QTest::newRow("data URI in the address is decoded, not fetched") << png << ""
                                                                         << "data"
                                                                         << "";
        QTest::newRow("data without comma falls back to the address") << "https://x.pe/logo.png"
                                                                      << "data:image/png;base64"
                                                                      << "url"
                                                                      << "https://x.pe/logo.png";
        // "@@@" lies outside the base64 alphabet, so decoding has to be strict: a lenient decoder
        // would skip the characters and yield empty data instead of a failure.
        QTest::newRow("broken base64 falls back to the address") << "https://x.pe/logo.png"
                                                                 << "data:image/png;base64,@@@"
                                                                 << "url"
                                                                 << "https://x.pe/logo.png";
        QTest::newRow("broken base64 and no address: product logo") << ""
                                                                    << "data:image/png;base64,@@@"
                                                                    << "asset"
                                                                    << "qrc:/assets/images/logo.png";
        // A broken data URI must not be passed on as an ordinary address to fetch, so the kind is
        // "asset" and not "url".
        QTest::newRow("broken data URI in the address: product logo") << "data:image/png;base64,@@@"
                                                                      << ""
                                                                      << "asset"
                                                                      << "qrc:/assets/images/logo.png";
        // Trimming comes before the test for emptiness, so three spaces count as no address.
        QTest::newRow("blank address") << "   "
                                       << ""
                                       << "asset"
                                       << "qrc:/assets/images/logo.png";
        QTest::newRow("address trimmed") << "  https://x.pe/l.png "
                                         << ""
                                         << "url"
                                         << "https://x.pe/l.png";
        QTest::newRow("data that is no data URI") << ""
                                                  << "iVBORw0KGgo="
                                                  << "asset"
                                                  << "qrc:/assets/images/logo.png";
        // The one case with kind "none": an address is given but its scheme is not accepted, and
        // the source stays empty rather than becoming the product logo.
        QTest::newRow("a local file is not fetched") << "file:///etc/passwd"
                                                     << ""
                                                     << "none"
                                                     << "";
    }
    void choose() {
        QFETCH(QString, logoUrl);
        QFETCH(QString, logoData);
        QFETCH(QString, kind);
        QFETCH(QString, source);
        const LogoSource::Choice choice = LogoSource::choose(logoUrl, logoData);
        QCOMPARE(choice.kind, kind);
        if (kind == QLatin1String("data"))
            QCOMPARE(choice.source.scheme(), QStringLiteral("image"));
        else
            QCOMPARE(choice.source.toString(), source);
    }

    // The drawn logo: the decoded picture, the product logo, or the placeholder when the picture
    // is no image or its address cannot be reached.
    void appLogo_data() {
        QTest::addColumn<QString>("logoUrl");
        QTest::addColumn<QString>("logoData");
        QTest::addColumn<bool>("placeholder");

        QTest::newRow("decoded data") << "" << pngDataUri() << false;
        QTest::newRow("product logo") << ""
                                      << "" << false;
        // This passes the choice as data and fails only when read as a picture. Had the choice
        // rejected it, the product logo would load and no placeholder would appear.
        QTest::newRow("data that is no image") << ""
                                               << "data:image/png;base64,aGVsbG8=" << true;
        // A loopback address, so the failure needs no outside network.
        QTest::newRow("unreachable address") << "http://127.0.0.1:9/logo.png"
                                             << "" << true;
    }
    void appLogo() {
        QFETCH(QString, logoUrl);
        QFETCH(QString, logoData);
        QFETCH(bool, placeholder);
        // Declaration order matters: locals are destroyed in reverse, so the logo goes before its
        // engine, and the engine before the providers.
        apptest::Providers providers;
        QQmlEngine engine;
        sanviraapp::configureEngine(engine);
        QQmlComponent component(&engine);
        component.setData("import Sanvira\nAppLogo { size: 48; radius: 12 }", QUrl());
        // Both values are set before the component completes, so the logo does not first start
        // loading the picture for empty properties.
        std::unique_ptr<QObject> logo(component.createWithInitialProperties(
            {{QStringLiteral("logoUrl"), logoUrl}, {QStringLiteral("logoData"), logoData}}));
        QVERIFY2(logo, qPrintable(component.errorString()));
        auto* image = logo->findChild<RoundedImage*>();
        QVERIFY(image);
        // Loading may be asynchronous, above all for the address, so wait for any final status;
        // the next check tells an error from success.
        QVERIFY(QTest::qWaitFor([&] { return image->status() != RoundedImage::Loading; }, 10000));
        QCOMPARE(image->status() == RoundedImage::Error, placeholder);
        QQuickItem* icon = nullptr;
        // The icon is recognised by its "name" property, the glyph it draws. Renaming the glyph in
        // AppLogo makes the check below fail even if the placeholder still works.
        for (auto* item : logo->findChildren<QQuickItem*>()) {
            if (item->property("name").toString() == QLatin1String("medical_services"))
                icon = item;
        }
        QVERIFY(icon);
        // isVisible() also takes the parents into account, so an icon inside a hidden container
        // counts as hidden. No window is needed for this.
        QCOMPARE(icon->isVisible(), placeholder);
    }
};

QTEST_MAIN(TestLogo)
#include "tst_logo.moc"
