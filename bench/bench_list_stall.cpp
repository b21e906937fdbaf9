// The longest stall of the UI thread while a big patient list arrives and is applied: a 1 ms
// timer on the UI thread notes the longest gap between its ticks while the list is fetched from
// the real server on loopback, decoded and put into the list model. Three ways, each a few times:
//   inline        decoding and row texts on the UI thread (as before)
//   off-thread    decoded on a worker (ApiClient), rows prepared on a worker, swapped in
//   revalidated   the same with the list unchanged on the server: a 304 and the list held
//
//   bench_list_stall [--patients 10000] [--rounds 5]

#include "Await.h"
#include "TestTokenSource.h"

#include "http/SanviraServer.h"
#include "idp/TokenService.h"
#include "models/PatientListModel.h"
#include "net/ApiClient.h"
#include "rest/Records.h"
#include "services/OffThread.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Notes the longest gap between ticks of a 1 ms timer on this thread.
class StallMeter {
public:
    StallMeter() {
        m_timer.setInterval(1);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stopMs() {
        m_timer.stop();
        m_longest = std::max(m_longest, m_clock.nsecsElapsed() - m_last);
        return static_cast<double>(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

QCoro::Task<> inlineWay(ApiClient& api, PatientListModel& model) {
    // The reply decoded where it arrives, as the client did before.
    HttpReply reply = co_await api._exchange(QStringLiteral("GET"), QStringLiteral("/v1/patients"), std::nullopt, {});
    model.setPatients(ApiClient::itemsOf(ApiClient::_parseResponse(reply)));
}

QCoro::Task<> offThreadWay(ApiClient& api, PatientListModel& model) {
    JsonList list = co_await api.getList(QStringLiteral("/v1/patients"));
    auto prepare = [l = std::move(list)]() mutable { return PatientListModel::prepare(std::move(l)); };
    PatientListModel::Prepared prepared = co_await offThread(std::move(prepare));
    model.setPrepared(std::move(prepared));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int patients = 10000, rounds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--patients") == 0)
            patients = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }

    QTemporaryDir dir;
    sanvira::server::ServerOptions so;
    so.port = 0;
    so.dbPath = dir.filePath(QStringLiteral("stall.db")).toStdString();
    so.quiet = true;
    sanvira::server::SanviraServer server(so);
    const int port = server.startInBackground();
    if (port <= 0)
        return 1;
    ScriptedTokenSource tokens;
    tokens.tokens = {QString::fromStdString(
        server.context().tokens->issueIdToken("stall-owner", "stall@example.pe", static_cast<std::int64_t>(std::time(nullptr))))};
    ApiClient api(&tokens, QStringLiteral("http://127.0.0.1:%1").arg(port));
    await(api.get(QStringLiteral("/v1/profile"))); // makes the clinic
    server.context().db->write([&](sanvira::server::store::Connection& db) {
        sanvira::server::store::Statement q(db, "SELECT id FROM clinics");
        q.executeStep();
        const std::string clinic = q.getColumn(0).getString();
        for (int i = 0; i < patients; ++i)
            sanvira::server::rest::records::insertPatient(db, clinic, "Paciente Núñez de prueba " + std::to_string(i), "DNI",
                                                          std::to_string(40000000 + i), std::to_string(900000000 + i));
        return 0;
    });

    StallMeter meter;
    std::vector<double> inlineMs, offMs, revalidatedMs;
    for (int r = 0; r < rounds; ++r) {
        {
            PatientListModel model;
            meter.start();
            await(inlineWay(api, model));
            inlineMs.push_back(meter.stopMs());
        }
        {
            ApiClient fresh(&tokens, api.baseUrl()); // holds no list: the whole reply comes
            PatientListModel model;
            meter.start();
            await(offThreadWay(fresh, model));
            offMs.push_back(meter.stopMs());
            meter.start();
            await(offThreadWay(fresh, model)); // unchanged: 304
            revalidatedMs.push_back(meter.stopMs());
            if (model.count() != patients)
                std::fprintf(stderr, "model holds %d rows\n", model.count());
        }
    }
    std::printf("%d patients, %d rounds; longest UI-thread stall (median of rounds, worst)\n", patients, rounds);
    std::printf("inline       %7.2f ms  %7.2f ms\n", median(inlineMs), *std::max_element(inlineMs.begin(), inlineMs.end()));
    std::printf("off-thread   %7.2f ms  %7.2f ms\n", median(offMs), *std::max_element(offMs.begin(), offMs.end()));
    std::printf("revalidated  %7.2f ms  %7.2f ms\n", median(revalidatedMs),
                *std::max_element(revalidatedMs.begin(), revalidatedMs.end()));
    if (FILE* status = std::fopen("/proc/self/status", "r")) { // the server's caches and the client's lists
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                std::printf("peak resident memory (server and client):%s", line + 6);
        std::fclose(status);
    }
    server.stop();
    return 0;
}
