// The ICD-10 catalogue: the bundled asset, reading an asset's text, the retry after a failed read,
// the search rules and the exact code.

#include "Await.h"
#include "net/Errors.h"
#include "services/Cie10Service.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Keeps the order of the entries, so comparing two code lists checks the ranking as well as the
// contents.
QStringList codes(const QList<Cie10Entry>& entries) {
    QStringList out;
    for (const auto& e : entries)
        out << e.code();
    return out;
}

// "code|description" of each entry.
QStringList pairs(const QList<Cie10Entry>& entries) {
    QStringList out;
    for (const auto& e : entries)
        out << e.code() + QLatin1Char('|') + e.description();
    return out;
}

// QVERIFY returns from the function it is in, so this helper has to be void, and a failure here is
// recorded while the calling test goes on. Truncate replaces earlier text in full, and the file is
// closed on return, before any reader opens it.
void write(const QString& path, const QByteArray& text) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

// Two kinds of service are used: the shared instance for the bundled catalogue, and a separate
// service per test on a file in m_dir for the rules. The directory is deleted along with this
// object.
class TestCie10 : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // A small catalogue: eight J codes then others, an entry without a code, accents.
    QString fixture() {
        const QString path = m_dir.filePath(QStringLiteral("fixture.json"));
        // A09.9 comes after the J codes, so results sorted by code instead of kept in catalogue
        // order would show up. The last code starts with a dotted capital I, which becomes two
        // characters in lower case.
        write(path, R"([
            {"code": "J00", "desc": "Rinofaringitis aguda [resfriado común]"},
            {"code": "", "desc": "Faringitis sin código"},
            {"desc": "Amigdalitis sin código"},
            {"code": "J02.9", "desc": "Faringitis aguda, no especificada"},
            {"code": "J03.9", "desc": "Amigdalitis aguda, no especificada"},
            {"code": "J06.9", "desc": "Infección aguda de las vías respiratorias superiores"},
            {"code": "J18.9", "desc": "Neumonía, no especificada"},
            {"code": "J20.9", "desc": "Bronquitis aguda, no especificada"},
            {"code": "J21.9", "desc": "Bronquiolitis aguda, no especificada † DAGA"},
            {"code": "J30.4", "desc": "Rinitis alérgica, no especificada"},
            {"code": "A09.9", "desc": "Gastroenteritis y colitis de origen no especificado"},
            {"code": "K29.7", "desc": "Gastritis, no especificada"},
            {"code": "İ01", "desc": "ÉPOCA DE PRUEBA"}
        ])");
        return path;
    }

