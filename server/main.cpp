// squadrun-server: the boards. It takes runs over HTTP, queues them in the database, replays each one
// headless in a child process of the game and puts the verified ones on the daily and all-time boards.
#include "Api.h"
#include "Profile.h"
#include "Rules.h"
#include "Store.h"
#include "Verifier.h"

#include <CLI/CLI.hpp>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace {

// The one stop signal of the process: the signal handler and main's failed starts set it, each
// worker reads it between runs, and main's waiting loop polls it. Setting it wakes nobody, so a
// stop takes effect at the next read.
std::atomic<bool> stopping{false};

// Only stores the flag, because little else is allowed inside a signal handler; stopping the
// server and joining the threads is left to main.
void onSignal(int) {
    stopping = true;
}

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Gives the folder of the running binary whatever the working directory is, so the default game
// path is found beside the server. If the link cannot be read, the error code replaces an
// exception and "." is used.
std::string programFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : self.parent_path().string();
}

// Each pass claims one run, replays it and stores the verdict, or releases the claim on an
// exception. The stop flag is not looked at during a replay, so shutting down waits for the
// current one to end.
void work(board::Store& store, const board::VerifierConfig& config, const std::string& name) {
    while (!stopping) {
        std::optional<board::Store::Claim> taken;
        try {
            // The optional lives outside the try so that the claim is still there for the later
            // handler that releases it.
            taken.emplace(store.claim(name));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "squadrun-server: %s: %s\n", name.c_str(), e.what());
            std::this_thread::sleep_for(std::chrono::seconds(1));
            continue;
        }
        board::Store::Claim& claim = *taken;
        if (!claim.run) {
            store.waitForWork(250);
            continue;
        }
        try {
            // verify takes seconds and finish milliseconds: 5999 ms is passed here as 5. The clock
            // is read again for finish, so the stored time includes the replay.
            const board::Verdict verdict = board::verify(*claim.run, config, nowMs() / 1000);
            store.finish(claim, verdict, nowMs());
        } catch (const std::exception& e) {
            // The server's own trouble (no game program, no temporary folder, the database): the run
            // stays queued for a later try.
            std::fprintf(stderr, "squadrun-server: %s: run %lld: %s\n", name.c_str(),
                         static_cast<long long>(claim.run->id), e.what());
            store.release(claim);
            // Without this pause a lasting fault, such as a missing game program, could have the
            // same run claimed and failed in a tight loop.
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    CLI::App cli{"The boards' server: takes runs, replays them and shows the verified ones"};
    std::string db, listen = "127.0.0.1:8080", dailyProfile, today;
    int workers = 1;
    bool noListen = false;
    board::VerifierConfig verifier;
    board::ApiConfig api;
    // Set before the options are declared, so --help shows it as the default and --game can
    // replace it.
    verifier.game = programFolder() + "/squadrun";
    int maxBodyMb = 8;
    cli.add_option("--db", db, "A SQLite database file, or a postgresql:// URL")
        ->required()
        ->type_name("FILE|URL");
    cli.add_option("--listen", listen, "Address and port to serve on; port 0 picks a free one")
        ->type_name("HOST:PORT")
        ->capture_default_str();
    cli.add_flag("--no-listen", noListen, "Serve nothing: only verify (more workers on a PostgreSQL board)");
    cli.add_option("--workers", workers, "Verifying workers (on SQLite at most 1)")
        ->check(CLI::Range(0, 256))
        ->capture_default_str();
    cli.add_option("--game", verifier.game, "The game program that replays runs")->capture_default_str();
    cli.add_option("--res", verifier.resDir, "The game's resource folder (default: the game's own)");
    cli.add_option("--daily-profile", dailyProfile,
                   "Upgrade levels of the daily run (default: every one at 1)")
        ->type_name("PROFILE");
    cli.add_option("--rate-limit", api.submissionsPerMinute, "Submissions a client may make a minute; 0: any")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    cli.add_option("--max-body", maxBodyMb, "Largest recording in MB")
        ->check(CLI::Range(1, 64))
        ->capture_default_str();
    cli.add_option("--cpu-limit", verifier.limits.cpuSeconds, "A replay's processor time in seconds")
        ->check(CLI::Range(1, 3600))
        ->capture_default_str();
    cli.add_option("--wall-limit", verifier.limits.wallSeconds, "A replay's time in seconds")
        ->check(CLI::Range(1, 7200))
        ->capture_default_str();
    cli.add_option("--memory-limit", verifier.limits.memoryMb, "A replay's resident memory in MB")
        ->check(CLI::Range(16, 1 << 20))
        ->capture_default_str();
    cli.add_option("--today", today, "The day the server takes as today (YYYY-MM-DD; default: the clock's)");
    int64_t removeId = 0;
    CLI::App* remove =
        cli.add_subcommand("remove", "Remove a run from the boards (only from this command line)");
    remove->add_option("ID", removeId, "The run's id")->required();
    // Returns from main on a bad option and also after --help, so nothing below runs in those
    // cases.
    CLI11_PARSE(cli, argc, argv);

    if (!today.empty()) {
        if (!board::dayStart(today)) {
            std::cerr << "squadrun-server: --today: expected YYYY-MM-DD, got " << today << "\n";
            return 2;
        }
        // Both sides get the same day, so submissions and replays are judged by one date. Without
        // --today the verifier's optional stays empty.
        verifier.today = api.today = today;
    }
    if (!dailyProfile.empty()) {
        const auto profile = app::loadProfile(dailyProfile);
        if (!profile.profile) {
            std::cerr << "squadrun-server: --daily-profile: " << profile.error << "\n";
            return 2;
        }
        verifier.dailyLevels = profile.profile->levels;
        verifier.dailyProfile = api.dailyProfile = profile.profile->name;
    }
    // Megabytes to bytes: the default 8 becomes 8388608.
    api.maxBody = static_cast<size_t>(maxBodyMb) << 20;
    const bool pg = board::isPostgresUrl(db);
    // Zero workers pass on either database; this process then queues runs without verifying them.
    if (!pg && workers > 1) {
        std::cerr << "squadrun-server: --workers: a SQLite board has one worker, the server's own\n";
        return 2;
    }
    if (!pg && noListen) {
        std::cerr << "squadrun-server: --no-listen: a SQLite board's only worker is the server's own\n";
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    verifier.tempRoot = tmp && *tmp ? tmp : "/tmp";

    board::Pool pool(db);
    board::Store store(pool);
    try {
        store.migrate();
        // True when the subcommand was given. It needs the migrated tables but no game program,
        // and returns before any worker or socket exists.
        if (*remove) {
            if (!store.remove(removeId)) {
                std::cerr << "squadrun-server: no run " << removeId << "\n";
                return 1;
            }
            std::cout << "removed run " << removeId << "\n";
            return 0;
        }
        // Must come before the workers start, so that no claim of this process can be taken for an
        // abandoned one.
        store.requeueAbandoned();
    } catch (const std::exception& e) {
        std::cerr << "squadrun-server: " << e.what() << "\n";
        return 1;
    }
    if (access(verifier.game.c_str(), X_OK) != 0 && workers > 0) {
        std::cerr << "squadrun-server: --game: cannot run " << verifier.game << "\n";
        return 1;
    }

    // A client that hangs up early then causes a failed write instead of killing the whole server.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    // The workers hold references to store and verifier, and destroying an unjoined thread ends
    // the program, so every return from here on must first set stopping and join them.
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i)
        threads.emplace_back(work, std::ref(store), std::cref(verifier),
                             "worker-" + std::to_string(getpid()) + "-" + std::to_string(i + 1));

    httplib::Server server;
    std::thread listener;
    if (!noListen) {
        board::installRoutes(server, store, api);
        const size_t colon = listen.rfind(':');
        // Stays -1 when there is no colon or no number after it, which the range check below turns
        // into the usage error.
        int port = -1;
        if (colon != std::string::npos) {
            try {
                port = std::stoi(listen.substr(colon + 1));
            } catch (const std::exception&) {
            }
        }
        const std::string host = colon == std::string::npos ? "" : listen.substr(0, colon);
        if (host.empty() || port < 0 || port > 65535) {
            std::cerr << "squadrun-server: --listen: expected HOST:PORT, got " << listen << "\n";
            stopping = true;
            for (auto& t : threads)
                t.join();
            return 2;
        }
        // Both ways of binding end in one rule: a positive port is bound, anything else failed.
        // For port 0 the variable receives the port actually picked.
        if (port == 0)
            port = server.bind_to_any_port(host);
        else if (!server.bind_to_port(host, port))
            port = -1;
        if (port <= 0) {
            std::cerr << "squadrun-server: cannot listen on " << listen << "\n";
            stopping = true;
            for (auto& t : threads)
                t.join();
            return 1;
        }
        // Printed after binding and flushed at once, so whoever started the server with port 0 can
        // read the real port here.
        std::cout << "listening on " << host << ":" << port << std::endl;
        // listen_after_bind blocks until the server stops, so it gets its own thread and main
        // stays free to watch the flag.
        listener = std::thread([&server] { server.listen_after_bind(); });
    }
    while (!stopping)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The order matters: stop makes the listener's call return, and only then can it be joined.
    // With --no-listen there is no listener thread, hence the joinable check.
    server.stop();
    if (listener.joinable()) listener.join();
    for (auto& t : threads)
        t.join();
    return 0;
}
