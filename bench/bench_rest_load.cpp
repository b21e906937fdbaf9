// Load driver for the REST interface: the real server on loopback with a database on disk,
// 1,000 patients, and N concurrent clients that read the patient list and create appointments.
// Bounded by time and by request count; prints requests per second and latency percentiles.
//
//   bench_rest_load [--clients 20] [--seconds 20] [--max-requests 20000] [--patients 1000]
//                   [--read-share 50] [--rate 0] [--db PATH | --db postgresql://URI]
//                   [--processes N --server-bin PATH] [--revalidate 1] [--read-path PATH]
//
// --rate 0 runs every client flat out (the throughput); --rate R paces the clients to R requests
// per second in all (the latency at a steady load). With --processes N (PostgreSQL only) the
// load goes round-robin to N separate sanvira-server processes on the one database, sharing a
// key file; the in-process server then only seeds and mints the token. With --revalidate 1 a list
// read sends If-None-Match with the tag the client holds, as the desktop's silent refreshes do.
// --read-path /v1/clinical-records reads the consultations instead (one seeded per patient), each
// read leaving its entry in the access record.

#include "http/SanviraServer.h"
#include "idp/TokenService.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <latch>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using Json = sanvira::server::Json;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    int clients = 20;
    int seconds = 20;
    long maxRequests = 20000;
    int patients = 1000;
    int readShare = 50; // percent of requests that read the patient list
    double rate = 0;    // requests per second in all; 0: as fast as possible
    std::string db;
    int processes = 0;
    std::string serverBin;
    bool revalidate = false; // list reads send the tag they hold, as the desktop's silent refresh does
    std::string readPath = "/v1/patients";
};

struct Sample {
    bool read;
    bool ok;
    double ms;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto idx = static_cast<std::size_t>(std::min<double>(static_cast<double>(v.size() - 1), p / 100.0 * static_cast<double>(v.size())));
    return v[idx];
}

