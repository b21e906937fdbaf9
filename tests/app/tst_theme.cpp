/*
 * Scans the source tree for literal colours, font sizes and corner radii, and checks the theme's
 * colours for the status codes. The scans share offendingLines, which walks the folders below
 * SANVIRA_SOURCE_DIR and hands each line to a predicate; the offending lines come back as text for
 * the failure message. The size predicates are static functions, so sizeRules can try them on
 * single lines before noSizeOutsideTheTheme turns them on the tree. The status test needs no
 * source tree: it builds a small QML object that asks the Theme singleton and compares the answers
 * as hex text.
 */
#include "AppHarness.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>

// Refers to the module's plugin so that a static build links it in; without it "import Sanvira" in
// the probe document could not be resolved.
Q_IMPORT_QML_PLUGIN(SanviraPlugin)

// Colours, type sizes and corner radii live in the theme: no screen, control or core rule spells a
// colour, no QML file outside the theme a font size or a radius, and the theme maps the
// appointment status codes (core's answer) to their colours.
class TestTheme : public QObject {
    Q_OBJECT

    // The theme itself.
    static bool exempt(const QString& relative) {
        // Paths are compared whole, with forward slashes and relative to the source root, which is
        // the form QDir::relativeFilePath gives. A theme file that is moved or renamed must be
        // changed here too.
        static const QStringList files{
            QStringLiteral("src/app/theme/Theme.qml"),
        };
        // An exempt file is skipped before it is opened, so it adds nothing to the count of files
        // either.
        return files.contains(relative);
    }

    // The colour names QML and QColor accept, but "transparent", which is no colour.
    static QStringList colourNames() {
        // The pieces join into one string that is split at single spaces, so each piece but the
        // last must end in one space. Without it two names would merge into one that matches
        // neither; with two spaces an empty name would enter the list, and the pattern built from
        // it would match a bare pair of quotes.
        return QStringLiteral(
                   "aliceblue antiquewhite aqua aquamarine azure beige bisque black blanchedalmond blue "
                   "blueviolet "
                   "brown burlywood cadetblue chartreuse chocolate coral cornflowerblue cornsilk crimson "
                   "cyan "
                   "darkblue darkcyan darkgoldenrod darkgray darkgreen darkgrey darkkhaki darkmagenta "
                   "darkolivegreen darkorange darkorchid darkred darksalmon darkseagreen darkslateblue "
                   "darkslategray darkslategrey darkturquoise darkviolet deeppink deepskyblue dimgray "
                   "dimgrey "
                   "dodgerblue firebrick floralwhite forestgreen fuchsia gainsboro ghostwhite gold goldenrod "
                   "gray "
                   "grey green greenyellow honeydew hotpink indianred indigo ivory khaki lavender "
                   "lavenderblush "
                   "lawngreen lemonchiffon lightblue lightcoral lightcyan lightgoldenrodyellow lightgray "
                   "lightgreen lightgrey lightpink lightsalmon lightseagreen lightskyblue lightslategray "
                   "lightslategrey lightsteelblue lightyellow lime limegreen linen magenta maroon "
                   "mediumaquamarine mediumblue mediumorchid mediumpurple mediumseagreen mediumslateblue "
                   "mediumspringgreen mediumturquoise mediumvioletred midnightblue mintcream mistyrose "
                   "moccasin "
                   "navajowhite navy oldlace olive olivedrab orange orangered orchid palegoldenrod palegreen "
                   "paleturquoise palevioletred papayawhip peachpuff peru pink plum powderblue purple red "
                   "rosybrown royalblue saddlebrown salmon sandybrown seagreen seashell sienna silver "
                   "skyblue "
                   "slateblue slategray slategrey snow springgreen steelblue tan teal thistle tomato "
                   "turquoise "
                   "violet wheat white whitesmoke yellow yellowgreen")
            .split(QLatin1Char(' '));
    }

