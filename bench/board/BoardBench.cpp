// The boards' server under load: submissions accepted a second over loopback (HTTP, the checks, the
// insert), and runs verified a second on one core (a headless replay of a whole battle in a child
// process, and the verdict). The database is a SQLite file in a scratch folder, or the PostgreSQL that
// SQUADRUN_BENCH_POSTGRES names.
#include "Api.h"
#include "Store.h"
#include "Verifier.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

// One set-up serves both benchmarks: a single battle is played and kept in memory, then a server
// on its own thread takes it over HTTP while the verifier is handed the same two strings directly.
// Members are destroyed in reverse order, so the store goes before the pool it was built on.
struct Fixture {
    std::string folder;
    std::string recording;
    std::string report;
    std::unique_ptr<board::Pool> pool;
    std::unique_ptr<board::Store> store;
    httplib::Server server;
    std::thread listener;
    int port = 0;

    Fixture() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "squadrun-board-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so afterwards `pattern` holds the real folder name.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder");
        folder = pattern;
        // One bot battle from a first-run save: its recording and its own report.
        const std::string command = std::string("'") + SQUADRUN_EXE +
                                    "' --headless --mute --autoplay --frames 20000" +
                                    " --clock 1700000000 --save-from /dev/null --record '" + folder +
                                    "/run.txt' --run-report '" + folder + "/report.json' >/dev/null 2>&1";
        // std::system returns only after the game has exited, so both files can be read straight
        // away.
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the game did not play: " + command);
        recording = read(folder + "/run.txt");
        report = nlohmann::json::parse(read(folder + "/report.json")).dump(); // one line: it goes in a header
        const char* pg = std::getenv("SQUADRUN_BENCH_POSTGRES");
        // An unset variable and an empty one both fall back to the SQLite file.
        pool = std::make_unique<board::Pool>(pg && *pg ? std::string(pg) : folder + "/board.db");
        store = std::make_unique<board::Store>(*pool);
        store->migrate();
        board::ApiConfig api;
        api.submissionsPerMinute = 0;
        api.readsPerMinute = 0;
        board::installRoutes(server, *store, api);
        // Binding here, before the thread starts, lets the system pick a free port and makes it
        // known to the clients.
        port = server.bind_to_any_port("127.0.0.1");
        listener = std::thread([this] { server.listen_after_bind(); });
        // listen_after_bind blocks its thread, so wait here until the server reports that it is
        // running.
        while (!server.is_running())
            std::this_thread::yield();
    }
    ~Fixture() {
        // Stopping makes the listener return. Without it the join would wait forever, and
        // destroying an unjoined thread ends the process.
        server.stop();
        listener.join();
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

Fixture& fixture() {
    // Built on the first call only; benchmark threads arriving together wait for that one
    // construction.
    static Fixture f;
    return f;
}

void BM_SubmissionsAccepted(benchmark::State& state) {
    Fixture& f = fixture();
    httplib::Client client("127.0.0.1", f.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    const httplib::Headers headers = {{"X-Run-Report", f.report}};
    // With 8 threads the names run from bench0 to bench7.
    const std::string path = "/api/runs?name=bench" + std::to_string(state.thread_index()) + "&board=all";
    for (auto _ : state) {
        auto res = client.Post(path, headers, f.recording, "text/plain");
        // An empty result means no HTTP response came, so it is tested before the status is read.
        if (!res || res->status != 202) {
            state.SkipWithError("a submission was not accepted");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["recording_bytes"] = static_cast<double>(f.recording.size());
}
// Real time counts the wait for the server, which the client threads' CPU time would miss.
BENCHMARK(BM_SubmissionsAccepted)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

void BM_RunsVerified(benchmark::State& state) {
    Fixture& f = fixture();
    board::VerifierConfig config;
    config.game = SQUADRUN_EXE;
    config.tempRoot = f.folder;
    board::QueuedRun run{1, "bench", "all", f.recording, f.report};
    for (auto _ : state) {
        // The clock value is the one the battle was recorded with.
        const board::Verdict verdict = board::verify(run, config, 1700000000);
        if (!verdict.verified) {
            state.SkipWithError(("the run was rejected: " + verdict.reason).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RunsVerified)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
