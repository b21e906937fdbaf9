/*
 * Turns the command line and environment into one ServerOptions and then does a single job: write
 * a backup, restore one, or serve until SIGINT or SIGTERM. All arguments are read before a job
 * starts, so their order does not matter, and the environment can then supply a database or key
 * file that no option named. The checks that span several options come last, because they need the
 * final values. A bad command line exits with 2, a failed job with 1.
 */
#include "http/Backups.h"
#include "http/SanviraServer.h"
#include "store/Backup.h"
#include "store/PgConnection.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/stat.h>
#include <thread>

using sanvira::server::SanviraServer;
using sanvira::server::ServerOptions;

namespace {
// A signal handler receives nothing but the signal number, so it can reach the server only through
// a global. While this is null the handler does nothing.
SanviraServer* g_server = nullptr;

// May interrupt the process at any instruction, so nothing that locks, allocates or prints belongs
// here. The "stopped" message is left to main, after listen() has returned.
void onSignal(int) {
    if (g_server)
        g_server->stop(); // only sets a flag and wakes the poller
}

// Accepts a whole number from 1 to 1000 and leaves `out` untouched otherwise. stoi stops at the
// first character that is not a digit: "8x" gives 8 with `used` 1 against a size of 2, and is
// refused. Empty or overflowing text makes stoi throw, which also ends as false.
bool readCount(const std::string& text, int& out) {
    try {
        std::size_t used = 0;
        const int n = std::stoi(text, &used);
        if (used != text.size() || n < 1 || n > 1000)
            return false;
        out = n;
        return true;
    } catch (...) {
        return false;
    }
}

void usage() {
    std::cerr << "usage: sanvira-server [--host 127.0.0.1] [--port 8787] [--db PATH | :memory: | postgresql://URI]\n"
                 "                      [--db-pool N] [--demo] [--public-url URL] [--user-pool-id ID]\n"
                 "                      [--client-id ID] [--key-file PATH] [--dev-outbox] [--trusted-proxy IP]\n"
                 "                      [--backup-dir DIR]\n"
                 "       sanvira-server --backup FILE [--db ...] [--key-file PATH]\n"
                 "       sanvira-server --restore FILE --db PATH [--key-file PATH]\n"
                 "  --db          a SQLite file (default sanvira.db), :memory:, or a PostgreSQL connection URI\n"
                 "                (environment: SANVIRA_DB); several processes may share one PostgreSQL database\n"
                 "  --db-pool N   PostgreSQL connections per process (default 8; SANVIRA_DB_POOL)\n"
                 "  --key-file    the key that seals the signing keys and billing secrets (SANVIRA_KEY_FILE);\n"
                 "                default beside a SQLite file; required with PostgreSQL, the same file for\n"
                 "                every process of one database\n"
                 "  --dev-outbox  keep the confirmation and recovery codes (no e-mail is sent) and list them\n"
                 "                at GET /dev/outbox; for development only\n"
                 "  --trusted-proxy IP  take the client address from X-Forwarded-For only on requests from IP\n"
                 "  --backup-dir DIR    where POST /v1/admin/backup (the clinic owner) writes backups; made 0700\n"
                 "  --backup FILE  write a consistent copy of the database, while it serves, to FILE (a new file)\n"
                 "                and exit; SQLite through its online backup API, PostgreSQL through pg_dump\n"
                 "  --restore FILE  restore a SQLite backup into the --db path, which must not exist yet, with the\n"
                 "                backed-up database's key file, and exit (PostgreSQL: pg_restore, see docs/deploy.md)\n";
}
} // namespace

