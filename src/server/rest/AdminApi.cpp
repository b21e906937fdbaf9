#include "http/Backups.h"
#include "rest/Errors.h"
#include "rest/Module.h"
#include "store/Backup.h"
#include "store/Database.h"

#include <QLoggingCategory>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

namespace sanvira::server::rest {

namespace {

Q_LOGGING_CATEGORY(lcAdmin, "sanvira.server.admin")

// "sanvira-20260305-143000-123Z": the UTC time to the millisecond, never anything a request sent.
std::string backupName(store::Engine engine) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc {};
    ::gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    char millis[8];
    std::snprintf(millis, sizeof millis, "-%03dZ", static_cast<int>(ms));
    return std::string("sanvira-") + stamp + millis + (engine == store::Engine::postgres ? ".dump" : ".db");
}

} // namespace

void installAdmin(Router& router, Module& m) {
    const std::string folder = m.ctx.options.backupDir;
    if (!folder.empty())
        backup::makeFolder(folder); // a folder that cannot be made stops the start, not a backup later
    // One backup at a time in this process: a second one asked meanwhile would only compete for the disk.
    auto running = std::make_shared<std::mutex>();
    router.authed("POST", "/v1/admin/backup", Area::backups, [&m, folder, running](Call& call) {
        if (folder.empty())
            fail(404, "Las copias de seguridad no están activadas en este servidor (se activan con --backup-dir)");
        if (m.db().engine() == store::Engine::sqlite && m.db().path() == ":memory:")
            fail(404, "Este servidor guarda sus datos en memoria: no hay archivo que copiar");
        std::unique_lock lock(*running, std::try_to_lock);
        if (!lock.owns_lock())
            fail(409, "Ya se está haciendo una copia de seguridad; intente de nuevo cuando termine");
        const std::string name = backupName(m.db().engine());
        std::uint64_t bytes = 0;
        try {
            backup::makeFolder(folder);
            bytes = backupDatabase(m.ctx.options, folder + "/" + name);
        } catch (const backup::Error& e) {
            // The reason names server files only; the answer names none.
            qCWarning(lcAdmin) << "backup failed:" << e.what();
            fail(500, "No se pudo escribir la copia de seguridad en la carpeta de copias del servidor");
        }
        const std::string keyFile = keyFileOf(m.ctx.options);
        Json body{{"file", name},
                  {"size", bytes},
                  {"keyFile", backup::baseName(keyFile)},
                  {"notice", "La copia no incluye el archivo de llave (" + backup::baseName(keyFile) +
                                 ") que sella las credenciales de facturación: guárdelo también, aparte de las "
                                 "copias. Sin él, esta copia no puede abrir esas credenciales."}};
        call.reply(body, 201);
    });
}

} // namespace sanvira::server::rest
