#include "ScreenHarness.h"

#include "features/agenda/AgendaScreenState.h"
#include "features/clinicalrecords/ClinicalRecordsScreenState.h"
#include "features/patients/PatientsScreenState.h"
#include "features/patients/PatientDetailScreenState.h"
#include "features/portal/PatientPortalScreenState.h"
#include "net/PublicApi.h"
#include "services/ClinicService.h"
#include "ui/QmlUi.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>

using namespace screentest;

namespace {

// ---- The source check: every text the QML of src/app draws is plain text.

// Files that may draw a fixed text of ours as StyledText or RichText (never one holding data),
// each with the reason. None today.
const QStringList kRichTextAllowed = {};

// Qt Quick Controls types whose style draws a property with a rich-text-capable label unless the
// declaration brings its own item: {type, drawn property, the property that replaces the drawing}.
struct StyleDrawn {
    QString type;
    QString drawn;
    QString replacement;
};
const QList<StyleDrawn> kStyleDrawn = {
    {"Button", "text", "contentItem"},
    {"RoundButton", "text", "contentItem"},
    {"ToolButton", "text", "contentItem"},
    {"DelayButton", "text", "contentItem"},
    {"CheckBox", "text", "contentItem"},
    {"RadioButton", "text", "contentItem"},
    {"Switch", "text", "contentItem"},
    {"TabButton", "text", "contentItem"},
    {"ItemDelegate", "text", "contentItem"},
    {"CheckDelegate", "text", "contentItem"},
    {"RadioDelegate", "text", "contentItem"},
    {"SwitchDelegate", "text", "contentItem"},
    {"SwipeDelegate", "text", "contentItem"},
    {"MenuItem", "text", "contentItem"},
    {"MenuBarItem", "text", "contentItem"},
    {"ToolTip", "text", "contentItem"},
    {"ComboBox", "model", "delegate"},
    {"Dialog", "title", "header"},
    {"Page", "title", "header"},
    {"GroupBox", "title", "label"},
};

// The source with comments and the insides of string literals blanked (line breaks kept).
QString blanked(const QString& source) {
    QString out = source;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            for (; i < out.size() && out[i] != '\n'; ++i)
                out[i] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            for (; i < out.size() && !(out[i] == '*' && i + 1 < out.size() && out[i + 1] == '/'); ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
            if (i + 1 < out.size())
                out[i] = out[i + 1] = ' ';
            ++i;
        } else if (c == '"' || c == '\'' || c == '`') {
            for (++i; i < out.size() && out[i] != c; ++i) {
                if (out[i] == '\\' && i + 1 < out.size())
                    out[i++] = ' ';
                if (out[i] != '\n')
                    out[i] = ' ';
            }
        }
    }
    return out;
}

// One object declaration: its type, its qualifier ("T" in "T.Dialog"), where it starts and the
// part of its body at its own level (nested objects left out).
struct Declaration {
    QString type;
    QString qualifier;
    int line = 0;
    QString ownLevel;
};

QList<Declaration> declarations(const QString& code) {
    static const QRegularExpression opening(QStringLiteral(R"((?<![\w.])(?:(\w+)\.)?([A-Z]\w*)\s*\{)"));
    QList<Declaration> out;
    for (auto it = opening.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        Declaration d{m.captured(2), m.captured(1), int(code.left(m.capturedStart()).count('\n')) + 1, {}};
        int depth = 0;
        for (qsizetype i = m.capturedEnd(); i < code.size(); ++i) {
            if (code[i] == '{')
                ++depth;
            else if (code[i] == '}' && depth-- == 0)
                break;
            else if (depth == 0)
                d.ownLevel += code[i];
        }
        out << d;
    }
    return out;
}

bool sets(const Declaration& d, const QString& property) {
    return QRegularExpression(QStringLiteral(R"((?:^|[\s;{])%1\s*:)").arg(property))
        .match(d.ownLevel)
        .hasMatch();
}

