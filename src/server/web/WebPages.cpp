#include "web/WebPages.h"

#include <httplib.h>

#include <QCryptographicHash>

#include <memory>
#include <string>
#include <vector>

namespace sanvira::server::web {

namespace {

// The headers of everything the pages load. The portal page carries its token in the address:
// no-referrer keeps it out of any Referer header, and no-store keeps the page out of caches.
void secure(httplib::Response& res, const char* cacheControl) {
    res.set_header("Content-Security-Policy", kContentSecurityPolicy);
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("X-Frame-Options", "DENY");
    res.set_header("Cache-Control", cacheControl);
}

// An asset's address names its content, so a browser may keep it for good and a new build is
// fetched anew.
std::string version(std::string_view body) {
    return QCryptographicHash::hash(QByteArrayView(body.data(), static_cast<qsizetype>(body.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .left(12)
        .toStdString();
}

struct Pages {
    std::vector<std::string> versions; // of kAssets, in order
    std::string css;
    std::string js;
    std::string portal;
    std::string booking;
};

// The shell of a page: the script builds everything else from the /v1 answers, inserting every
// value as text.
std::string shell(const std::string& page, const std::string& title, const std::string& css, const std::string& js) {
    return "<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<meta name=\"referrer\" content=\"no-referrer\">\n"
           "<meta name=\"theme-color\" content=\"#0B4F4F\">\n"
           "<title>" + title + "</title>\n"
           "<link rel=\"icon\" href=\"data:,\">\n"
           "<link rel=\"stylesheet\" href=\"" + css + "\">\n"
           "<script src=\"" + js + "\" defer></script>\n"
           "</head>\n<body data-page=\"" + page + "\">\n"
           "<div id=\"app\"><div class=\"center\"><div class=\"spinner\" role=\"progressbar\" "
           "aria-label=\"Cargando\"></div></div></div>\n"
           "<noscript><p class=\"noscript\">Para ver esta página active JavaScript en su navegador.</p></noscript>\n"
           "</body>\n</html>\n";
}

Pages makePages() {
    Pages p;
    for (std::size_t i = 0; i < kAssetCount; ++i) {
        const std::string name = kAssets[i].name;
        p.versions.push_back(version(kAssets[i].body));
        const std::string address = "/web/" + name + "?v=" + p.versions.back();
        if (name == "sanvira.css")
            p.css = address;
        else if (name == "sanvira.js")
            p.js = address;
    }
    p.portal = shell("portal", "Portal del paciente", p.css, p.js);
    p.booking = shell("booking", "Reservar cita", p.css, p.js);
    return p;
}

} // namespace

void install(ServerContext&, httplib::Server& http) {
    auto pages = std::make_shared<const Pages>(makePages());
    // The token is read by the script from the address; the page itself is the same for every link.
    http.Get("/patient/view", [pages](const httplib::Request&, httplib::Response& res) {
        secure(res, "no-store");
        res.set_content(pages->portal, "text/html; charset=utf-8");
    });
    http.Get(R"(/reservar/([^/]+))", [pages](const httplib::Request&, httplib::Response& res) {
        secure(res, "no-cache");
        res.set_content(pages->booking, "text/html; charset=utf-8");
    });
    http.Get(R"(/web/([A-Za-z0-9_.-]+))", [pages](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1].str();
        for (std::size_t i = 0; i < kAssetCount; ++i) {
            if (name != kAssets[i].name)
                continue;
            const bool current = req.has_param("v") && req.get_param_value("v") == pages->versions[i];
            secure(res, current ? "public, max-age=31536000, immutable" : "no-cache");
            res.set_content(std::string(kAssets[i].body), kAssets[i].contentType);
            return;
        }
        res.status = 404;
        secure(res, "no-store");
        sendError(res, 404, "Ruta no encontrada");
    });
}

} // namespace sanvira::server::web