    // A font size given with a number ("font.pixelSize: 14", "pointSize: 10.5", a number in a
    // condition) rather than a theme size; a comment is not code.
    static bool rawFontSize(const QString& line) {
        // The search runs from the property to the next semicolon, so in "pixelSize: Theme.a;
        // weight: 500" the 500 is not taken for a size. The look-behind demands that a number
        // start there: the 2 in "Theme.size2" follows a letter and passes, while the 12 in
        // "floating ? 12 : 15" follows a space and is caught.
        static const QRegularExpression size(
            QStringLiteral("\\b(?:pixelSize|pointSize)\\s*:[^;]*(?<![\\w.])\\.?[0-9]"));
        return size.match(codeOf(line)).hasMatch();
    }
    // A corner radius given as a number, but 0 (square corners); a circle's "height / 2" is fine.
    static bool rawRadius(const QString& line) {
        // The look-ahead lets a 0 through where a semicolon or the end of the line follows. In
        // "radius: 0.5" a point follows the 0, so the line is caught. The value must begin with a
        // digit or a point, which is why "height / 2" passes although it holds a number.
        static const QRegularExpression radius(QStringLiteral("\\bradius\\s*:\\s*(?!0\\s*(?:;|$))[0-9.]"));
        return radius.match(codeOf(line)).hasMatch();
    }
    // Gives the line up to its first "//", trimmed. The trimming matters to rawRadius: in "radius:
    // 0 // square" the 0 has to be the last character left for the end-of-line case to apply.
    static QString codeOf(const QString& line) {
        const qsizetype comment = line.indexOf(QStringLiteral("//"));
        return (comment < 0 ? line : line.left(comment)).trimmed();
    }

    // Every line of the sources under `folders` matching `patterns` (the theme and exempt files
    // left out) for which `offends` holds, as "file:line: text"; `files` counts the files read.
    template <typename Offends>
    static QStringList offendingLines(const QStringList& folders, const QStringList& patterns, Offends offends,
                                      int* files) {
        // Callers first check that the theme file exists below this directory, because an unset
        // variable would give an empty path, which QDir takes as the current directory.
        const QDir root(qEnvironmentVariable("SANVIRA_SOURCE_DIR"));
        QStringList found;
        for (const QString& folder : folders) {
            QDirIterator it(root.filePath(folder), patterns, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // The relative path serves both the exemption and the report, so messages do not
                // depend on where the tree lies.
                const QString relative = root.relativeFilePath(path);
                if (exempt(relative))
                    continue;
                QFile file(path);
                // A file that cannot be opened is listed among the offenders, so it fails the test
                // instead of passing unnoticed.
                if (!file.open(QIODevice::ReadOnly))
                    found << relative + QStringLiteral(": cannot be read");
                // The callers compare this count with a lower bound, since a scan that met no
                // files would also find no offenders.
                ++*files;
                // A carriage return left by Windows line ends stays on the line here; codeOf trims
                // it for the size rules, and the report trims it as well.
                const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
                for (int n = 0; n < lines.size(); ++n) {
                    // The predicate gets the raw line, so each rule decides for itself whether
                    // comments count. In the report the number is n + 1, as editors count from 1,
                    // and the line's text is filled in last so that a "%1" inside it is not taken
                    // for a placeholder.
                    if (offends(lines[n]))
                        found << QStringLiteral("%1:%2: %3").arg(relative).arg(n + 1).arg(lines[n].trimmed());
                }
            }
        }
        return found;
    }

private Q_SLOTS:
    // What the size rules catch and what they let through.
    void sizeRules_data() {
        // Each row gives one line of QML and the answer expected from each of the two rules. Both
        // rules run on every row, so a row also shows that the other rule keeps quiet.
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("fontSize");
        QTest::addColumn<bool>("radius");
        QTest::newRow("pixel size") << "font.pixelSize: 14" << true << false;
        QTest::newRow("point size") << "    font.pointSize: 10.5" << true << false;
        QTest::newRow("grouped font") << "font { pixelSize: 12; bold: true }" << true << false;
        // A number anywhere in the expression counts, even as a factor of something that scales.
        QTest::newRow("computed from a number") << "font.pixelSize: 2 * scale" << true << false;
        QTest::newRow("numbers by state") << "font.pixelSize: field.floating ? 12 : 15" << true << false;
        QTest::newRow("theme sizes by state")
            << "font.pixelSize: field.floating ? Theme.fontSizeSmall : Theme.fontSizeBodyLarge" << false
            << false;
        QTest::newRow("theme size") << "font.pixelSize: Theme.fontSizeBody" << false << false;
        QTest::newRow("theme font") << "font: Theme.bodyMedium" << false << false;
        // The digits stand behind "//", so this row fails if rawFontSize stops going through
        // codeOf.
        QTest::newRow("size in a comment")
            << "font: Theme.bodySmall // was font.pixelSize: 12" << false << false;
        QTest::newRow("line height") << "lineHeight: 1.35" << false << false;
        QTest::newRow("radius") << "radius: 12" << false << true;
        QTest::newRow("half radius") << "radius: 1.5" << false << true;
        // A declaration is caught like an assignment, because the pattern asks just for a word
        // boundary before "radius".
        QTest::newRow("declared radius") << "property int radius: 14" << false << true;
        QTest::newRow("square corners") << "radius: 0" << false << false;
        QTest::newRow("circle") << "radius: height / 2" << false << false;
        QTest::newRow("theme radius") << "radius: Theme.radiusM" << false << false;
        QTest::newRow("other number") << "implicitHeight: 48" << false << false;
    }
    void sizeRules() {
        QFETCH(QString, line);
        QFETCH(bool, fontSize);
        QFETCH(bool, radius);
        QCOMPARE(rawFontSize(line), fontSize);
        QCOMPARE(rawRadius(line), radius);
    }