private Q_SLOTS:
    // Runs before the other slots; if it fails, Qt Test skips them, so no test writes to a
    // directory that was not created.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // ---- the bundled asset

    void bundledCatalogue() {
        const QList<Cie10Entry> all = await(Cie10Service::instance().load());
        // Ties the test to the exact bundled data: a change to the asset means updating this count
        // and perhaps the 199 leading entries used below.
        QCOMPARE(all.size(), 14408);
        QCOMPARE(pairs(all.mid(0, 2)), QStringList({"J00|Rinofaringitis aguda [resfriado común]",
                                                    "J02.9|Faringitis aguda, no especificada"}));
        // Collects the codes seen so far, so a code listed twice fails at its second entry, with
        // that code in the message.
        QSet<QString> seen;
        for (const Cie10Entry& e : all) {
            QVERIFY2(!e.code().isEmpty() && !e.description().isEmpty(), qPrintable(e.code()));
            QVERIFY2(!seen.contains(e.code()), qPrintable(e.code()));
            seen.insert(e.code());
        }
        // The common codes lead; then the whole classification in code order.
        const QStringList common{"J06.9", "A09.9", "N39.0", "I10", "E11.9", "E78.5", "K29.7", "M54.5", "R51",
                                 "D50.9", "B82.9", "L30.9", "H10.9", "Z34.9", "Z00.1", "N76.0", "K21.9", "F41.1"};
        // The leading block holds 199 common entries. Just the presence of these codes in it is
        // checked, not their order.
        const QStringList firstCodes = codes(all.mid(0, 199));
        for (const QString& c : common)
            QVERIFY2(firstCodes.contains(c), qPrintable(c));
        // Chapter XXII (U codes, for special purposes) closes the classification.
        auto key = [](QString c) { return c.startsWith('U') ? c.replace(0, 1, QLatin1Char('~')) : c; };
        // The key swaps a leading U for "~", which comes after Z in a plain character sort. A code
        // such as U07.1 is compared as "~07.1" and so falls behind the Z codes, as the catalogue
        // has it.
        QStringList rest, sorted;
        for (const QString& c : codes(all.mid(199)))
            rest << key(c);
        // Sorting a copy and comparing it with the original proves the order, and a failure names
        // the first position that differs.
        sorted = rest;
        sorted.sort();
        QCOMPARE(rest, sorted);
    }

    // What a physician types at the bundled catalogue: accents and capitals aside, words in any
    // order and begun, everyday words, the common codes first.
    void bundledSearch_data() {
        QTest::addColumn<QString>("query");
        // The results expected at the top, in this order; more may follow. An empty list means
        // that the search must find nothing at all.
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QString>("everyCode"); // every result's code begins so ("" for no rule)
        // J06.9 leads because it is a common code; the rest of the J06 group follows in code
        // order.
        QTest::newRow("code") << "j06" << QStringList({"J06.9", "J06", "J06.0", "J06.8"}) << "J06";
        QTest::newRow("capitals") << "J06" << QStringList({"J06.9", "J06", "J06.0", "J06.8"}) << "J06";
        QTest::newRow("whole code") << "e11.9" << QStringList({"E11.9"}) << "E11.9";
        QTest::newRow("accented word") << "neumonía" << QStringList({"J18.9"}) << "";
        QTest::newRow("accent left out") << "neumonia" << QStringList({"J18.9"}) << "";
        QTest::newRow("hypertension without accent, common code first") << "hipertension" << QStringList({"I10"})
                                                                        << "";
        QTest::newRow("hypertension in capitals") << "HIPERTENSIÓN" << QStringList({"I10"}) << "";
        QTest::newRow("hipertension arterial") << "hipertension arterial" << QStringList({"I10"}) << "";
        QTest::newRow("presion alta") << "presion alta" << QStringList({"I10"}) << "";
        QTest::newRow("presión alta") << "Presión alta" << QStringList({"I10"}) << "";
        QTest::newRow("hta") << "HTA" << QStringList({"I10"}) << "";
        QTest::newRow("common first") << "diabetes" << QStringList({"E11.9", "E11.2"}) << "";
        QTest::newRow("diabetes tipo 2") << "diabetes tipo 2" << QStringList({"E11.9", "E11.2"}) << "E11";
        // Each typed word needs just the beginning of a word in the entry: "diab" for diabetes,
        // "tip" for tipo.
        QTest::newRow("words begun") << "diab tip 2" << QStringList({"E11.9", "E11.2"}) << "E11";
        QTest::newRow("dm2") << "dm2" << QStringList({"E11.9"}) << "E11";
        QTest::newRow("any order") << "mellitus diabetes insulinodependiente no" << QStringList({"E11.9", "E11.2"})
                                   << "";
        // Everyday words lead to the entry a physician means even where the official description
        // is worded differently.
        QTest::newRow("azúcar") << "azúcar" << QStringList({"E11.9"}) << "";
        QTest::newRow("gripe") << "gripe" << QStringList({"J11.1"}) << "";
        QTest::newRow("resfrío") << "resfrío" << QStringList({"J00"}) << "";
        QTest::newRow("itu") << "itu" << QStringList({"N39.0"}) << "";
        QTest::newRow("colesterol") << "colesterol" << QStringList({"E78.0", "E78.2", "E78.5"}) << "";
        QTest::newRow("acidez") << "acidez" << QStringList({"K29.7"}) << "";
        QTest::newRow("dolor de cabeza") << "dolor de cabeza" << QStringList({"R51"}) << "";
        QTest::newRow("dolor de espalda") << "dolor de espalda" << QStringList({"M54.5"}) << "";
        QTest::newRow("diarrea") << "diarrea" << QStringList({"A09.9"}) << "";
        QTest::newRow("ñ typed as n") << "control nino" << QStringList({"Z00.1"}) << "";
        // The "de" is dropped from the query, so it neither has to match nor rules out an entry
        // that lacks it.
        QTest::newRow("small words left out") << "dolor de pecho" << QStringList({"R07.4"}) << "";
        QTest::newRow("nothing") << "zzzz-no-existe" << QStringList() << "";
        // All the words must match the same entry: "faringitis" has matches of its own, but adding
        // "fractura" leaves none.
        QTest::newRow("words never together") << "faringitis fractura" << QStringList() << "";
    }
    void bundledSearch() {
        QFETCH(QString, query);
        QFETCH(QStringList, first);
        QFETCH(QString, everyCode);
        const QStringList found = codes(await(Cie10Service::instance().search(query)));
        // mid() returns fewer items when fewer were found, so a short result fails the comparison
        // instead of reading past the end.
        QCOMPARE(found.mid(0, first.size()), first);
        QVERIFY(found.size() <= Cie10Service::kMaxResults);
        // The comparison above holds for any result when first is empty, so these rows need a
        // check of their own.
        if (first.isEmpty())
            QVERIFY(found.isEmpty());
        // An everyCode of "" passes for every result, since each text starts with the empty one.
        for (const QString& code : found)
            QVERIFY2(code.startsWith(everyCode), qPrintable(code));
    }

    // The list stops at thirty, the common codes leading.
    void bundledSearchStopsAtThirty() {
        const QList<Cie10Entry> found = await(Cie10Service::instance().search(QStringLiteral("aguda")));
        QCOMPARE(found.size(), 30);
        QCOMPARE(found.first().code(), QStringLiteral("J00"));
        // An empty query lists entries from the start of the catalogue, and the same limit of
        // thirty applies to it.
        QCOMPARE(await(Cie10Service::instance().search(QString())).size(), 30);
    }

    void exact_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("found"); // "" for nothing
        QTest::newRow("as listed") << "J06.9" << "J06.9|Infección aguda de las vías respiratorias superiores";
        QTest::newRow("lower case, blanks") << "  j06.9 " << "J06.9|Infección aguda de las vías respiratorias superiores";
        // search would offer J06.9 for this text, but exact wants the whole code and takes no
        // beginning of one.
        QTest::newRow("a code's beginning") << "J06" << "";
        QTest::newRow("typo") << "Ie11.9" << "";
        QTest::newRow("code and words") << "J06.9 Infección" << "";
        // The fixture has an entry whose code is empty; an empty query must not come back with it.
        QTest::newRow("empty") << "" << "";
        QTest::newRow("no entry without a code") << "sin código" << "";
    }
    void exact() {
        QFETCH(QString, code);
        QFETCH(QString, found);
        // Nothing has loaded this service beforehand: exact() gets the catalogue itself on the
        // first call and returns its answer directly, without await.
        Cie10Service service(fixture());
        const std::optional<Cie10Entry> entry = service.exact(code);
        QCOMPARE(entry ? entry->code() + QLatin1Char('|') + entry->description() : QString(), found);
    }

    // ---- reading an asset's text

    void parse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("entries"); // "code|description"
        QTest::addColumn<bool>("fails");
        QTest::newRow("empty array") << QByteArray("[]") << QStringList() << false;
        // An empty, absent or null code drops the entry quietly, and the rest of the list is still
        // read: one of four remains.
        QTest::newRow("empty and missing codes dropped")
            << QByteArray(R"([{"code": "", "desc": "x"}, {"desc": "y"}, {"code": null, "desc": "z"},
                             {"code": "A00", "desc": "Cólera"}])")
            << QStringList({"A00|Cólera"}) << false;
        // Other JSON values are taken as text: 123 gives "123", true gives "true", and 7.0 gives
        // "7" without its decimal.
        QTest::newRow("non-strings in text form")
            << QByteArray(R"([{"code": 123, "desc": 4.5}, {"code": "B", "desc": true}, {"code": 7.0}])")
            << QStringList({"123|4.5", "B|true", "7|"}) << false;
        QTest::newRow("other members ignored, missing desc empty")
            << QByteArray(R"([{"code": "A", "extra": 1, "desc": null}])") << QStringList({"A|"}) << false;
        // Just an empty code drops an entry. A single blank is not trimmed away first, so the
        // entry stays.
        QTest::newRow("blank code kept") << QByteArray(R"([{"code": " ", "desc": "d"}])") << QStringList({" |d"})
                                         << false;
        // The "code" nested inside extra belongs to another object and must not replace the
        // entry's own "A". An array or object used as a value becomes compact JSON text.
        QTest::newRow("containers in text form, others skipped")
            << QByteArray(R"([{"code": "A", "extra": {"x": [1, {"code": "no"}]}, "desc": "a"},
                             {"code": [1, 2], "desc": {"k": "v"}}])")
            << QStringList({"A|a", "[1,2]|{\"k\":\"v\"}"}) << false;
        QTest::newRow("last of a repeated member") << QByteArray(R"([{"code": "A", "code": "B"}])") << QStringList({"B|"})
                                                   << false;
        QTest::newRow("escapes") << QByteArray("[ {\"co\\u0064e\" : \"A\\u00e9\\\"\\\\\\/\\t\", \"desc\": \"\\ud83d\\udc8a\"} ]")
                                 << QStringList({QString::fromUtf8("Aé\"\\/\t|💊")}) << false;
        // Half of a surrogate pair is not a character, and it fails the whole text instead of just
        // dropping the entry.
        QTest::newRow("lone surrogate") << QByteArray("[{\"code\": \"\\ud800\"}]") << QStringList() << true;
        QTest::newRow("invalid UTF-8") << QByteArray("[{\"code\": \"A\xff\"}]") << QStringList() << true;
        QTest::newRow("raw control character") << QByteArray("[{\"code\": \"A\tB\"}]") << QStringList() << true;
        // The entry before the stray text is good, but nothing is returned: the text is accepted
        // whole or not at all.
        QTest::newRow("text after the array") << QByteArray(R"([{"code": "A"}] x)") << QStringList() << true;
        QTest::newRow("scalar at the top") << QByteArray("5") << QStringList() << true;
        QTest::newRow("array as element") << QByteArray(R"([["A"]])") << QStringList() << true;
        QTest::newRow("object at the top") << QByteArray(R"({"code": "A"})") << QStringList() << true;
        // An element of the wrong type fails the read, unlike an object without a code, which is
        // skipped.
        QTest::newRow("element not an object") << QByteArray(R"([{"code": "A"}, "B"])") << QStringList() << true;
        QTest::newRow("not JSON") << QByteArray("[{\"code\": ") << QStringList() << true;
        // No text at all is an error, while "[]" is a valid catalogue with no entries.
        QTest::newRow("empty text") << QByteArray() << QStringList() << true;
    }
    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, entries);
        QFETCH(bool, fails);
        // The expected failure is a ClientException and no other type; anything else escapes the
        // catch. The check after parse() catches the opposite case, a bad text that was accepted.
        try {
            const QList<Cie10Entry> parsed = Cie10Service::parse(text);
            QVERIFY2(!fails, "expected a failure");
            QCOMPARE(pairs(parsed), entries);
        } catch (const ClientException&) {
            QVERIFY2(fails, "unexpected failure");
        }
    }

    // A failed read keeps nothing: the next call reads again; a good read is then held for the run.
    void failedReadIsRetriedThenHeld() {
        const QString path = m_dir.filePath(QStringLiteral("later.json"));
        Cie10Service service(path);
        // The file does not exist yet, so load and search both fail, each with its own attempt at
        // reading.
        QVERIFY_THROWS_EXCEPTION(ClientException, await(service.load()));
        QVERIFY_THROWS_EXCEPTION(ClientException, await(service.search(QStringLiteral("j"))));
        // This file can be read and is valid JSON, but its element is no object; a failure in
        // parsing must not be held either.
        write(path, "[5]");
        QVERIFY_THROWS_EXCEPTION(ClientException, await(service.load()));
        write(path, R"([{"code": "J00", "desc": "Resfriado"}])");
        QCOMPARE(pairs(await(service.load())), QStringList({"J00|Resfriado"}));
        // With the file gone, the search below can succeed just from the entries held since the
        // last load.
        QVERIFY(QFile::remove(path));
        QCOMPARE(pairs(await(service.search(QStringLiteral("resf")))), QStringList({"J00|Resfriado"}));
    }

    // ---- search rules

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // The eleven fixture entries that have a code, in file order. They are fewer than the
        // limit of thirty, so an empty query lists them all.
        const QStringList all{"J00", "J02.9", "J03.9", "J06.9", "J18.9", "J20.9", "J21.9", "J30.4", "A09.9", "K29.7", "İ01"};
        QTest::newRow("empty: the first entries") << "" << all;
        QTest::newRow("blanks only") << "  \t " << all;
        // Signs separate words and are no words themselves, so this query has none left and acts
        // like an empty one.
        QTest::newRow("signs only") << " - , " << all;
        QTest::newRow("code begun") << "j0" << QStringList({"J00", "J02.9", "J03.9", "J06.9"});
        // "06" occurs within J06.9 but does not begin it, so nothing is found.
        QTest::newRow("inside a code") << "06" << QStringList();
        QTest::newRow("trimmed, capitals") << "  GASTR " << QStringList({"A09.9", "K29.7"});
        QTest::newRow("catalogue order") << "aguda"
                                         << QStringList({"J00", "J02.9", "J03.9", "J06.9", "J20.9", "J21.9"});
        // "no" counts as a word here, unlike "de": it narrows the six entries with "aguda" to the
        // four that also say "no especificada".
        QTest::newRow("every word, any order") << "no aguda" << QStringList({"J02.9", "J03.9", "J20.9", "J21.9"});
        // "Rinofaringitis" contains the word but does not begin with it, so J00 is left out.
        QTest::newRow("word begun, not inside") << "faringitis" << QStringList({"J02.9"});
        QTest::newRow("accents folded") << "neumonia" << QStringList({"J18.9"});
        QTest::newRow("accent typed") << "NEUMONÍA" << QStringList({"J18.9"});
        QTest::newRow("accent typed where the text has none") << "bronquítis" << QStringList({"J20.9"});
        QTest::newRow("no entry without a code") << "sin código" << QStringList();
        QTest::newRow("full lower-casing of the catalogue") << "época" << QStringList({"İ01"});
        QTest::newRow("lower-cased code") << "i̇01" << QStringList({"İ01"});
        // Code and description are matched as separate words, so a query running from the end of
        // one into the start of the other finds nothing.
        QTest::newRow("not across code and description") << "j00rino" << QStringList();
        QTest::newRow("a word that begins nothing") << "aguda zz" << QStringList();
        // The broken half character is passed over without an error, and the result is the same as
        // for "aguda" alone.
        QTest::newRow("broken surrogate") << QString(QChar(0xD800)) + "aguda"
                                          << QStringList({"J00", "J02.9", "J03.9", "J06.9", "J20.9", "J21.9"});
        // A NUL separates words as a blank does, giving the same four entries as "no aguda". It is
        // added as a QChar because a C string literal would end there.
        QTest::newRow("NUL between words") << QString("no") + QChar(0) + "aguda"
                                           << QStringList({"J02.9", "J03.9", "J20.9", "J21.9"});
        // The dagger is dropped as a sign, and "dag" begins the word DAGA in the description of
        // J21.9.
        QTest::newRow("sign outside Latin-1") << "† dag" << QStringList({"J21.9"});
        // J00 matches through its own description and through an everyday word, and is still
        // listed once.
        QTest::newRow("everyday word and its own text") << "resfriado" << QStringList({"J00"});
        // Neither description mentions a sore throat: the entries are found through an everyday
        // phrase, whose last word may be half typed.
        QTest::newRow("everyday phrase begun") << "dolor de garg" << QStringList({"J02.9", "J03.9"});
    }
    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // A new service for each row, so no row depends on what an earlier one loaded.
        Cie10Service service(fixture());
        QCOMPARE(codes(await(service.search(query))), expected);
    }
};

QTEST_GUILESS_MAIN(TestCie10)
#include "tst_cie10.moc"