int main(int argc, char** argv) {
    // Everything this process creates (the database, its -wal and -shm, the secrets key) is the
    // owner's alone.
    ::umask(077);
    // A file size limit makes a write fail (and the half-written backup be removed) instead of
    // ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    ServerOptions options;
    // dbPath has a default, so its value alone cannot tell whether --db was given; SANVIRA_DB may
    // replace it only when it was not.
    bool dbGiven = false;
    std::string backupFile, restoreFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves `i` past it, so the loop does not read the
        // value as an option of its own. It is taken as it stands, even when it begins with
        // dashes. As the last argument an option has no value, and the process exits with 2.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::cerr << "sanvira-server: " << arg << " needs a value\n";
                std::exit(2);
            }
            out = argv[++i];
        };
        if (arg == "--host") value(options.host);
        else if (arg == "--port") {
            std::string p;
            value(p);
            try {
                options.port = std::stoi(p);
            } catch (...) {
                // -1 lies outside the range checked below, so text without a number and a number
                // too large for an int end in the same message. Port 0 passes that check.
                options.port = -1;
            }
            if (options.port < 0 || options.port > 65535) {
                std::cerr << "sanvira-server: invalid port " << p << "\n";
                return 2;
            }
        } else if (arg == "--db") {
            value(options.dbPath);
            dbGiven = true;
        } else if (arg == "--db-pool") {
            std::string n;
            value(n);
            if (!readCount(n, options.dbPoolSize)) {
                std::cerr << "sanvira-server: invalid pool size " << n << " (1 to 1000)\n";
                return 2;
            }
        }
        else if (arg == "--demo") options.demo = true;
        else if (arg == "--public-url") value(options.publicUrl);
        else if (arg == "--user-pool-id") value(options.userPoolId);
        else if (arg == "--client-id") value(options.clientId);
        else if (arg == "--key-file") value(options.keyFile);
        else if (arg == "--dev-outbox") options.devOutbox = true;
        else if (arg == "--trusted-proxy") value(options.trustedProxy);
        else if (arg == "--backup-dir") value(options.backupDir);
        else if (arg == "--backup") value(backupFile);
        else if (arg == "--restore") value(restoreFile);
        else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::cerr << "sanvira-server: unknown option " << arg << "\n";
            usage();
            return 2;
        }
    }

    if (!backupFile.empty() && !restoreFile.empty()) {
        std::cerr << "sanvira-server: --backup and --restore go one at a time\n";
        return 2;
    }
    // A variable that is set but empty counts as not set, here and for the key file below.
    if (!dbGiven)
        if (const char* env = std::getenv("SANVIRA_DB"); env && *env)
            options.dbPath = env;
    if (options.keyFile.empty())
        if (const char* env = std::getenv("SANVIRA_KEY_FILE"); env && *env)
            options.keyFile = env;
    if (const char* env = std::getenv("SANVIRA_DB_POOL"); env && *env && options.dbPoolSize == ServerOptions{}.dbPoolSize)
        if (!readCount(env, options.dbPoolSize)) {
            std::cerr << "sanvira-server: invalid SANVIRA_DB_POOL " << env << " (1 to 1000)\n";
            return 2;
        }
    // Checked only after the environment was read, since the URI or the key file may come from
    // there, and before the jobs below, so it holds for --backup and --restore as well as for
    // serving.
    if (sanvira::server::store::isPgUri(options.dbPath) && options.keyFile.empty()) {
        // Every process must seal and open with one key; a random one per process would not.
        std::cerr << "sanvira-server: with PostgreSQL, --key-file (or SANVIRA_KEY_FILE) must name the secrets key "
                     "file shared by every server process of the database\n";
        return 1;
    }

    // Runs and returns before a SanviraServer is built, so no port is bound and the command can be
    // used beside a process that is serving.
    if (!backupFile.empty()) {
        try {
            const std::uint64_t bytes = sanvira::server::backupDatabase(options, backupFile);
            std::cout << "sanvira-server: backup written to " << backupFile << " (" << bytes << " bytes)";
            if (sanvira::server::store::isPgUri(options.dbPath))
                std::cout << " by pg_dump, which was given the connection through its environment (PGPASSWORD) "
                             "and a connection string without the password, never a password on its command line";
            std::cout << ".\n" << sanvira::server::keyFileReminder(sanvira::server::keyFileOf(options)) << std::endl;
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "sanvira-server: backup failed: " << e.what() << "; no partial file was left behind\n";
            return 1;
        }
    }
    // The target is options.dbPath, whether --db, SANVIRA_DB or the default set it.
    if (!restoreFile.empty()) {
        try {
            sanvira::server::restoreDatabase(options, restoreFile);
            std::cout << "sanvira-server: " << restoreFile << " restored into " << options.dbPath
                      << ", with the key file " << sanvira::server::keyFileOf(options)
                      << "; lists the desktop clients hold are read again in full." << std::endl;
            return 0;
        } catch (const std::exception& e) {
            std::cerr << "sanvira-server: restore failed: " << e.what() << "; " << options.dbPath
                      << " was left as it was\n";
            return 1;
        }
    }

    try {
        SanviraServer server(options);
        // Binding is a step of its own, so an address that cannot be had is reported before the
        // signal handlers and the second thread exist.
        if (!server.bind()) {
            std::cerr << "sanvira-server: cannot listen on " << options.host << ":" << options.port << ": "
                      << server.bindError() << "\n";
            return 1;
        }
        // Comes after bind() and prints server.port(), since options.port may be 0. On a loopback
        // address the warning is left out.
        if (server.servesOutbox() && !server.context().loopback)
            std::cerr << "sanvira-server: WARNING: --dev-outbox serves every confirmation and recovery code at "
                         "/dev/outbox to anyone who can reach "
                      << options.host << ":" << server.port() << "; use it only on a development machine\n";
        // Set before the handlers are installed: in the other order a signal arriving in between
        // would find null and be lost, and the server would go on serving.
        g_server = &server;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        // listen() keeps this thread busy until the server stops, so the ready message needs
        // another one. std::endl flushes it, so a parent process reading a pipe sees the address
        // at once.
        std::thread announce([&] {
            server.waitUntilReady();
            std::cout << "listening on " << server.baseUrl() << std::endl;
        });
        server.listen();
        // The lambda uses `server` by reference, and destroying a thread that was not joined ends
        // the process, so the join must come before this block is left.
        announce.join();
        // From here on a late signal does nothing, as the server is about to be destroyed.
        g_server = nullptr;
        std::cout << "stopped" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "sanvira-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