// The places where the given QML files (name → text) may draw a text as rich text, as
// "file:line: what".
QStringList richTextRisks(const QMap<QString, QString>& files) {
    QMap<QString, QList<Declaration>> parsed;
    for (auto it = files.begin(); it != files.end(); ++it)
        parsed.insert(it.key(), declarations(blanked(it.value())));

    // The rule of a type: Qt's own, or that of a file's root (a ListRow is an ItemDelegate) while
    // the root does not bring the replacing item itself.
    QMap<QString, StyleDrawn> rules;
    for (const StyleDrawn& r : kStyleDrawn)
        rules.insert(r.type, r);
    for (bool grown = true; grown;) {
        grown = false;
        for (auto it = parsed.begin(); it != parsed.end(); ++it) {
            const QString name = QFileInfo(it.key()).completeBaseName();
            if (it->isEmpty() || rules.contains(name) || it->first().qualifier == QLatin1String("T"))
                continue;
            const auto base = rules.constFind(it->first().type);
            if (base != rules.cend() && !sets(it->first(), base->replacement)) {
                rules.insert(name, StyleDrawn{name, base->drawn, base->replacement});
                grown = true;
            }
        }
    }

    static const QStringList drawsText = {"Text", "Label", "TextEdit", "TextArea", "PlaceholderText"};
    static const QRegularExpression plain(
        QStringLiteral(R"((?:^|[\s;{])textFormat\s*:\s*(?:Text|TextEdit|Label)\.PlainText\b)"));
    static const QRegularExpression anyFormat(QStringLiteral(R"((?<![\w.])textFormat\s*:\s*([\w.]+))"));
    static const QRegularExpression styleToolTip(
        QStringLiteral(R"((?<![\w.])ToolTip\.(?:text\s*:|show\s*\())"));
    QStringList risks;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        const QString& file = it.key();
        const QString code = blanked(files.value(file));
        const auto at = [&](int line, const QString& what) {
            risks << QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what);
        };
        for (const Declaration& d : *it) {
            if (drawsText.contains(d.type) && !plain.match(d.ownLevel).hasMatch())
                at(d.line, d.type + QStringLiteral(" without textFormat: Text.PlainText (use AppText)"));
            if (d.type == QLatin1String("TextField") || d.type == QLatin1String("TextArea")) {
                if (sets(d, QStringLiteral("placeholderText")))
                    at(d.line, d.type + QStringLiteral(": the style's placeholder is not plain text"));
            }
            const auto rule = rules.constFind(d.type);
            if (rule != rules.cend() && d.qualifier != QLatin1String("T") && sets(d, rule->drawn) &&
                !sets(d, rule->replacement))
                at(d.line, QStringLiteral("%1 sets %2 without its own %3")
                               .arg(d.type, rule->drawn, rule->replacement));
        }
        if (!kRichTextAllowed.contains(file)) {
            for (auto m = anyFormat.globalMatch(code); m.hasNext();) {
                const auto f = m.next();
                if (!f.captured(1).endsWith(QLatin1String(".PlainText")))
                    at(int(code.left(f.capturedStart()).count('\n')) + 1,
                       QStringLiteral("textFormat ") + f.captured(1));
            }
        }
        for (auto m = styleToolTip.globalMatch(code); m.hasNext();)
            at(int(code.left(m.next().capturedStart()).count('\n')) + 1,
               QStringLiteral("the style's ToolTip (use AppToolTip)"));
    }
    return risks;
}

// ---- The live check: what the window draws.

struct Drawn {
    QString type;
    QString text;
    int format = -1;
    bool visible = false;
};

// Every text item under `root` with a text to draw (Text and its kin — the styles' labels and
// placeholders — and TextEdit and its kin), with the format it draws in.
QList<Drawn> drawnTexts(QQuickItem* root) {
    QList<Drawn> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if ((item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) &&
            !item->property("text").toString().isEmpty())
            out << Drawn{QString::fromLatin1(item->metaObject()->className()),
                         item->property("text").toString(), item->property("textFormat").toInt(),
                         item->isVisible()};
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    if (root)
        walk(root);
    return out;
}

QStringList notPlain(const QList<Drawn>& drawn) {
    QStringList out;
    for (const Drawn& d : drawn)
        if (d.format != Qt::PlainText)
            out << QStringLiteral("%1 (format %2): %3").arg(d.type).arg(d.format).arg(d.text.left(60));
    return out;
}

bool showsAsTyped(const QList<Drawn>& drawn, const QString& text) {
    return std::any_of(drawn.begin(), drawn.end(), [&](const Drawn& d) {
        return d.visible && d.text == text && d.format == Qt::PlainText;
    });
}

} // namespace

// Every text the interface draws is plain text: the QML sources are checked for anything that
// could draw rich text, and real screens showing markup typed on the public booking page show it
// as typed, in plain text throughout, without loading what it names.
class TestPlainText : public QObject {
    Q_OBJECT

    Backend m_backend;

private Q_SLOTS:
    void cleanupTestCase() { m_backend.stop(); }

