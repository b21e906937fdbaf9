#pragma once

// The readers every test would otherwise write again: JSON written as text, a model's rows as
// text, lists of maps as text, a PDF's text, and golden files for what a screen lists.

#include "json/Json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtTest/QTest>

#include <initializer_list>
#include <string_view>
#include <utility>

class QAbstractItemModel;

// ---- JSON

// The value a JSON text holds; a text that does not parse stops the test program.
Json J(const QByteArray& text);
inline Json J(const char* text) {
    return J(QByteArray(text));
}
// The items of a JSON array text.
JsonList jsonList(const QByteArray& arrayText);
inline JsonList jsonList(const char* arrayText) {
    return jsonList(QByteArray(arrayText));
}
// An object of the given members, each value as json::fromVariant writes it (a QString a string,
// an int an integer, a double a real, a QVariant() null).
Json jsonObject(std::initializer_list<std::pair<const char*, QVariant>> members);
// The text form of one member of each record.
QStringList textsOf(const JsonList& records, std::string_view key);
// The compact JSON text of a value.
QByteArray dumpOf(const Json& value);

// ---- Models and lists

// Each row of the model as its roles' display texts joined by `separator`.
QStringList rowsOf(const QAbstractItemModel& model, const QList<int>& roles,
                   const QString& separator = QStringLiteral(" | "));
// Each map of the list as the values of `keys` joined by `separator`.
QStringList listOf(const QVariantList& maps, const QStringList& keys,
                   const QString& separator = QStringLiteral(" | "));

// ---- Documents

// The text poppler's pdftotext reads from the bytes (the page's layout kept unless told), through
// a private temporary folder; "" when the bytes are no PDF it reads.
QString pdfText(const QByteArray& pdf, bool layout = true);

// ---- Golden files

// Compares `lines` with the golden file tests/<area>/golden/<name>.txt, <area> being the folder
// of `sourceFile`. With SANVIRA_UPDATE_GOLDEN=1 the file is written instead. Answers "" when
// they agree, else what differs.
QString goldenMismatch(const QStringList& lines, const QString& name, const char* sourceFile);

// Fails the test when `lines` are not the golden file's.
#define QCOMPARE_GOLDEN(lines, name)                                                                     \
    do {                                                                                                 \
        const QString goldenDiff_ = goldenMismatch((lines), QStringLiteral(name), __FILE__);             \
        QVERIFY2(goldenDiff_.isEmpty(), qPrintable(goldenDiff_));                                        \
    } while (false)
