// The patient pages on loopback: the time the server takes to answer each page (the HTML shell)
// and its script, over one kept-alive connection (the /v1 answers are rate limited per address);
// and what a phone downloads for a first view, with and without compression (printed once, in
// bytes).
//
//   bench_patient_pages [-iterations N]
//
// The demo clinic is the data: its logo travels inside the view and the booking info.

#include "http/SanviraServer.h"
#include "idp/IdpStore.h"
#include "idp/TokenService.h"
#include "seed/DemoSeed.h"

#include <httplib.h>

#include <QTest>

#include <cstdio>
#include <ctime>
#include <memory>
#include <regex>
#include <string>

using Json = sanvira::server::Json;

class BenchPatientPages : public QObject {
    Q_OBJECT

    std::unique_ptr<sanvira::server::SanviraServer> m_server;
    std::unique_ptr<httplib::Client> m_http;
    std::string m_portal;  // the portal page's address, with its token
    std::string m_token;
    std::string m_booking = std::string("/reservar/") + sanvira::server::seed::kDemoSlug;

    std::string body(const std::string& path, const httplib::Headers& headers = {}) {
        auto res = m_http->Get(path, headers);
        if (!res || res->status != 200)
            qFatal("GET %s failed", path.c_str());
        return res->body;
    }

    // The assets a page names, in the order it names them.
    static std::vector<std::string> assets(const std::string& html) {
        std::vector<std::string> out;
        static const std::regex ref("(?:href|src)=\"(/web/[^\"]+)\"");
        for (std::sregex_iterator it(html.begin(), html.end(), ref), end; it != end; ++it)
            out.push_back((*it)[1].str());
        return out;
    }

    // Everything a first view downloads: the page, its style sheet and script, and the first /v1
    // answer the script asks for (the logo travels inside it).
    std::size_t firstView(const std::string& page, const std::string& data, const httplib::Headers& headers) {
        const std::string html = body(page, headers);
        std::size_t total = html.size();
        for (const std::string& asset : assets(body(page)))
            total += body(asset, headers).size();
        return total + body(data, headers).size();
    }

private Q_SLOTS:
    void initTestCase() {
        sanvira::server::ServerOptions options;
        options.dbPath = ":memory:";
        options.port = 0;
        options.quiet = true;
        options.demo = true;
        m_server = std::make_unique<sanvira::server::SanviraServer>(options);
        const int port = m_server->startInBackground();
        m_http = std::make_unique<httplib::Client>("127.0.0.1", port);
        m_http->set_keep_alive(true);
        m_http->set_decompress(false); // to count the compressed bytes
        sanvira::server::idp::IdpStore accounts(*m_server->context().db);
        const auto owner = accounts.findByUsername(sanvira::server::seed::kDemoOwnerEmail);
        QVERIFY(owner);
        const std::string idToken = m_server->context().tokens->issueIdToken(
            owner->sub, sanvira::server::seed::kDemoOwnerEmail, static_cast<std::int64_t>(std::time(nullptr)));
        const httplib::Headers auth{{"Authorization", "Bearer " + idToken}};
        const Json patients = Json::parse(m_http->Get("/v1/patients", auth)->body);
        const std::string patientId = patients["items"][0]["id"].get<std::string>();
        auto made = m_http->Post("/v1/portal/tokens", auth, Json{{"patientId", patientId}}.dump(), "application/json");
        QVERIFY(made && made->status == 201);
        m_token = Json::parse(made->body)["token"].get<std::string>();
        m_portal = "/patient/view?token=" + m_token;

        const httplib::Headers plain;
        const httplib::Headers gzip{{"Accept-Encoding", "gzip"}};
        const std::string view = "/v1/portal/view?token=" + m_token;
        const std::string info = std::string("/v1/public/booking/") + sanvira::server::seed::kDemoSlug;
        std::printf("portal page: %zu B; first view in all: %zu B, with gzip %zu B\n", body(m_portal).size(),
                    firstView(m_portal, view, plain), firstView(m_portal, view, gzip));
        std::printf("booking page: %zu B; first view in all: %zu B, with gzip %zu B\n", body(m_booking).size(),
                    firstView(m_booking, info, plain), firstView(m_booking, info, gzip));
        for (const std::string& asset : assets(body(m_portal)))
            std::printf("  %s: %zu B, with gzip %zu B\n", asset.c_str(), body(asset).size(), body(asset, gzip).size());
        std::printf("  portal view: %zu B; booking info: %zu B\n", body(view).size(), body(info).size());
    }

    void cleanupTestCase() {
        m_http.reset();
        m_server.reset();
    }

    void portalPage() {
        QBENCHMARK { body(m_portal); }
    }

    void bookingPage() {
        QBENCHMARK { body(m_booking); }
    }

    void script() {
        const std::string js = assets(body(m_portal)).back();
        QBENCHMARK { body(js); }
    }
};

QTEST_GUILESS_MAIN(BenchPatientPages)
#include "bench_patient_pages.moc"