    // The check itself, on small sources: what it flags and what it lets through.
    void theSourceCheckFindsRichText_data() {
        QTest::addColumn<QString>("use");  // Use.qml
        QTest::addColumn<QString>("risk"); // the first risk found, "" for none
        QTest::newRow("Text") << "Item { Text { text: name } }"
                              << "Use.qml:1: Text without textFormat";
        QTest::newRow("Label") << "Label {\n  text: name\n}"
                               << "Use.qml:1: Label without textFormat";
        QTest::newRow("templates' Label") << "T.Label { text: name }"
                                          << "Use.qml:1: Label without textFormat";
        QTest::newRow("inline component") << "Item {\n  component Title: Text { font.bold: true }\n}"
                                          << "Use.qml:2: Text without textFormat";
        QTest::newRow("read-only TextEdit") << "TextEdit { readOnly: true; text: body }"
                                            << "Use.qml:1: TextEdit without textFormat";
        QTest::newRow("plain only in a child") << "Text { Item { property int textFormat: Text.PlainText } }"
                                               << "Use.qml:1: Text without textFormat";
        QTest::newRow("the shared control made rich") << "AppText { textFormat: Text.StyledText }"
                                                      << "Use.qml:1: textFormat Text.StyledText";
        QTest::newRow("button drawn by the style")
            << "Button { text: name }"
            << "Use.qml:1: Button sets text without its own contentItem";
        QTest::newRow("row drawn by the style through its base")
            << "Column {\n  Row { text: name }\n}"
            << "Use.qml:2: Row sets text without its own contentItem";
        QTest::newRow("dialog title drawn by the style")
            << "Dialog { title: name }"
            << "Use.qml:1: Dialog sets title without its own header";
        QTest::newRow("style tooltip") << "Item { ToolTip.text: name }"
                                       << "Use.qml:1: the style's ToolTip";
        QTest::newRow("style placeholder") << "TextField { placeholderText: hint }"
                                           << "Use.qml:1: TextField: the style's placeholder";
        QTest::newRow("shared control") << "AppText { text: name }"
                                        << "";
        QTest::newRow("plain Text and TextEdit") << "Column { Text { textFormat: Text.PlainText; text: a } "
                                                    "TextEdit { textFormat: TextEdit.PlainText } }"
                                                 << "";
        QTest::newRow("button with its own label")
            << "Button { text: name; contentItem: AppText { text: name } }"
            << "";
        QTest::newRow("template dialog") << "T.Dialog { title: name }"
                                         << "";
        QTest::newRow("comments and strings")
            << "Item {\n  // Text { text: x }\n  /* Label { } */\n  property string s: \"Text { }\"\n}"
            << "";
    }
    void theSourceCheckFindsRichText() {
        QFETCH(QString, use);
        QFETCH(QString, risk);
        const QMap<QString, QString> files{{"Row.qml", "ItemDelegate { padding: 0 }"}, {"Use.qml", use}};
        const QStringList risks = richTextRisks(files);
        if (risk.isEmpty())
            QVERIFY2(risks.isEmpty(), qPrintable(risks.join('\n')));
        else
            QVERIFY2(!risks.isEmpty() && risks.first().startsWith(risk), qPrintable(risks.join('\n')));
    }