    // Every QML file but the theme takes its type sizes and radii from the theme.
    void noSizeOutsideTheTheme() {
        const QDir root(qEnvironmentVariable("SANVIRA_SOURCE_DIR"));
        // Tells a wrong or unset source directory apart from a real offence, before the scan runs
        // over the wrong place.
        QVERIFY2(root.exists(QStringLiteral("src/app/theme/Theme.qml")),
                 "SANVIRA_SOURCE_DIR names no source tree");
        int files = 0;
        const QStringList found = offendingLines({QStringLiteral("src/app")}, {QStringLiteral("*.qml")},
                                                 [](const QString& line) { return rawFontSize(line) || rawRadius(line); },
                                                 &files);
        // Guards against a scan that passes because it looked at too little, for example after a
        // folder has moved. The bound is a floor, so new files do not touch it.
        QVERIFY(files > 80);
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("sizes outside the theme:\n") + found.join(QLatin1Char('\n'))));
    }

    void noColourOutsideTheTheme() {
        const QDir root(qEnvironmentVariable("SANVIRA_SOURCE_DIR"));
        QVERIFY2(root.exists(QStringLiteral("src/app/theme/Theme.qml")),
                 "SANVIRA_SOURCE_DIR names no source tree");
        // Takes 3, 4, 6 or 8 hex digits and no more word characters after them: "#define" begins
        // with the hex digits "def", but the "i" that follows rules it out. The look-behind skips
        // character references such as "&#123;".
        const QRegularExpression hex(
            QStringLiteral("(?<![\\w&])#(?:[0-9A-Fa-f]{8}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{3,4})(?![\\w])"));
        // The QML functions that build a colour from numbers or text are caught by their call,
        // with spaces allowed around the point and before the bracket.
        const QRegularExpression function(QStringLiteral("\\bQt\\s*\\.\\s*(?:rgba|hsla|hsva|color)\\s*\\("));
        // A name counts when it fills the whole quoted string, in any case: "Red" is caught,
        // "redo" is not. An unquoted word, such as an identifier called tan, passes.
        const QRegularExpression named(
            QStringLiteral("[\"'](%1)[\"']").arg(colourNames().join(QLatin1Char('|'))),
            QRegularExpression::CaseInsensitiveOption);
        int files = 0;
        // Core is searched along with the app, and C++ along with QML, as a colour could be
        // spelled in any of them.
        const QStringList found = offendingLines(
            {QStringLiteral("src/app"), QStringLiteral("src/core")},
            {QStringLiteral("*.qml"), QStringLiteral("*.cpp"), QStringLiteral("*.h")},
            [&](const QString& line) {
                // Unlike the size rules this one does not go through codeOf, so a colour written
                // in a comment is reported too.
                return hex.match(line).hasMatch() || function.match(line).hasMatch() || named.match(line).hasMatch();
            },
            &files);
        QVERIFY(files > 100);
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("colours outside the theme:\n") + found.join(QLatin1Char('\n'))));
    }

    // Core answers a status code; the chip's colours are the theme's token for it: the colour,
    // and the colour at 12 % (fill) and 35 % (outline).
    void statusColours_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("token");
        // The second column is the name of a Theme property, which the probe looks up by that
        // name. Two codes may share a token, as en_sala and en_consulta do.
        QTest::newRow("pendiente") << "pendiente" << "statusPending";
        QTest::newRow("confirmada") << "confirmada" << "statusConfirmed";
        QTest::newRow("en_sala") << "en_sala" << "statusWithDoctor";
        QTest::newRow("en_consulta") << "en_consulta" << "statusWithDoctor";
        QTest::newRow("completada") << "completada" << "statusDone";
        QTest::newRow("cancelada") << "cancelada" << "statusMissed";
        QTest::newRow("no_asistio") << "no_asistio" << "statusMissed";
        // A text that is no known code must get the pending colour rather than an undefined one.
        QTest::newRow("not a code") << "reprogramada" << "statusPending";
    }
    void statusColours() {
        QFETCH(QString, code);
        QFETCH(QString, token);
        // Engine, component and probe are declared in this order so that they are destroyed in
        // reverse, the probe first and the engine last.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // The probe reads the expected token and the three answers in one object. The properties
        // are typed as color, so QML converts whatever Theme returns and the test can read each as
        // a QColor.
        component.setData("import QtQuick\nimport Sanvira\nQtObject {\n"
                          "    property string code\n"
                          "    property string token\n"
                          "    readonly property color expected: Theme[token]\n"
                          "    readonly property color color: Theme.statusColor(code)\n"
                          "    readonly property color fill: Theme.statusFill(code)\n"
                          "    readonly property color border: Theme.statusBorder(code)\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/qt/qml/Sanvira/StatusProbe.qml")));
        // Import and syntax errors show up here with their text, before an attempt to create the
        // object.
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
        // Code and token go in as initial properties, so the bindings that use them have their
        // values when the object is completed.
        std::unique_ptr<QObject> probe(component.createWithInitialProperties(
            {{QStringLiteral("code"), code}, {QStringLiteral("token"), token}}));
        QVERIFY2(probe, qPrintable(component.errorString()));
        // HexArgb gives "#AARRGGBB": characters 1 and 2 are the alpha and the colour starts at 3,
        // which the mid(3) and left(3) below rely on. Upper case makes the text comparable with
        // the literals.
        const auto hexOf = [&](const char* property) {
            return probe->property(property).value<QColor>().name(QColor::HexArgb).toUpper();
        };
        const QString rgb = hexOf("expected").mid(3); // the token's colour without its alpha
        // The token must be opaque, otherwise the alphas compared below would not be plain shares
        // of the full colour.
        QCOMPARE(hexOf("expected").left(3), QStringLiteral("#FF"));
        QCOMPARE(hexOf("color"), "#FF" + rgb);
        // Alpha is stored in 8 bits: 0.12 × 255 = 30.6, rounded to 31, which is 1F in hex. For the
        // outline, 0.35 × 255 = 89.25 gives 89, which is 59.
        QCOMPARE(hexOf("fill"), "#1F" + rgb);
        QCOMPARE(hexOf("border"), "#59" + rgb);
    }
};

// The class is declared in a source file, so the moc output included below must come after it for
// its slots to be found and linked.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
