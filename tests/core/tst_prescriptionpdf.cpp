// The prescription PDF: the printed values and their fall-backs, the text encoding, the file
// name, and the documents themselves read back with poppler's pdftotext, pdffonts and pdfinfo.

#include "TestKit.h"
#include "net/Errors.h"
#include "documents/PrescriptionPdfService.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Stands for "no value" both in the input and in the expected results. An empty text could not
// serve, because given-but-empty is a case of its own here.
const QString kNone = QStringLiteral("<none>");
// A fixed time passed in place of the clock, so that file names end in 20250305 and the printed
// date is 5/3/2025 on whatever day the tests run.
const QDateTime kNow(QDate(2025, 3, 5), QTime(10, 0));

// The signature name is longer than the plain name, so a test can tell which one was used.
const QByteArray kDoctor = R"({"nombre": "Dra. Lucía Quispe", "firmaMedico": "Dra. Lucía Quispe Mamani",
                               "especialidad": "Medicina familiar", "cmp": "045678", "clinicName": "Del perfil"})";
const QByteArray kPatient = R"({"id": "p1", "nombre": "Ana María Pérez", "documentType": "DNI",
                                "documentNumber": "45678912"})";
// The vitals mix texts with a decimal comma and a real number, to show that each is printed as it
// came. The "≥" is there because the document's standard font cannot hold it.
const QByteArray kRecord = R"({"analisis": "Faringitis aguda", "cie10": "J02.9",
    "cie10Descripcion": "Faringitis aguda, no especificada",
    "prescripcion": "Amoxicilina 500 mg, 1 cápsula cada 8 horas por 7 días\nParacetamol 500 mg si hay fiebre ≥ 38 °C",
    "indicaciones": "Líquidos abundantes. Volver si persiste la fiebre.",
    "vitals": {"pesoKg": "70,5", "tallaCm": "170", "imc": 24.4, "presionArterial": "120/80", "fc": "72",
               "fr": "18", "temperatura": "38,2", "spo2": "97"}})";

// Runs a poppler program and returns what it printed. A missing program, a timeout or an error
// code ends the whole run through qFatal, as no later check could read its document either.
QString run(const QString& program, const QStringList& args) {
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        qFatal("%s is needed to read the PDFs back (poppler-utils)", qPrintable(program));
    QProcess p;
    p.start(exe, args);
    // waitForFinished also returns false when the program could not start or is still running
    // after 30 seconds.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A PDF written into a private temporary folder and read back.
struct ReadBack {
    QString path;
    // Pages count from 1, and 0 reads the whole document. Giving the same number as first and last
    // page limits pdftotext to that one.
    QString text(int page = 0) const {
        QStringList args;
        if (page > 0)
            args << "-f" << QString::number(page) << "-l" << QString::number(page);
        // The final "-" sends the text to standard output, where run() collects it, instead of
        // into a file.
        return run("pdftotext", args << path << "-");
    }
    QString info() const { return run("pdfinfo", {path}); }
    // Takes the number after the six characters of "Pages:". If the line is missing it returns -1,
    // which matches no real page count.
    int pages() const {
        for (const QString& line : info().split('\n'))
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed().toInt();
        return -1;
    }
    // name → embedded ("yes"/"no") of every font of the document.
    QMap<QString, QString> fonts() const {
        // A QMap keeps its keys sorted, so callers can compare keys() and values() with fixed
        // lists whatever order the fonts have in the document.
        QMap<QString, QString> out;
        const QStringList lines = run("pdffonts", {path}).split('\n', Qt::SkipEmptyParts);
        // The first two lines are the column titles and the rule beneath them.
        for (const QString& line : lines.mid(2)) {
            // The type column can hold a blank, as in "Type 1", so columns are counted from the
            // end. The last five are embedded, subset, unicode and the two numbers of the object,
            // which puts the wanted one at size - 5.
            const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
            out.insert(cols.first(), cols[cols.size() - 5]);
        }
        return out;
    }
};

// Where each of `needles` is found in `text`, searching on from the previous one; -1 when one
// is missing or out of order.
bool inOrder(const QString& text, const QStringList& needles, QString* missing) {
    // Moving past each match keeps two needles from sharing the same piece of text, so a repeated
    // phrase has to be printed twice. On failure `missing` receives the first needle not found; on
    // success it is left untouched.
    qsizetype from = 0;
    for (const QString& n : needles) {
        const qsizetype at = text.indexOf(n, from);
        if (at < 0) {
            *missing = n;
            return false;
        }
        from = at + n.size();
    }
    return true;
}

} // namespace

// Builds documents from small JSON inputs and checks them at two levels: the prepared
// PrescriptionContent, and the finished PDF saved by write() and read back through ReadBack.
class TestPrescriptionPdf : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers the files, so documents written within one test or by different rows never overwrite
    // each other.
    int m_count = 0;

    // The file is closed when f goes out of scope on return, so the bytes are on disk before a
    // ReadBack method starts a program on them. The folder and its files go when the test object
    // is destroyed.
    ReadBack write(const PrescriptionPdf& pdf) {
        const QString path = m_dir.filePath(QStringLiteral("doc%1.pdf").arg(++m_count));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        f.write(pdf.bytes);
        return {path};
    }