void report(const char* label, const std::vector<Sample>& samples, bool wantRead, bool all, double seconds) {
    std::vector<double> ms;
    long errors = 0;
    for (const Sample& s : samples) {
        if (!all && s.read != wantRead)
            continue;
        ms.push_back(s.ms);
        errors += !s.ok;
    }
    std::printf("%-22s %8zu req %9.1f req/s  p50 %6.1f ms  p95 %6.1f ms  p99 %6.1f ms  max %7.1f ms  errors %ld\n", label,
                ms.size(), static_cast<double>(ms.size()) / seconds, percentile(ms, 50), percentile(ms, 95),
                percentile(ms, 99), ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), errors);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const char* v = argv[i + 1];
        if (k == "--clients") o.clients = std::max(1, std::atoi(v));
        else if (k == "--seconds") o.seconds = std::clamp(std::atoi(v), 1, 600);
        else if (k == "--max-requests") o.maxRequests = std::max(1L, std::atol(v));
        else if (k == "--patients") o.patients = std::max(1, std::atoi(v));
        else if (k == "--read-share") o.readShare = std::clamp(std::atoi(v), 0, 100);
        else if (k == "--rate") o.rate = std::max(0.0, std::atof(v));
        else if (k == "--db") o.db = v;
        else if (k == "--processes") o.processes = std::clamp(std::atoi(v), 0, 16);
        else if (k == "--server-bin") o.serverBin = v;
        else if (k == "--revalidate") o.revalidate = std::atoi(v) != 0;
        else if (k == "--read-path") o.readPath = v;
        else {
            std::fprintf(stderr, "unknown option %s\n", k.c_str());
            return 2;
        }
    }

    QTemporaryDir dir;
    sanvira::server::ServerOptions so;
    so.host = "127.0.0.1";
    so.port = 0;
    so.dbPath = o.db.empty() ? dir.filePath(QStringLiteral("load.db")).toStdString() : o.db;
    so.quiet = true;
    if (o.processes > 0) {
        if (o.serverBin.empty() || o.db.rfind("postgres", 0) != 0) {
            std::fprintf(stderr, "--processes needs --server-bin and a postgresql:// --db\n");
            return 2;
        }
        so.keyFile = dir.filePath(QStringLiteral("secrets.key")).toStdString();
        so.publicUrl = "http://127.0.0.1:8080"; // as behind one proxy: the tokens' issuer for every process
    }
    sanvira::server::SanviraServer server(so);
    const int port = server.startInBackground();
    if (port <= 0) {
        std::fprintf(stderr, "cannot start the server\n");
        return 1;
    }
    const std::string token =
        server.context().tokens->issueIdToken("load-owner", "load@example.pe", static_cast<std::int64_t>(std::time(nullptr)));
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};

    // The clinic with its patient register.
    std::vector<std::string> patientIds;
    {
        httplib::Client c("127.0.0.1", port);
        c.set_keep_alive(true);
        for (int i = 0; i < o.patients; ++i) {
            char dni[16], phone[16];
            std::snprintf(dni, sizeof dni, "%08d", 10000000 + i);
            std::snprintf(phone, sizeof phone, "9%08d", i);
            const Json body{{"nombre", "Paciente de prueba " + std::to_string(i)},
                            {"documentType", "DNI"},
                            {"documentNumber", dni},
                            {"telefono", phone}};
            auto res = c.Post("/v1/patients", auth, body.dump(), "application/json");
            if (!res || res->status != 201) {
                std::fprintf(stderr, "seeding failed at patient %d\n", i);
                return 1;
            }
            patientIds.push_back(Json::parse(res->body)["id"].get<std::string>());
            if (o.readPath == "/v1/clinical-records") {
                const Json record{{"pacienteId", patientIds.back()}, {"diagnostico", "Control"}, {"cie10", "Z00.0"}};
                auto made = c.Post("/v1/clinical-records", auth, record.dump(), "application/json");
                if (!made || made->status != 201) {
                    std::fprintf(stderr, "seeding failed at the record of patient %d\n", i);
                    return 1;
                }
            }
        }
        auto list = c.Get(o.readPath, auth);
        std::printf("seeded %d patients; %s is %zu bytes\n", o.patients, o.readPath.c_str(), list ? list->body.size() : 0);
    }

    // The separate server processes, started once the schema and the signing key exist.
    std::vector<QProcess*> children;
    std::vector<int> ports{port};
    if (o.processes > 0) {
        ports.clear();
        for (int i = 0; i < o.processes; ++i) {
            auto* child = new QProcess(&app);
            child->setProcessChannelMode(QProcess::MergedChannels);
            child->start(QString::fromStdString(o.serverBin),
                         {QStringLiteral("--db"), QString::fromStdString(o.db), QStringLiteral("--key-file"),
                          QString::fromStdString(so.keyFile), QStringLiteral("--port"), QStringLiteral("0"),
                          QStringLiteral("--public-url"), QString::fromStdString(so.publicUrl),
                          QStringLiteral("--db-pool"), QStringLiteral("8")});
            int childPort = 0;
            while (childPort == 0 && child->waitForReadyRead(10000)) {
                const QByteArray out = child->readAll();
                const int at = out.indexOf("listening on http://127.0.0.1:");
                if (at >= 0)
                    childPort = out.mid(at + 30).trimmed().toInt();
            }
            if (childPort <= 0) {
                std::fprintf(stderr, "server process %d did not start\n", i);
                return 1;
            }
            children.push_back(child);
            ports.push_back(childPort);
        }
        std::printf("%d server processes on one database\n", o.processes);
    }

    std::printf("load: %d clients, %d%% list reads, %s, at most %d s and %ld requests\n", o.clients, o.readShare,
                o.rate > 0 ? ("paced to " + std::to_string(static_cast<int>(o.rate)) + " req/s").c_str() : "flat out",
                o.seconds, o.maxRequests);
    std::atomic<long> issued{0};
    std::mutex samplesMutex;
    std::vector<Sample> samples;
    samples.reserve(static_cast<std::size_t>(o.maxRequests));
    // Every client connects (one request) before the clock starts, as open desktops already are.
    std::latch connected(o.clients + 1);
    Clock::time_point start, deadline;
    std::vector<std::thread> threads;
    for (int t = 0; t < o.clients; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", ports[static_cast<std::size_t>(t) % ports.size()]);
            c.set_keep_alive(true);
            c.set_read_timeout(30, 0);
            c.set_tcp_nodelay(true); // as the desktop client does: no Nagle wait between headers and body
            c.Get("/v1/profile", auth);
            connected.arrive_and_wait();
            std::mt19937 rng(static_cast<unsigned>(t) * 7919u + 17u);
            std::vector<Sample> mine;
            std::string held; // the tag of the list this client last received
            // Paced clients start spread over one interval and then keep their own schedule.
            const auto interval = o.rate > 0 ? std::chrono::duration<double>(o.clients / o.rate) : std::chrono::duration<double>(0);
            auto next = start + std::chrono::duration_cast<Clock::duration>(interval * (static_cast<double>(t) / o.clients));
            while (Clock::now() < deadline && issued.fetch_add(1) < o.maxRequests) {
                if (o.rate > 0) {
                    std::this_thread::sleep_until(next);
                    next += std::chrono::duration_cast<Clock::duration>(interval);
                }
                const bool read = static_cast<int>(rng() % 100) < o.readShare;
                const auto t0 = Clock::now();
                bool ok = false;
                if (read) {
                    httplib::Headers headers = auth;
                    if (o.revalidate && !held.empty())
                        headers.emplace("If-None-Match", held);
                    auto res = c.Get(o.readPath, headers);
                    ok = res && (res->status == 200 || (res->status == 304 && !held.empty()));
                    if (res && res->status == 200)
                        held = res->get_header_value("ETag");
                } else {
                    const std::string& pid = patientIds[rng() % patientIds.size()];
                    const int slot = static_cast<int>(rng() % 20);
                    char time[8];
                    std::snprintf(time, sizeof time, "%02d:%02d", 8 + slot / 2, (slot % 2) * 30);
                    const Json body{{"pacienteId", pid}, {"fecha", "2030-01-" + std::string(rng() % 2 ? "14" : "15")},
                                    {"hora", time}, {"motivo", "Carga"}, {"estado", "pendiente"}};
                    auto res = c.Post("/v1/appointments", auth, body.dump(), "application/json");
                    ok = res && res->status == 201;
                }
                mine.push_back({read, ok, std::chrono::duration<double, std::milli>(Clock::now() - t0).count()});
            }
            std::lock_guard lock(samplesMutex);
            samples.insert(samples.end(), mine.begin(), mine.end());
        });
    }
    const std::clock_t cpuStart = std::clock();
    start = Clock::now();
    deadline = start + std::chrono::seconds(o.seconds);
    connected.arrive_and_wait();
    for (auto& th : threads)
        th.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    long errors = 0;
    for (const Sample& s : samples)
        errors += !s.ok;
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    // CPU per request (server and clients together) is steadier than latency on a busy machine.
    std::printf("ran %.1f s; %.2f ms of CPU per request\n", seconds, samples.empty() ? 0.0 : cpuMs / static_cast<double>(samples.size()));
    report("all", samples, false, true, seconds);
    report(("GET " + o.readPath).c_str(), samples, true, false, seconds);
    report("POST /v1/appointments", samples, false, false, seconds);
    // Resident memory of this process: the in-process server with its caches, and the clients.
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "VmRSS:", 6) == 0)
                std::printf("resident memory (server and clients):%s", line + 6);
        std::fclose(status);
    }
    for (QProcess* child : children) {
        child->terminate();
        child->waitForFinished(5000);
    }
    server.stop();
    return errors ? 1 : 0;
}
