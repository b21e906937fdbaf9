/*
 * Turns JSON, models, map lists and PDF bytes into plain texts a test can compare, and checks such
 * lines against golden files. J is the strict entry for JSON text and jsonList builds on it, so a
 * slip in a test's literal ends the program at once. goldenMismatch finds its file through
 * goldenFolder and answers with a message, which is empty on agreement or after a successful
 * update.
 */
#include "TestKit.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

Json J(const QByteArray& text) {
    // The false turns parse exceptions off: bad text comes back as a discarded value, which the
    // check below catches.
    Json value = Json::parse(text.toStdString(), nullptr, false);
    if (value.is_discarded())
        qFatal("not JSON: %s", text.constData());
    return value;
}

JsonList jsonList(const QByteArray& arrayText) {
    JsonList out;
    for (const Json& item : J(arrayText))
        out.push_back(item);
    return out;
}

Json jsonObject(std::initializer_list<std::pair<const char*, QVariant>> members) {
    Json out = Json::object();
    for (const auto& [key, value] : members)
        out[key] = json::fromVariant(value);
    return out;
}

QStringList textsOf(const JsonList& records, std::string_view key) {
    QStringList out;
    for (const Json& r : records)
        out << json::text(r, key);
    return out;
}

QByteArray dumpOf(const Json& value) {
    return QByteArray::fromStdString(value.dump());
}

// Reads column 0 of the top-level rows only; child rows of a tree are not visited.
QStringList rowsOf(const QAbstractItemModel& model, const QList<int>& roles, const QString& separator) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList parts;
        for (const int role : roles)
            parts << model.data(model.index(row, 0), role).toString();
        out << parts.join(separator);
    }
    return out;
}

// A key missing from a map gives an empty part, so the other values keep their places.
QStringList listOf(const QVariantList& maps, const QStringList& keys, const QString& separator) {
    QStringList out;
    for (const QVariant& item : maps) {
        const QVariantMap map = item.toMap();
        QStringList parts;
        for (const QString& key : keys)
            parts << map.value(key).toString();
        out << parts.join(separator);
    }
    return out;
}

QString pdfText(const QByteArray& pdf, bool layout) {
    QTemporaryDir dir; // readable by the user only: documents hold patients' data
    QFile file(dir.filePath(QStringLiteral("document.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    // Closing flushes the buffered bytes, which pdftotext must find complete when it opens the
    // file.
    file.close();
    QProcess reader;
    QStringList arguments{file.fileName(), QStringLiteral("-")};
    if (layout)
        arguments.prepend(QStringLiteral("-layout"));
    reader.start(QStringLiteral("pdftotext"), arguments);
    // Also false when pdftotext cannot be started, so a machine without it gets "" just as a run
    // over 20 seconds does.
    if (!reader.waitForFinished(20000))
        return {};
    return QString::fromUtf8(reader.readAllStandardOutput());
}

namespace {

// tests/<area>/golden of the test's source: from SANVIRA_SOURCE_DIR (the build may compile with
// relative paths), else the source file's own folder.
QString goldenFolder(const char* sourceFile) {
    const QFileInfo source(QString::fromUtf8(sourceFile));
    // For tests/billing/CardTest.cpp the area is "billing"; only the last folder of the path
    // counts.
    const QString area = source.dir().dirName();
    const QString root = qEnvironmentVariable("SANVIRA_SOURCE_DIR");
    if (!root.isEmpty())
        return QDir(root).filePath(QStringLiteral("tests/") + area + QStringLiteral("/golden"));
    return source.absoluteDir().filePath(QStringLiteral("golden"));
}

} // namespace

QString goldenMismatch(const QStringList& lines, const QString& name, const char* sourceFile) {
    const QString path = QDir(goldenFolder(sourceFile)).filePath(name + QStringLiteral(".txt"));
    // Every line ends in a newline, the last one too, while an empty list stands for an empty
    // file.
    QString actual = lines.join(QLatin1Char('\n'));
    if (!lines.isEmpty())
        actual += QLatin1Char('\n');
    if (qEnvironmentVariableIntValue("SANVIRA_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(actual.toUtf8()) < 0)
            return QStringLiteral("cannot write ") + path;
        return {};
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("no golden file %1 (SANVIRA_UPDATE_GOLDEN=1 writes it); the lines:\n%2")
            .arg(path, actual);
    const QString expected = QString::fromUtf8(in.readAll());
    if (expected == actual)
        return {};
    const QStringList want = expected.split(QLatin1Char('\n'));
    const QStringList got = actual.split(QLatin1Char('\n'));
    qsizetype at = 0;
    while (at < want.size() && at < got.size() && want[at] == got[at])
        ++at;
    // The last arg() takes its three texts in one call, so a "%5" inside a compared line is not
    // mistaken for a placeholder.
    return QStringLiteral("%1 differs from line %2:\n  golden: %3\n  actual: %4\nthe lines:\n%5")
        .arg(path)
        .arg(at + 1)
        .arg(at < want.size() ? want[at] : QStringLiteral("<end>"), at < got.size() ? got[at] : QStringLiteral("<end>"),
             actual);
}