private Q_SLOTS:
    // Qt Test runs this before the other slots; if it fails, they are not run, so nothing is
    // written to an unusable folder.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // QTemporaryDir is made owner-only; the documents hold health data.
        QCOMPARE(QFile::permissions(m_dir.path()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    // ---- printed values

    void content_data() {
        QTest::addColumn<QString>("clinicArg"); // kNone: not given
        QTest::addColumn<QByteArray>("patient");
        QTest::addColumn<QByteArray>("doctor");
        QTest::addColumn<QByteArray>("record");
        // clinic, patient, document, signature, speciality, CMP, diagnosis, prescription,
        // instructions, code line, vitals line (kNone: no block)
        QTest::addColumn<QStringList>("values");
        // The code line is an empty text while the vitals have no value at all. The difference
        // decides later whether a vitals heading is printed.
        QTest::newRow("everything absent")
            << kNone << QByteArray("{}") << QByteArray("{}") << QByteArray("{}")
            << QStringList({"Consultorio médico", "Paciente", "DNI: ", "Médico tratante", "", "CMP N.° ___________", "",
                            "", "", "", kNone});
        // Every null gives the same result as the missing key in the row above.
        QTest::newRow("nulls take the fall-backs")
            << kNone << QByteArray(R"({"nombre": null, "documentType": null, "documentNumber": null})")
            << QByteArray(R"({"clinicName": null, "firmaMedico": null, "nombre": null, "cmp": null})")
            << QByteArray(R"({"analisis": null, "prescripcion": null, "vitals": null})")
            << QStringList({"Consultorio médico", "Paciente", "DNI: ", "Médico tratante", "", "CMP N.° ___________", "",
                            "", "", "", kNone});
        // Fall-backs react to missing values, not to empty ones. The empty clinic argument wins
        // over the doctor's clinic, the empty signature is kept although there is a name, and the
        // empty analisis and prescripcion hide the older keys behind them.
        QTest::newRow("argument, then the doctor's clinic; empty texts used as they are")
            << "" << QByteArray(R"({"nombre": "", "documentType": "CE", "documentNumber": "001234567"})")
            << QByteArray(R"({"clinicName": "Del perfil", "firmaMedico": "", "nombre": "Dr. Rojas",
                             "especialidad": "Pediatría", "cmp": "12345"})")
            << QByteArray(R"({"analisis": "", "diagnostico": "gripe", "prescripcion": "", "tratamiento": "reposo"})")
            << QStringList({"", "", "CE: 001234567", "", "Pediatría", "CMP N.° 12345", "", "", "", "", kNone});
        // With no argument the doctor's clinic is used, and the plain name signs. The empty code
        // description leaves the code by itself, without a dash.
        QTest::newRow("doctor's clinic, name for the signature, legacy record")
            << kNone << QByteArray(R"({"nombre": "Luis"})")
            << QByteArray(R"({"clinicName": "Clínica Sol", "nombre": "Dr. Rojas"})")
            << QByteArray(R"({"diagnostico": "gripe", "tratamiento": "reposo", "indicaciones": "agua",
                             "cie10": "J06.9", "cie10Descripcion": ""})")
            << QStringList({"Clínica Sol", "Luis", "DNI: ", "Dr. Rojas", "", "CMP N.° ___________", "gripe", "reposo",
                            "agua", "CIE-10: J06.9", kNone});
        // The fr value is not part of the line, so the result here is an empty line rather than
        // none: the vitals object is not empty, which is enough to keep the block.
        QTest::newRow("code with description; vitals with only fr")
            << "Clínica Sol" << QByteArray("{}") << QByteArray("{}")
            << QByteArray(R"({"analisis": "x", "cie10": "J02.9", "cie10Descripcion": "Faringitis",
                             "vitals": {"fr": "18"}})")
            << QStringList({"Clínica Sol", "Paciente", "DNI: ", "Médico tratante", "", "CMP N.° ___________", "x", "",
                            "", "CIE-10: J02.9 — Faringitis", ""});
        // An object without keys counts as no vitals, in contrast to the row above.
        QTest::newRow("empty vitals object: no block")
            << kNone << QByteArray("{}") << QByteArray("{}") << QByteArray(R"({"vitals": {}})")
            << QStringList({"Consultorio médico", "Paciente", "DNI: ", "Médico tratante", "", "CMP N.° ___________", "",
                            "", "", "", kNone});
    }
    void content() {
        QFETCH(QString, clinicArg);
        QFETCH(QByteArray, patient);
        QFETCH(QByteArray, doctor);
        QFETCH(QByteArray, record);
        QFETCH(QStringList, values);
        // Turns the marker back into a missing argument, while an empty text is passed on as a
        // clinic that was given.
        const std::optional<QString> clinic = clinicArg == kNone ? std::nullopt : std::optional<QString>(clinicArg);
        const PrescriptionContent c = PrescriptionContent::from(clinic, J(patient), J(doctor), J(record), kNow);
        // The fields are gathered in the order of the values column; a new field has to be added
        // at the same place in both.
        QCOMPARE(QStringList({c.clinicName, c.patientName, c.documentLine, c.signatureName, c.speciality, c.cmpLine,
                              c.diagnosis, c.prescription, c.instructions, c.codeLine, c.vitalsLine.value_or(kNone)}),
                 values);
    }

    // The record also holds fr, which must not appear. Texts keep their decimal comma, and the
    // number 24.4 keeps its point.
    void vitalsLine() {
        QCOMPARE(prescription::vitalsLine(J(kRecord)["vitals"]),
                 QStringLiteral("Peso 70,5 kg · Talla 170 cm · IMC 24.4 · PA 120/80 · FC 72 lpm · T 38,2 °C · SpO₂ 97%"));
        // The order of the parts is fixed: the weight comes first although spo2 is the first key.
        // Values absent from the object leave no gap or separator.
        QCOMPARE(prescription::vitalsLine(J(R"({"spo2": 98, "pesoKg": 70.5})")),
                 QStringLiteral("Peso 70.5 kg · SpO₂ 98%"));
    }

    // Vitals may be missing, null or an object; anything else makes build throw instead of
    // printing a document without them. An empty list fails as well, even though an empty object
    // is accepted.
    void vitalsThatAreNotAnObjectFail() {
        QVERIFY_THROWS_EXCEPTION(ClientException, PrescriptionPdfService::build(std::nullopt, J(kPatient), J(kDoctor),
                                                                                J(R"({"vitals": "alto"})"), kNow));
        QVERIFY_THROWS_EXCEPTION(ClientException, PrescriptionPdfService::build(std::nullopt, J(kPatient), J(kDoctor),
                                                                                J(R"({"vitals": []})"), kNow));
    }

    // Covers the encoding for the standard fonts, one byte per character. Its steps show in the
    // rows: direct codes first, then plain replacements, and a question mark as the last resort.
    void winAnsi_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // The byte literals are split after \xbf and \xb0 because the letters that follow are hex
        // digits and would otherwise be read as part of the escape.
        QTest::newRow("Spanish letters") << "Pérez Ñuño ¿año? 37 °C" << QByteArray("P\xe9rez \xd1u\xf1o \xbf" "a\xf1o? 37 \xb0" "C");
        // The subscript two has no code of its own and becomes a plain 2, whereas the superscript
        // in the next row has one and stays.
        QTest::newRow("subscript two") << "SpO₂" << QByteArray("SpO2");
        QTest::newRow("superscript stays") << "kg/m²" << QByteArray("kg/m\xb2");
        // These characters have codes from 0x80 to 0x9F in Windows-1252, so their Unicode values
        // cannot simply be cut down to a byte.
        QTest::newRow("Windows-1252 extras") << "€ – — … “x” •" << QByteArray("\x80 \x96 \x97 \x85 \x93x\x94 \x95");
        // One character may turn into several bytes, as "≥" into ">=", so the result can be longer
        // than the text.
        QTest::newRow("plain forms") << "≥ 38 ≤ 2 → μg ⅓" << QByteArray(">= 38 <= 2 -> \xb5g 1/3");
        // Letter and accent are joined before encoding; taken one at a time, the accent would have
        // no code.
        QTest::newRow("separate accent composed") << "Jose\u0301" << QByteArray("Jos\xe9");
        QTest::newRow("other alphabets lose the accent") << "Ştefan ﬁn" << QByteArray("Stefan fin");
        // The emoji takes two UTF-16 units yet must give a single question mark, so the text is
        // walked by whole characters.
        QTest::newRow("nothing plain: question mark") << "💊 漢 Ł" << QByteArray("? ? ?");
        // Tab and line break each turn into one blank, while the zero width space disappears
        // without leaving one.
        QTest::newRow("controls become blanks, zero width goes") << "a\tb\nc\u200Bd" << QByteArray("a b cd");
        // Half a surrogate pair becomes a question mark and must not swallow the character after
        // it.
        QTest::newRow("broken surrogate") << QString(QChar(0xD800)) + "x" << QByteArray("?x");
    }
    void winAnsi() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(pdftext::toWinAnsi(text), bytes);
    }

    // Names have the form receta_<name>_<yyyyMMdd>.pdf, with blanks and reserved characters in the
    // name replaced by underscores and accents kept.
    void fileName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("accents kept, blanks") << "Ana María Pérez" << "receta_Ana_María_Pérez_20250305.pdf";
        QTest::newRow("fall-back name") << "Paciente" << "receta_Paciente_20250305.pdf";
        // An empty name is not given a fall-back at this point, which leaves two underscores side
        // by side.
        QTest::newRow("empty") << "" << "receta__20250305.pdf";
        // Each of the nine reserved characters is replaced by exactly one underscore, so different
        // names can lead to the same file name.
        QTest::newRow("path separators and reserved") << "a/b\\c:d*e?f\"g<h>i|j" << "receta_a_b_c_d_e_f_g_h_i_j_20250305.pdf";
        QTest::newRow("controls") << "Ana\tB\nC" << "receta_Ana_B_C_20250305.pdf";
        // The dots are kept but the slash is not, so the result is still a single file name and
        // not a path to the parent folder.
        QTest::newRow("dots stay inside") << "../x" << "receta_.._x_20250305.pdf";
    }
    void fileName() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(PrescriptionPdfService::fileName(name, kNow.date()), file);
    }

    // A long name is cut between whole characters and carries a hash of the full name; a name
    // that fits keeps today's form exactly.
    void longFileNames_data() {
        // The fixed parts take 7 bytes in front and 13 behind. A name of up to 100 bytes fits
        // whole; a longer one also needs 9 for the underscore and hash, which leaves 91 bytes for
        // its start.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept"); // the start of the name kept; "<whole>" for today's form
        const QString han = QString(QStringLiteral("中")).repeated(200);
        QTest::newRow("fits: 100 bytes of name") << QString(QStringLiteral("a")).repeated(100) << "<whole>";
        // At 101 bytes the name no longer fits, and the hash costs room too, so 91 letters are
        // kept rather than 100.
        QTest::newRow("one byte over") << QString(QStringLiteral("a")).repeated(101)
                                       << QString(QStringLiteral("a")).repeated(91);
        // Each character takes 3 bytes in UTF-8, so 30 of them use 90 of the 91 bytes and a 31st
        // would not fit. In the emoji row, at 4 bytes each, 22 use 88.
        QTest::newRow("200 han characters") << han << QString(QStringLiteral("中")).repeated(30);
        // 4-byte characters (surrogate pairs in UTF-16) are never split.
        QTest::newRow("emoji") << QString(QStringLiteral("😀")).repeated(60) << QString(QStringLiteral("😀")).repeated(22);
        // A letter with its combining accent stays whole: 89 bytes of "a", then "é" as e + U+0301.
        QTest::newRow("combining accent at the cut")
            << QString(QStringLiteral("a")).repeated(90) + QString(QStringLiteral("e\u0301")).repeated(20)
            << QString(QStringLiteral("a")).repeated(90);
        // The replacement comes before the cut: "Ana / " becomes the six bytes "Ana___", 15 of
        // them make 90, and one more letter fills the 91.
        QTest::newRow("blanks and separators") << QString(QStringLiteral("Ana / ")).repeated(40)
                                               << QString(QStringLiteral("Ana___")).repeated(15) + "A";
    }
    void longFileNames() {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        const QString file = PrescriptionPdfService::fileName(name, kNow.date());
        // The limit is on bytes, not characters, since one character can take up to four in UTF-8.
        QVERIFY2(file.toUtf8().size() <= PrescriptionPdfService::kMaxFileNameBytes, qPrintable(file));
        // A cut through a surrogate pair would not survive the trip to UTF-8 and back, so equality
        // shows the text is whole.
        QCOMPARE(QString::fromUtf8(file.toUtf8()), file); // no half character
        if (kept == QLatin1String("<whole>")) {
            QCOMPARE(file, "receta_" + name + "_20250305.pdf");
            return;
        }
        // The hash is eight hex digits and stands right before the date. With both anchored at the
        // end, underscores inside the name fall into the first group.
        const QRegularExpression shape("^receta_(.*)_([0-9a-f]{8})_20250305\\.pdf$",
                                       QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = shape.match(file);
        QVERIFY2(m.hasMatch(), qPrintable(file));
        QCOMPARE(m.captured(1), kept);
    }

    void longNamesThatBeginAlikeDiffer() {
        // 150 characters of 3 bytes are 450 bytes, far past the cut, so both names keep the same
        // 30 characters and just the hash can tell them apart.
        const QString start = QString(QStringLiteral("中")).repeated(150);
        const QString a = PrescriptionPdfService::fileName(start + QStringLiteral("甲"), kNow.date());
        const QString b = PrescriptionPdfService::fileName(start + QStringLiteral("乙"), kNow.date());
        QVERIFY(a != b);
        // The hash must depend on the name alone: a per-process random seed would give one patient
        // a different file name on each run.
        QCOMPARE(a, PrescriptionPdfService::fileName(start + QStringLiteral("甲"), kNow.date())); // stable
        // The copy for the system's viewer is written under it: tst_document_copies.
    }

    // ---- documents read back

    // A text with characters WinAnsi cannot hold is drawn in the embedded Unicode font; every
    // other text stays in Helvetica, which needs no embedding.
    void namesInOtherScripts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("embedded");
        QTest::newRow("Chinese") << "王小明" << true;
        QTest::newRow("Spanish letters") << "Ñandú Güemes" << false;
        QTest::newRow("Cyrillic") << "Иван Петров" << true;
        // One character outside WinAnsi is enough to move the whole text to the embedded font,
        // including the letters Helvetica could draw.
        QTest::newRow("mixed") << "José 王" << true;
        QTest::newRow("Greek") << "Σωκράτης Παπαδόπουλος" << true;
    }
    void namesInOtherScripts() {
        QFETCH(QString, name);
        QFETCH(bool, embedded);
        Json patient = J(kPatient);
        patient["nombre"] = json::toStd(name);
        const PrescriptionPdf pdf = PrescriptionPdfService::build(std::nullopt, patient, J(kDoctor), J(kRecord), kNow);
        const ReadBack doc = write(pdf);
        const QString text = doc.text();
        // Reading the name back shows that the file maps the drawn shapes to real characters, so
        // the name can also be searched and copied.
        QVERIFY2(text.contains("Paciente: " + name), qPrintable(text));
        // The rest of the document is unchanged.
        QVERIFY2(text.contains("SpO2 97%") && text.contains("Amoxicilina 500 mg"), qPrintable(text));
        const QMap<QString, QString> fonts = doc.fonts();
        QStringList unicode;
        // Looks for the font's name anywhere in the entry, so a prefix on an embedded font does
        // not matter.
        for (auto it = fonts.cbegin(); it != fonts.cend(); ++it)
            if (it.key().contains("DejaVuSans")) {
                unicode << it.key();
                QCOMPARE(it.value(), QStringLiteral("yes"));
            }
        // One face and not two: the patient's name is in regular type, and the bold face is not
        // embedded when no bold text needs it.
        QCOMPARE(unicode.size(), embedded ? 1 : 0);
        QVERIFY(fonts.contains("Helvetica"));
    }

    // Bold headings and long text: the bold face, and lines cut between whole characters.
    void unicodeBoldAndWrapping() {
        // A run without blanks gives no natural place to break. The different last character shows
        // that the text was printed to its end.
        const QString longText = QString(QStringLiteral("中")).repeated(400) + QStringLiteral("終");
        Json record = J(kRecord);
        record["prescripcion"] = json::toStd(longText);
        // The clinic name is a bold heading and the prescription is regular text, so this document
        // needs both Unicode faces.
        const PrescriptionPdf pdf =
            PrescriptionPdfService::build(QStringLiteral("Клиника Солнце"), J(kPatient), J(kDoctor), record, kNow);
        const ReadBack doc = write(pdf);
        const QString text = doc.text();
        QVERIFY2(text.contains("Клиника Солнце"), qPrintable(text));
        // With the line breaks removed, the wrapped lines must join up to the original, so no
        // character may be lost, doubled or split where a line ends.
        QVERIFY2(QString(text).remove('\n').contains(longText), qPrintable(text));
        QStringList faces = doc.fonts().keys();
        faces.removeIf([](const QString& f) { return !f.contains("DejaVuSans"); });
        QCOMPARE(faces.size(), 2); // regular and bold
    }

    // Without the font's files the document is made as before: "?" in Helvetica.
    void withoutTheUnicodeFont() {
        Json patient = J(kPatient);
        patient["nombre"] = "王小明";
        PrescriptionFontFiles missing;
        // A path inside the test's own folder that is not created, so opening it fails on every
        // machine.
        missing.regular = m_dir.filePath(QStringLiteral("no-such-font.ttf"));
        missing.bold = missing.regular;
        // Takes the overload that accepts the prepared content and the font files, which lets a
        // test replace the system's fonts.
        const PrescriptionPdf pdf = PrescriptionPdfService::build(
            PrescriptionContent::from(std::nullopt, patient, J(kDoctor), J(kRecord), kNow), missing);
        const ReadBack doc = write(pdf);
        QVERIFY2(doc.text().contains("Paciente: ???"), qPrintable(doc.text()));
        // The three characters give three question marks above, and the list of fonts is exact, so
        // no part of a Unicode font may be left in the file.
        QCOMPARE(doc.fonts().keys(), QStringList({"Helvetica", "Helvetica-Bold"}));
    }

    // A file that is not a whole font is no better than none (libharu's reader would crash on
    // it): the document is made in Helvetica.
    void aDamagedFontFileIsLeftAlone_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The shortened rows are made from the installed font, so this machine must have it;
        // otherwise the rows cannot be built.
        QFile real(PrescriptionFontFiles::system().regular);
        QVERIFY(real.open(QIODevice::ReadOnly));
        const QByteArray font = real.readAll();
        QTest::newRow("not a font") << QByteArray("not a font at all, just text");
        QTest::newRow("empty") << QByteArray();
        // The start is genuine here, with a valid header and table list, so a check of the first
        // bytes alone would accept it.
        QTest::newRow("cut short") << font.left(font.size() / 2);
        // A TrueType file opens with a 12-byte header and 16-byte table entries. Room for 20
        // entries gives 332 bytes: a list that points at tables lying beyond the end of the file.
        QTest::newRow("only the directory") << font.left(12 + 16 * 20);
    }
    void aDamagedFontFileIsLeftAlone() {
        QFETCH(QByteArray, bytes);
        QFile damaged(m_dir.filePath(QStringLiteral("damaged.ttf")));
        // All rows use the same file name, so what an earlier, longer row wrote has to be cleared
        // first.
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(bytes);
        // Closing writes out what is still buffered; without it the service could read an
        // incomplete file that is not the one the row describes.
        damaged.close();
        Json patient = J(kPatient);
        patient["nombre"] = "王小明";
        PrescriptionFontFiles files;
        files.regular = damaged.fileName();
        files.bold = damaged.fileName();
        const PrescriptionPdf pdf = PrescriptionPdfService::build(
            PrescriptionContent::from(std::nullopt, patient, J(kDoctor), J(kRecord), kNow), files);
        const ReadBack doc = write(pdf);
        QVERIFY2(doc.text().contains("Paciente: ???"), qPrintable(doc.text()));
        QCOMPARE(doc.fonts().keys(), QStringList({"Helvetica", "Helvetica-Bold"}));
    }

    // The full case on one page: file name, page size, fonts, and the texts in their reading order
    // from the clinic down to the foot.
    void ordinaryRecord() {
        const PrescriptionPdf pdf =
            PrescriptionPdfService::build(QStringLiteral("Clínica Sol"), J(kPatient), J(kDoctor), J(kRecord), kNow);
        QCOMPARE(pdf.fileName, QStringLiteral("receta_Ana_María_Pérez_20250305.pdf"));
        QCOMPARE(pdf.pageCount, 1);
        const ReadBack doc = write(pdf);
        const QString info = doc.info();
        // The width of A4 is 595.28 points when rounded, and the pattern leaves the digits after
        // 595.2 open.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595\\.2\\d* x 841\\.89 pts \\(A4\\)")), qPrintable(info));
        QCOMPARE(doc.pages(), 1);
        const QMap<QString, QString> fonts = doc.fonts();
        QCOMPARE(fonts.keys(), QStringList({"Helvetica", "Helvetica-Bold"}));
        // Helvetica is one of the standard PDF fonts that readers supply themselves, so "no" for
        // embedding is the expected answer for both faces.
        QCOMPARE(fonts.values(), QStringList({"no", "no"}));
        QString missing;
        const QString text = doc.text();
        // The expected texts are the encoded forms: "SpO₂" comes back as "SpO2" and "≥ 38" as ">=
        // 38", though the record holds the originals.
        QVERIFY2(inOrder(text,
                         {"Clínica Sol", "RECETA MÉDICA", "Paciente: Ana María Pérez", "DNI: 45678912",
                          "Signos vitales",
                          "Peso 70,5 kg · Talla 170 cm · IMC 24.4 · PA 120/80 · FC 72 lpm · T 38,2 °C · SpO2 97%",
                          "Diagnóstico", "Faringitis aguda", "CIE-10: J02.9 — Faringitis aguda, no especificada",
                          "Rp./", "Amoxicilina 500 mg, 1 cápsula cada 8 horas por 7 días",
                          "Paracetamol 500 mg si hay fiebre >= 38 °C", "Indicaciones",
                          "Líquidos abundantes. Volver si persiste la fiebre.", "Dra. Lucía Quispe Mamani",
                          "Medicina familiar", "CMP N.° 045678", "Documento generado por Sanvira · Perú"},
                         &missing),
                 qPrintable(missing + "\n---\n" + text));
        QVERIFY(text.contains("5/3/2025"));
        // The record does contain fr, so this shows that it is left out. A document of one page
        // also carries no page number.
        QVERIFY(!text.contains("FR") && !text.contains("Página"));
    }

    void edgeDocuments_data() {
        QTest::addColumn<QByteArray>("patient");
        QTest::addColumn<QByteArray>("doctor");
        QTest::addColumn<QByteArray>("record");
        // Lists what must be found in this order, while absent lists what may appear nowhere on
        // the page. Choose absent texts that are not part of another heading.
        QTest::addColumn<QStringList>("present"); // in this order
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("legacy keys") << kPatient << kDoctor << QByteArray(R"({"diagnostico": "Gripe", "tratamiento": "Reposo"})")
                                     << QStringList({"Diagnóstico", "Gripe", "Rp./", "Reposo"})
                                     << QStringList({"Indicaciones", "Signos vitales"});
        // A principal code is printed just beneath a diagnosis text; with the text empty, heading
        // and code both disappear.
        QTest::newRow("code but empty diagnosis")
            << kPatient << kDoctor << QByteArray(R"({"analisis": "", "cie10": "J06.9", "prescripcion": "Reposo"})")
            << QStringList({"Rp./", "Reposo"}) << QStringList({"Diagnóstico", "CIE-10", "J06.9"});
        QTest::newRow("code without description")
            << kPatient << kDoctor << QByteArray(R"({"analisis": "Resfrío", "cie10": "J06.9", "cie10Descripcion": ""})")
            << QStringList({"Diagnóstico", "Resfrío", "CIE-10: J06.9"}) << QStringList({"J06.9 —"});
        QTest::newRow("profile without CMP and speciality")
            << kPatient << QByteArray(R"({"nombre": "Dr. Rojas"})") << QByteArray("{}")
            << QStringList({"Dr. Rojas", "CMP N.° ___________"}) << QStringList({"Medicina"});
        // The empty signature is respected: neither the doctor's plain name nor the general
        // wording takes its place, yet the CMP line remains.
        QTest::newRow("empty signature name")
            << kPatient << QByteArray(R"({"nombre": "Dr. Rojas", "firmaMedico": "", "cmp": "111"})") << QByteArray("{}")
            << QStringList({"CMP N.° 111"}) << QStringList({"Dr. Rojas", "Médico tratante"});
        QTest::newRow("patient without document") << QByteArray(R"({"nombre": "Luis"})") << kDoctor << QByteArray("{}")
                                                  << QStringList({"Paciente: Luis", "DNI:"}) << QStringList();
        // The heading is printed with no values under it, because the vitals object holds a key.
        // Neither the label nor the number of fr may show.
        QTest::newRow("vitals with only fr") << kPatient << kDoctor << QByteArray(R"({"vitals": {"fr": "18"}})")
                                             << QStringList({"Signos vitales", "Dra. Lucía"}) << QStringList({"FR", "18"});
        // The raw string uses the delimiter x because the text contains a closing bracket followed
        // by a quote, which would end a plain raw string.
        QTest::newRow("secondary diagnoses after the principal one")
            << kPatient << kDoctor
            << QByteArray(R"x({"analisis": "Hipertensión arterial", "cie10": "I10",
                             "cie10Descripcion": "Hipertensión esencial (primaria)",
                             "cie10Secundarios": [{"codigo": "E11.9",
                                                   "descripcion": "Diabetes mellitus tipo 2 sin mención de complicación"},
                                                  {"codigo": "E78.5", "descripcion": ""}],
                             "prescripcion": "Losartán 50 mg"})x")
            << QStringList({"Diagnóstico", "Hipertensión arterial", "CIE-10: I10 — Hipertensión esencial (primaria)",
                            "Diagnósticos secundarios (CIE-10):",
                            "E11.9 — Diabetes mellitus tipo 2 sin mención de complicación", "E78.5", "Rp./",
                            "Losartán 50 mg"})
            << QStringList({"E78.5 —"});
        // Secondary codes open the diagnosis block even without a diagnosis text, unlike a
        // principal code. The absent "CIE-10:" does not clash with their heading, where a bracket
        // stands between the code name and the colon.
        QTest::newRow("secondary diagnoses without a diagnosis text")
            << kPatient << kDoctor
            << QByteArray(R"({"analisis": "", "cie10Secundarios": [{"codigo": "E66.9", "descripcion": "Obesidad"}]})")
            << QStringList({"Diagnóstico", "Diagnósticos secundarios (CIE-10):", "E66.9 — Obesidad"})
            << QStringList({"CIE-10:"});
        QTest::newRow("an empty list prints nothing")
            << kPatient << kDoctor << QByteArray(R"({"analisis": "Gripe", "cie10Secundarios": []})")
            << QStringList({"Diagnóstico", "Gripe"}) << QStringList({"secundarios"});
        // Each optional block disappears together with its heading, while title, patient,
        // signature and foot are printed whatever the record holds.
        QTest::newRow("every text empty")
            << QByteArray("{}") << QByteArray("{}")
            << QByteArray(R"({"analisis": "", "prescripcion": "", "indicaciones": "", "cie10": "", "vitals": {}})")
            << QStringList({"Consultorio médico", "RECETA MÉDICA", "Paciente: Paciente", "DNI:", "Médico tratante",
                            "CMP N.° ___________", "Documento generado por Sanvira · Perú"})
            << QStringList({"Diagnóstico", "Rp./", "Indicaciones", "Signos vitales"});
    }
    void edgeDocuments() {
        QFETCH(QByteArray, patient);
        QFETCH(QByteArray, doctor);
        QFETCH(QByteArray, record);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // No clinic is passed, so the heading comes from the doctor's profile or, failing that,
        // from the general wording.
        const PrescriptionPdf pdf = PrescriptionPdfService::build(std::nullopt, J(patient), J(doctor), J(record), kNow);
        QCOMPARE(pdf.pageCount, 1);
        const ReadBack doc = write(pdf);
        QCOMPARE(doc.pages(), 1);
        const QString text = doc.text();
        QString missing;
        QVERIFY2(inOrder(text, present, &missing), qPrintable(missing + "\n---\n" + text));
        for (const QString& a : absent)
            QVERIFY2(!text.contains(a), qPrintable(a + "\n---\n" + text));
    }

    // A prescription longer than a page continues: every line is printed, each further page is
    // headed by the patient and the date, and the signature closes the last page.
    void longPrescriptionContinues() {
        // Ninety numbered lines are more than a page holds. The numbers make each line unique, so
        // one lost or moved at a page break is noticed.
        QStringList lines;
        for (int i = 1; i <= 90; ++i)
            lines << QStringLiteral("%1. Medicamento %1, una tableta cada ocho horas durante siete días").arg(i);
        // 403 characters without a blank are wider than a line, so the word has to be broken
        // inside, and "FIN" shows that its end was printed.
        const QString word = QString(QStringLiteral("x")).repeated(400) + QStringLiteral("FIN");
        Json record = J(kRecord);
        record["prescripcion"] = json::toStd(lines.join('\n'));
        record["indicaciones"] = json::toStd(word);
        const PrescriptionPdf pdf = PrescriptionPdfService::build(std::nullopt, J(kPatient), J(kDoctor), record, kNow);
        QVERIFY(pdf.pageCount >= 2);
        const ReadBack doc = write(pdf);
        // The count returned with the document must agree with what another reader finds in the
        // file.
        QCOMPARE(doc.pages(), pdf.pageCount);
        QCOMPARE(doc.fonts().keys(), QStringList({"Helvetica", "Helvetica-Bold"}));

        QString missing;
        const QString all = doc.text();
        // The lines are looked for as they are, so each has to fit its width without wrapping; a
        // line break inside one would make the search fail.
        QVERIFY2(inOrder(all, lines, &missing), qPrintable(missing));
        QVERIFY(QString(all).remove('\n').contains(word));

        for (int page = 1; page <= pdf.pageCount; ++page) {
            const QString text = doc.text(page);
            // The page number includes the total, so it can be written only once all the pages are
            // laid out.
            const QString pageNumber = QStringLiteral("Página %1 de %2").arg(page).arg(pdf.pageCount);
            QVERIFY2(text.contains(pageNumber), qPrintable(text));
            QVERIFY(text.contains("Paciente: Ana María Pérez") && text.contains("5/3/2025"));
            const bool last = page == pdf.pageCount;
            // Equality with `last` checks both directions: the signature and the foot must be on
            // the last page and must be missing from every page before it.
            QCOMPARE(text.contains("CMP N.° 045678"), last);
            QCOMPARE(text.contains("Documento generado por Sanvira"), last);
            if (page > 1)
                QVERIFY2(text.trimmed().startsWith("Paciente: Ana María Pérez"), qPrintable(text));
        }
    }

    // ---- the record's author signs

    void authorSigns_data() {
        // The signature block is taken as a whole from one person. If the record names an author,
        // the doctor passed in fills none of the gaps.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("values"); // signature, speciality, CMP line
        QTest::newRow("author with everything")
            << QByteArray(R"({"autorId": "u2", "autorNombre": "Luis Rojas", "autorCmp": "098765",
                             "autorEspecialidad": "Pediatría", "autorFirma": "Dr. Luis Rojas Vega"})")
            << QStringList({"Dr. Luis Rojas Vega", "Pediatría", "CMP N.° 098765"});
        // The null signature name falls back to the author's name, but the missing speciality
        // stays empty although the doctor given has one.
        QTest::newRow("author without a signature name: the name")
            << QByteArray(R"({"autorId": "u2", "autorNombre": "Luis Rojas", "autorFirma": null, "autorCmp": "098765"})")
            << QStringList({"Luis Rojas", "", "CMP N.° 098765"});
        // An id is enough to mark the record as someone's, so the general wording and a blank CMP
        // line are printed.
        QTest::newRow("author known only by id: never the signed-in doctor")
            << QByteArray(R"({"autorId": "u2"})") << QStringList({"Médico tratante", "", "CMP N.° ___________"});
        QTest::newRow("older record: the doctor given")
            << QByteArray(R"({"analisis": "x"})") << QStringList({"Dra. Lucía Quispe Mamani", "Medicina familiar",
                                                                   "CMP N.° 045678"});
        // Null, blank and empty author keys do not make an author. Were one of them to count, the
        // signature would lose the doctor's details.
        QTest::newRow("null and blank author keys: the doctor given")
            << QByteArray(R"({"autorId": null, "autorNombre": " ", "autorFirma": "", "autorCmp": null})")
            << QStringList({"Dra. Lucía Quispe Mamani", "Medicina familiar", "CMP N.° 045678"});
    }
    void authorSigns() {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, values);
        const PrescriptionContent c = PrescriptionContent::from(std::nullopt, J(kPatient), J(kDoctor), J(record), kNow);
        QCOMPARE(QStringList({c.signatureName, c.speciality, c.cmpLine}), values);
    }

    void authoredDocumentCarriesTheAuthorOnly() {
        Json record = J(kRecord);
        record["autorId"] = "u2";
        record["autorNombre"] = "Luis Rojas";
        record["autorCmp"] = "098765";
        record["autorEspecialidad"] = "Pediatría";
        record["autorFirma"] = "Dr. Luis Rojas Vega";
        const ReadBack doc = write(PrescriptionPdfService::build(std::nullopt, J(kPatient), J(kDoctor), record, kNow));
        const QString text = doc.text();
        QString missing;
        QVERIFY2(inOrder(text, {"Rp./", "Dr. Luis Rojas Vega", "Pediatría", "CMP N.° 098765"}, &missing),
                 qPrintable(missing + "\n---\n" + text));
        // Looks for the given doctor's name, CMP number and speciality anywhere on the page, not
        // just in the signature block.
        for (const char* signedIn : {"Quispe", "045678", "Medicina familiar"})
            QVERIFY2(!text.contains(signedIn), qPrintable(text));
    }

    // ---- the consultation's date, and the day of printing at the foot

    void datesOfConsultationAndPrinting_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("documentDate");
        QTest::newRow("consultation a week before")
            << QByteArray(R"({"fecha": "2026-12-08T10:30:00", "analisis": "x"})") << "8/12/2026";
        // In UTC this would already be 9 December; the day is taken as written.
        QTest::newRow("date as written, offset not applied")
            << QByteArray(R"({"fecha": "2026-12-08T23:30:00-05:00"})") << "8/12/2026";
        QTest::newRow("date only") << QByteArray(R"({"fecha": "2026-11-30"})") << "30/11/2026";
        // Missing, null and unreadable dates all fall back to the day of printing. The raw text is
        // not printed here, unlike on the portal's record card.
        QTest::newRow("no fecha: the print date") << QByteArray("{}") << "15/12/2026";
        QTest::newRow("null fecha: the print date") << QByteArray(R"({"fecha": null})") << "15/12/2026";
        QTest::newRow("unreadable fecha: the print date") << QByteArray(R"({"fecha": "ayer"})") << "15/12/2026";
    }
    void datesOfConsultationAndPrinting() {
        QFETCH(QByteArray, record);
        QFETCH(QString, documentDate);
        // Differs from each consultation date in the rows, so a mix-up of the two dates cannot go
        // unnoticed.
        const QDateTime printedAt(QDate(2026, 12, 15), QTime(9, 0));
        const PrescriptionPdf pdf = PrescriptionPdfService::build(std::nullopt, J(kPatient), J(kDoctor), J(record), printedAt);
        // The file name keeps the day it was made.
        QCOMPARE(pdf.fileName, QStringLiteral("receta_Ana_María_Pérez_20261215.pdf"));
        const QString text = write(pdf).text();
        QString missing;
        QVERIFY2(inOrder(text, {"Paciente: Ana María Pérez", documentDate, "CMP N.° 045678", "Impreso el 15/12/2026"},
                         &missing),
                 qPrintable(missing + "\n---\n" + text));
        // Outside the foot's line, the print date shows only when it is the document's date.
        QString withoutFoot = text;
        // The foot carries the print date in every row, so it is removed before checking whether
        // that date also stands at the top.
        withoutFoot.remove(QStringLiteral("Impreso el 15/12/2026"));
        QCOMPARE(withoutFoot.contains("15/12/2026"), documentDate == "15/12/2026");
    }

    void printDateOnlyOnTheLastPage() {
        Json record = J(kRecord);
        record["fecha"] = "2026-12-08T10:30:00";
        QStringList lines;
        for (int i = 1; i <= 90; ++i)
            lines << QStringLiteral("%1. Medicamento %1, una tableta cada ocho horas").arg(i);
        record["prescripcion"] = json::toStd(lines.join('\n'));
        const PrescriptionPdf pdf = PrescriptionPdfService::build(std::nullopt, J(kPatient), J(kDoctor), record,
                                                                  QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
        QVERIFY(pdf.pageCount >= 2);
        const ReadBack doc = write(pdf);
        for (int page = 1; page <= pdf.pageCount; ++page) {
            const QString text = doc.text(page);
            // The consultation's date is repeated on each page, while the print date belongs to
            // the foot and so to the last page.
            QVERIFY2(text.contains("8/12/2026"), qPrintable(text));
            QCOMPARE(text.contains("Impreso el 15/12/2026"), page == pdf.pageCount);
        }
    }

    // ---- vitals: a null is a missing key

    void nullVitals_data() {
        QTest::addColumn<QByteArray>("vitals");
        QTest::addColumn<QString>("line"); // kNone: no block
        QTest::newRow("null weight")
            << QByteArray(R"({"pesoKg": null, "fc": "72"})") << QStringLiteral("FC 72 lpm");
        // The text values and the plain numbers 70 and 97 are printed alike, and the skipped nulls
        // leave no doubled separators.
        QTest::newRow("nulls among values")
            << QByteArray(R"({"pesoKg": 70, "tallaCm": null, "imc": null, "presionArterial": "120/80", "fc": null,
                             "temperatura": null, "spo2": 97})")
            << QStringLiteral("Peso 70 kg · PA 120/80 · SpO₂ 97%");
        // A blank text is dropped like an empty one, so a label is never followed by its unit
        // alone.
        QTest::newRow("empty text like null") << QByteArray(R"({"pesoKg": "", "fc": " ", "spo2": "98"})")
                                              << QStringLiteral("SpO₂ 98%");
        // With just nulls the whole block goes, whereas an object holding a real fr value keeps
        // its heading over an empty line.
        QTest::newRow("every value null: no block") << QByteArray(R"({"pesoKg": null, "fc": null})") << kNone;
    }
    void nullVitals() {
        QFETCH(QByteArray, vitals);
        QFETCH(QString, line);
        Json record = Json::object();
        record["vitals"] = J(vitals);
        const PrescriptionContent c = PrescriptionContent::from(std::nullopt, J(kPatient), J(kDoctor), record, kNow);
        QCOMPARE(c.vitalsLine.value_or(kNone), line);
        // The content checked just above is the one drawn, so prepared values and printed page are
        // compared for the same input.
        const QString text = write(PrescriptionPdfService::build(c)).text();
        QCOMPARE(text.contains("Signos vitales"), line != kNone);
        // The document draws the subscript as a plain 2, so the expected line is changed the same
        // way before the search.
        if (line != kNone)
            QVERIFY2(text.contains(QString(line).replace("SpO₂", "SpO2")), qPrintable(text));
        // These are the shapes a label and unit would take around an empty value; the doubled
        // blank marks the place where the number is lacking.
        for (const char* empty : {"Peso  kg", "FC  lpm", "Talla  cm", "T  °C", "SpO2 %"})
            QVERIFY2(!text.contains(empty), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestPrescriptionPdf)
#include "tst_prescriptionpdf.moc"
