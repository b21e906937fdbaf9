// Decoding a list reply of 10,000 Patient records end to end: charset, JSON, items envelope.
#include "net/ApiClient.h"

#include <QTest>

// Builds one reply in memory before the benchmarks run, then times two ways of reading those same
// bytes, so no server or network time enters the figures.
class BenchParseResponse : public QObject {
    Q_OBJECT
    HttpReply reply;

private Q_SLOTS:
    void initTestCase() {
        Json items = Json::array();
        for (int i = 0; i < 10000; ++i) {
            Json p = Json::object();
            // Starting at 100000 keeps each id the same length, from pat-100000 to pat-109999.
            p["id"] = "pat-" + std::to_string(100000 + i);
            p["nombre"] = "Paciente Núñez " + std::to_string(i);
            p["documentType"] = "DNI";
            p["documentNumber"] = std::to_string(40000000 + i);
            p["telefono"] = std::to_string(987000000 + i);
            p["fechaNacimiento"] = "1985-04-12";
            p["createdAt"] = "2024-06-03T14:30:00.000Z";
            items.push_back(std::move(p));
        }
        reply.status = 200;
        reply.headers = {{"Content-Type", "application/json; charset=utf-8"}};
        // The pair that starts with a string makes this an object with the single key "items", the
        // envelope that itemsOf unwraps in parseList.
        reply.body = QByteArray::fromStdString(Json{{"items", std::move(items)}}.dump());
        qInfo("reply size: %.2f MB", reply.body.size() / 1e6);
    }

    void parseList() {
        std::size_t count = 0;
        QBENCHMARK {
            JsonList list = ApiClient::itemsOf(ApiClient::_parseResponse(reply));
            count = list.size();
        }
        // Checks the last pass, so a decode that dropped records can't pass as a fast one.
        QCOMPARE(count, std::size_t(10000));
    }

    // The JSON library alone on the same bytes: the ceiling for the figure above.
    void parseOnly() {
        // The parsed tree dies inside the block, so freeing it is timed too.
        QBENCHMARK {
            Json j = Json::parse(reply.body.constBegin(), reply.body.constEnd());
            Q_UNUSED(j);
        }
    }
};

QTEST_GUILESS_MAIN(BenchParseResponse)
#include "bench_parse_response.moc"