    // The application's own QML: no text drawn as rich text anywhere.
    void theInterfaceSourcesDrawPlainText() {
        const QString root = qEnvironmentVariable("SANVIRA_SOURCE_DIR") + QStringLiteral("/src/app");
        QMap<QString, QString> files;
        for (QDirIterator it(root, {"*.qml"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            files.insert(QDir(root).relativeFilePath(file.fileName()), QString::fromUtf8(file.readAll()));
        }
        QVERIFY2(files.size() > 50 && files.contains("controls/AppText.qml"), qPrintable(root));
        const QStringList risks = richTextRisks(files);
        for (const QString& risk : risks)
            qWarning().noquote() << risk;
        QVERIFY2(risks.isEmpty(),
                 qPrintable(QStringLiteral("%1 places may draw rich text (listed above)").arg(risks.size())));
    }

    // Markup booked on the public page (anyone can) and typed into a record shows as typed on
    // every screen that shows it: the agenda, the patients, the clinical history, the patient's
    // page and the patient's portal. Every text of those screens is plain, and the image the name
    // names is never fetched.
    void markupFromThePublicPageShowsAsTyped() {
        // Where the name's image would come from: any connection here is the fault.
        QTcpServer trap;
        QVERIFY(trap.listen(QHostAddress::LocalHost));
        QSignalSpy fetched(&trap, &QTcpServer::newConnection);
        const QString image = QStringLiteral("<img src=\"http://127.0.0.1:%1/x.png\" width=200 height=50>")
                                  .arg(trap.serverPort());
        const QString big = QStringLiteral("<font color=red size=7>Big</font>");
        const QString reason = QStringLiteral("<b>x</b>");

        Clinic clinic(m_backend);
        const Json info = await(AppProviders::instance().clinic()->getClinic());
        const QString slug = json::text(info.value("meta", Json::object()), "slug");
        PublicBookingApi booking(m_backend.baseUrl);
        for (const auto& [name, phone, time] :
             {std::tuple{image, "912345678", "16:00"}, std::tuple{big, "912345679", "16:30"}}) {
            Json request = Json::object();
            request["fecha"] = "2025-03-05";
            request["hora"] = time;
            request["nombre"] = name.toStdString();
            request["telefono"] = phone;
            request["motivo"] = reason.toStdString();
            await(booking.book(slug, request));
        }
        Json imagePatient;
        for (const Json& p : await(clinic.repo().patients()))
            if (json::text(p, "nombre") == image)
                imagePatient = p;
        QVERIFY(imagePatient.is_object());
        Json record = Json::object();
        record["pacienteId"] = json::text(imagePatient, "id").toStdString();
        record["diagnostico"] = big.toStdString();
        record["tratamiento"] = image.toStdString();
        await(clinic.repo().createClinicalRecord(record));
        Json link = Json::object();
        link["patientId"] = json::text(imagePatient, "id").toStdString();
        const QString token = json::text(await(clinic.repo().createPortalToken(link)), "token");

        // Pages opened through the Ui show in the window.
        clinic.providers->setUi(std::make_unique<QmlUi>());
        Workspace workspace(clinic);
        // What is wrong with the texts under `root`: a given text not shown as typed, or any text
        // drawn other than as plain text.
        const auto problems = [&](QQuickItem* root, const QStringList& shown) {
            workspace.app.settle(250);
            const QList<Drawn> drawn = drawnTexts(root);
            QStringList out = notPlain(drawn);
            for (const QString& text : shown)
                if (!showsAsTyped(drawn, text))
                    out << QStringLiteral("not shown as typed: ") + text;
            return out.join('\n');
        };
        QQuickItem* window = workspace.app.window->contentItem();

        QVERIFY(workspace.show<AgendaScreenState>(AppSection::agenda));
        QString found = problems(window, {image, big, reason});
        QVERIFY2(found.isEmpty(), qPrintable(found));
        QVERIFY(workspace.show<PatientsScreenState>(AppSection::patients));
        found = problems(window, {image, big});
        QVERIFY2(found.isEmpty(), qPrintable(found));
        QVERIFY(workspace.show<ClinicalRecordsScreenState>(AppSection::clinicalRecords));
        found = problems(window, {big});
        QVERIFY2(found.isEmpty(), qPrintable(found));

        // The patient's page lies in the Ui's host, over the workspace.
        auto* ui = dynamic_cast<QmlUi*>(clinic.providers->ui());
        QVERIFY(ui && ui->host());
        QObject owner;
        auto page = PatientDetailScreen::open(imagePatient, &owner);
        QTRY_VERIFY_WITH_TIMEOUT(showsAsTyped(drawnTexts(ui->host()), big), 10000);
        found = problems(ui->host(), {image, big});
        QVERIFY2(found.isEmpty(), qPrintable(found));
        ui->closeAll();
        await(std::move(page));

        clinic.providers->router()->go(QStringLiteral("/patient/view?token=") + token);
        QTRY_VERIFY_WITH_TIMEOUT(workspace.find<PatientPortalScreenState>() &&
                                     workspace.find<PatientPortalScreenState>()->body() ==
                                         QLatin1String("content"),
                                 10000);
        found = problems(window, {image});
        QVERIFY2(found.isEmpty(), qPrintable(found));

        QCOMPARE(fetched.count(), 0);
        QVERIFY(!trap.hasPendingConnections());
    }

    // Every section of the workspace, as the owner of a clinic with data, draws plain text only
    // (the styles' own labels included).
    void everySectionDrawsPlainText() {
        Clinic clinic(m_backend);
        const Json ana = clinic.patient("Ana <i>Quispe</i>", "40000001", "987654321");
        clinic.appointment(ana, "2025-03-05", "11:00", "confirmada", "<u>Control</u>");
        Workspace workspace(clinic);
        for (const AppSectionInfo& section : appSections()) {
            workspace.shell->selectSection(int(section.section));
            workspace.app.settle(400);
            const QStringList rich = notPlain(drawnTexts(workspace.app.window->contentItem()));
            QVERIFY2(rich.isEmpty(), qPrintable(section.key + QStringLiteral(":\n") + rich.join('\n')));
        }
    }
};

QTEST_MAIN(TestPlainText)
#include "tst_plain_text.moc"
