/*
 * Measures how upgrade profiles fare by playing bot battles in child processes and turning their
 * JSON reports into tables, charts and a page. runBalance settles the profiles and the plan,
 * checks the output folder and hands over to playRuns, which fills a grid indexed by profile and
 * then by run. runs.csv is printed from that grid, while the summaries derived from it feed the
 * other table, the page and the charts. A marker file is written before the first run and removed
 * after the last output, so a failure in between leaves it lying there. Exit status 2 means
 * refused input, 1 a failure while working.
 */
#include "Balance.h"

#include "BalanceCharts.h"
#include "OutputGuard.h"
#include "Profile.h"
#include "TemporaryFolders.h"
#include "UserFolders.h"

#include "base/WholeFile.h"
#include "shell/GameNames.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program. spawn passes it on, so each child gets this
// process's environment.
extern char** environ;

namespace app {

namespace fs = std::filesystem;

namespace {

// Clocks of the runs: run i of every profile starts at the same clock, so profiles meet the same fields.
constexpr int64_t kClockStride = 977;

// The order matters: runsCsv prints these as headings and the counters of `pickups` by index
// beneath them, so name k must describe entry k of the array a child reports.
const char* const kPickupNames[11] = {"weapon_1", "weapon_2",  "weapon_3",    "weapon_4",
                                      "weapon_5", "weapon_6",  "medical_kit", "speed_up",
                                      "shell",    "fire_rate", "helicopter"};

// Gives five profiles: all-1 to all-3, guns-3 and captain-3. The progression chart finds its
// earning rates by the names "all-1" and "all-2", so a renamed profile would leave that curve
// without a rate.
std::vector<Profile> builtInProfiles() {
    std::vector<Profile> out;
    for (int level = 1; level <= 3; ++level) {
        Profile p;
        p.name = "all-" + std::to_string(level);
        p.levels.fill(level);
        out.push_back(p);
    }
    Profile guns;
    guns.name = "guns-3";
    // `levels` is matched to upgrades::kAll by position: levels[i] is the level of kAll[i]. The
    // upgrades of other tabs keep Profile's default.
    for (size_t i = 0; i < upgrades::kAll.size(); ++i)
        if (upgrades::kAll[i].tab == upgrades::Tab::Guns) guns.levels[i] = upgrades::kTopLevel;
    out.push_back(guns);
    Profile captain;
    captain.name = "captain-3";
    for (size_t i = 0; i < upgrades::kAll.size(); ++i)
        if (upgrades::kAll[i].tab == upgrades::Tab::Captain) captain.levels[i] = upgrades::kTopLevel;
    out.push_back(captain);
    return out;
}

// The link under /proc names the running binary whatever argv[0] holds, which matters when the
// program was found through PATH. When the link cannot be read, argv[0] is made absolute against
// the current folder instead.
std::string selfPath(const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) exe = fs::absolute(argv0 ? argv0 : "squadrun", ec);
    return exe.string();
}

// Infinity has to be tested before isfinite, which it would fail too, ending as an empty cell.
// What is left for the second test is NaN. With one digit, 7.25 minutes of an endless price print
// as "never" only if the value itself is infinite.
std::string fixed(double v, int digits) {
    if (std::isinf(v)) return "never"; // no coins earned at all
    if (!std::isfinite(v)) return "";
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(digits);
    out << v;
    return out.str();
}

// Works in one pass over the input, so the ampersands that the replacements bring in are not
// escaped again. A single quote passes unchanged: the result is meant for element text and
// double-quoted attributes.
std::string htmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// A comma, quote or line feed puts the field in quotes and doubles the quotes inside it, so a,b is
// written as "a,b". Other text is returned as it is.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Copies of a task go from the queue into the map of running children and out again, so `profile`
// and `run` must be enough to find its cell in the results. `pid` stays -1 until startRun has
// tried to start a child.
struct Task {
    size_t profile = 0;
    int64_t run = 0;
    int64_t clock = 0;
    std::shared_ptr<TemporaryFolder> save; // the run's save folder, gone with the last copy of the task
    std::string folder;
    pid_t pid = -1;
};

// The child's command line: one bot battle from the profile's save, stopped at the frame limit.
std::vector<std::string> childArgs(const std::string& self, const Options& o, const Task& t, int64_t limit) {
    // The program comes first because spawn takes argv[0] as the path to execute. The report's
    // file name must match the one playRuns hands to readRunReport.
    std::vector<std::string> args = {
        self,           "--headless",
        "--autoplay",   "--mute",
        "--save-dir",   t.folder,
        "--clock",      std::to_string(t.clock),
        "--frames",     std::to_string(limit),
        "--device",     std::to_string(o.deviceWidth) + "x" + std::to_string(o.deviceHeight),
        "--run-report", (fs::path(t.folder) / "report.json").string()};
    if (!o.resDir.empty()) {
        args.push_back("--res");
        args.push_back(o.resDir);
    }
    return args;
}

// Returns the child's pid, or -1 when it could not be started. `argv` holds pointers into the
// strings of `args`, so those must stay unchanged until posix_spawn returns.
pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The standard streams go to /dev/null, so children running side by side cannot write into the
    // progress line on stderr or wait for input from the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns its error number instead of setting errno, hence the test of `rc`.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The carriage return redraws the same line, and playRuns ends it with a newline after its loop.
void progress(size_t done, size_t total) {
    constexpr size_t kWidth = 40;
    // Multiplies before dividing, since whole-number division the other way round would give 0
    // until the end: 30 of 120 runs is 30 * 40 / 120 = 10 marks. With no runs at all the bar is
    // full.
    const size_t filled = total ? done * kWidth / total : kWidth;
    std::cerr << "\rbalance [" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
              << done << "/" << total << " runs" << std::flush;
}

bool writeText(const fs::path& path, const std::string& text, std::string& error) {
    std::string why;
    if (eng::writeWholeFile(path.string(), text, why)) return true;
    error = "cannot write " + path.string() + ": " + why;
    return false;
}

// The built-in profiles, then each --profile file's under a name of its own (names are the report's keys:
// a file named like another profile gets a number). False, with the line for exit 2 written, on a bad file.
bool loadProfiles(const Options& options, std::vector<Profile>& profiles) {
    // The built-in profiles go in first and so keep their names: a file's profile called "all-1"
    // becomes "all-1-2", and lookups by name still find the built-in one.
    profiles = builtInProfiles();
    for (const std::string& file : options.profiles) {
        auto loaded = loadProfile(file);
        if (!loaded.profile) {
            std::cerr << "squadrun: --profile: " << loaded.error << "\n";
            return false;
        }
        Profile p = *loaded.profile;
        std::string name = p.name.empty() ? "profile" : p.name;
        // Each new candidate is compared with the whole list again. With "mine" and "mine-2"
        // present, another "mine" tries both and ends as "mine-3".
        for (int n = 2;; ++n) {
            bool taken = false;
            for (const Profile& q : profiles)
                taken = taken || q.name == name;
            if (!taken) break;
            name = p.name + "-" + std::to_string(n);
        }
        p.name = name;
        profiles.push_back(p);
    }
    return true;
}

// The report's files, marker included, never land on the player's save folder's own files.
constexpr const char* kIncompleteMarker = "INCOMPLETE";

// Lists the report's outputs for the guard before one of them is touched; an output added to the
// report must be added here as well. When userFolder returns a message there is no player's folder
// to compare with, and nothing is refused.
std::string refuseReportOutputs(const fs::path& out) {
    std::vector<PlannedOutput> outputs;
    std::vector<std::string> names = {"runs.csv", "summary.csv", "report.html", kIncompleteMarker};
    for (const auto& [file, caption] : chartFiles())
        names.push_back(file);
    for (const std::string& name : names)
        outputs.push_back({"--out", (out / name).string()});
    std::string player;
    if (!userFolder(UserFolder::Data, player).empty()) return {};
    return refuseGuardedOutputs(outputs, {saveFolderFiles(player)});
}

// What every run of a report shares.
struct BalancePlan {
    // Counted per profile, not in total: 10 runs of the five built-in profiles make 50 battles.
    int64_t runs = 0;
    int64_t limit = 0; // battle frames
    int64_t baseClock = 0;
    // The most children that may be running at one time.
    int64_t jobs = 1;
    std::string self; // the program, started once a run
};

// A run's report as its child wrote it; false when there is none to read.
bool readRunReport(const fs::path& path, const Task& t, RunResult& r) {
    // The last argument turns parse exceptions off, so a missing or half-written file gives a
    // discarded value and the function returns false.
    std::ifstream in(path);
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return false;
    r.clock = t.clock;
    // A missing key falls back to the default given here. An ending of "unknown" is counted by
    // summarise neither as a fall nor as a stop at the limit.
    r.frames = j.value("frames", 0);
    r.distance = j.value("distance", 0);
    r.coins = j.value("coins", 0);
    r.stars = j.value("stars", 0);
    r.zombies = j.value("zombies", 0);
    r.freed = j.value("survivorsFreed", 0);
    r.largestSquad = j.value("largestSquad", 0);
    r.ended = j.value("ended", std::string("unknown"));
    // An array longer than eleven entries is cut; a shorter one leaves the later counters as they
    // were.
    if (j.contains("pickups") && j["pickups"].is_array())
        for (size_t k = 0; k < 11 && k < j["pickups"].size(); ++k)
            r.pickups[k] = j["pickups"][k].get<int>();
    return true;
}

// Gives the run a save folder of its own holding only its profile (one game per folder) and starts its
// child; the failure's text, or "" once it runs.
std::string startRun(Task& t, const Profile& profile, const BalancePlan& plan, const Options& options) {
    // The order is folder, save, child, because the child starts from the save. A failure after
    // the folder exists removes it here, since the task then never reaches the running map from
    // which playRuns cleans up.
    t.save = std::make_shared<TemporaryFolder>();
    if (std::string error = t.save->make("squadrun-balance"); !error.empty()) return error;
    t.folder = t.save->folder();
    std::string error;
    if (!writeText(fs::path(t.folder) / kSaveFileName, profile.saveXml(), error)) {
        t.save->remove();
        return error;
    }
    t.pid = spawn(childArgs(plan.self, options, t, plan.limit));
    if (t.pid < 0) {
        t.save->remove();
        return "cannot start " + plan.self;
    }
    // A signal to this process stops the child before its folder goes.
    watchChildProcess(t.pid);
    return {};
}

// Plays every run, `plan.jobs` at once, with the progress bar; the first failure's text, or "" when every
// run left its report in `results`. After a failure no run starts, and those still going are stopped.
std::string playRuns(const std::vector<Profile>& profiles, const BalancePlan& plan, const Options& options,
                     std::vector<std::vector<RunResult>>& results) {
    // Queued round by round, each round holding one run of each profile, so a profile that cannot
    // run shows up early. The clocks step by the stride: base, base + 977, base + 1954.
    std::vector<Task> pending;
    for (int64_t r = 0; r < plan.runs; ++r)
        for (size_t p = 0; p < profiles.size(); ++p)
            pending.push_back(Task{p, r, plan.baseClock + r * kClockStride, nullptr, {}, -1});
    // Tasks are taken from the back of the vector, so reversing it makes the first round start
    // first.
    std::reverse(pending.begin(), pending.end());
    const size_t total = pending.size();
    std::map<pid_t, Task> running;
    size_t done = 0;
    std::string failure;
    progress(0, total);
    // A failure closes the queue, while children already running are still waited for, one a pass,
    // until the map is empty.
    while ((!pending.empty() && failure.empty()) || !running.empty()) {
        while (failure.empty() && !pending.empty() && static_cast<int64_t>(running.size()) < plan.jobs) {
            Task t = pending.back();
            pending.pop_back();
            failure = startRun(t, profiles[t.profile], plan, options);
            if (!failure.empty()) break;
            // Keyed by pid, the one thing waitpid tells about a child that has ended.
            running[t.pid] = t;
        }
        // Reached with nothing running when the very first start failed. Going on would wait
        // without a child, and the error of that wait would replace the real failure.
        if (running.empty()) break;
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            // A signal interrupted the wait and no child was reaped, so the loop simply asks
            // again.
            if (errno == EINTR) continue;
            failure = std::string("waiting for a run: ") + std::strerror(errno);
            break;
        }
        auto it = running.find(pid);
        // A child that playRuns did not start is passed over without counting as a run.
        if (it == running.end()) continue;
        // Once reaped, the number may be given to another process, so it must leave the watch
        // list.
        forgetChildProcess(pid);
        Task t = it->second;
        running.erase(it);
        // A child killed by a signal has not exited in this sense and counts as failed too. The
        // message prints the raw wait status, in which exit code 1 appears as 256 on Linux.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            if (failure.empty())
                failure = "the run of profile " + profiles[t.profile].name + " at clock " +
                          std::to_string(t.clock) + " failed (status " + std::to_string(status) +
                          "); replay it with: squadrun --headless "
                          "--autoplay --clock " +
                          std::to_string(t.clock) + " --frames " + std::to_string(plan.limit);
        } else if (!readRunReport(fs::path(t.folder) / "report.json", t,
                                  results[t.profile][static_cast<size_t>(t.run)])) {
            // The first failure is the one kept; later ones do not overwrite it.
            if (failure.empty()) failure = "the run at clock " + std::to_string(t.clock) + " wrote no report";
        }
        // Comes after readRunReport, because report.json lies inside this folder.
        t.save->remove();
        progress(++done, total);
    }
    std::cerr << "\n";
    // The map still holds children here when waitpid itself failed and left the loop early. Each
    // is killed, then waited for so that no zombie process stays, and its folder goes last, when
    // it can no longer write there.
    if (!failure.empty()) {
        for (auto& [pid, t] : running) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            forgetChildProcess(pid);
            t.save->remove();
        }
    }
    return failure;
}

// runs.csv: a row per run.
std::string runsCsv(const std::vector<Profile>& profiles,
                    const std::vector<std::vector<RunResult>>& results) {
    std::ostringstream csv;
    // The headings and the row loop below are matched by position alone: nine fixed columns, the
    // pickups, then the ending. A new column has to go into both at the same place.
    csv << "profile,clock,frames_survived,distance,coins,stars,zombies_felled,survivors_freed,largest_squad";
    for (const char* name : kPickupNames)
        csv << ",pickups_" << name;
    csv << ",ended\n";
    for (size_t p = 0; p < profiles.size(); ++p)
        for (const RunResult& r : results[p]) {
            csv << csvField(profiles[p].name) << ',' << r.clock << ',' << r.frames << ',' << r.distance << ','
                << r.coins << ',' << r.stars << ',' << r.zombies << ',' << r.freed << ',' << r.largestSquad;
            for (int n : r.pickups)
                csv << ',' << n;
            csv << ',' << r.ended << '\n';
        }
    return csv.str();
}

// summary.csv: a row per profile.
std::string summaryCsv(const std::vector<ProfileSummary>& summaries) {
    std::ostringstream sum;
    sum << "profile,runs,upgrades_owned";
    // Four columns for each measure, in the order mean, median, p10, p90 that the row loop
    // repeats. The names must stand in the order in which summarise fills `measures`.
    for (const char* m : kMeasureNames)
        sum << ',' << m << "_mean," << m << "_median," << m << "_p10," << m << "_p90";
    sum << ",fell,frame_limit,coins_per_minute,runs_to_afford_500,minutes_to_afford_500,runs_to_afford_1000,"
           "minutes_to_afford_1000,runs_to_afford_all,minutes_to_afford_all\n";
    for (const ProfileSummary& s : summaries) {
        sum << csvField(s.name) << ',' << s.runs << ',' << s.levelsBought;
        for (const Stats& st : s.measures)
            sum << ',' << fixed(st.mean, 2) << ',' << fixed(st.median, 1) << ',' << fixed(st.p10, 1) << ','
                << fixed(st.p90, 1);
        sum << ',' << s.fell << ',' << s.frameLimit << ',' << fixed(s.coinsPerMinute, 3);
        // Two cells for each goal. They are empty when the profile has nothing of that kind to
        // buy, and read "never" when it has but earns no coins.
        for (const Afford& a : {s.afford500, s.afford1000, s.affordAll})
            sum << ',' << (a.needed ? fixed(a.runs, 0) : "") << ',' << (a.needed ? fixed(a.minutes, 1) : "");
        sum << '\n';
    }
    return sum.str();
}

// report.html: the plan, the per-profile table, the charts and the profiles' levels.
std::string reportHtml(const Options& options, const BalancePlan& plan, const std::vector<Profile>& profiles,
                       const std::vector<ProfileSummary>& summaries) {
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Squad Run balance "
            "report</title>\n<style>body{font-family:sans-serif;margin:2em;max-width:1100px}table{border-"
            "collapse:collapse;margin:1em 0}td,th{border:1px solid #bbb;padding:3px 8px;text-align:right}"
            "th{background:#eee}td:first-child{text-align:left}img{max-width:100%;border:1px solid "
            "#ddd;margin:"
            "0.5em 0}</style></head><body>\n";
    // At 2400 battle frames a minute, a limit of 12000 is shown as 5.0 minutes.
    html << "<h1>Balance report</h1>\n<p>" << plan.runs << " bot runs per profile, each stopped at "
         << plan.limit << " battle frames (" << fixed(static_cast<double>(plan.limit) / 2400.0, 1)
         << " minutes); run i of every "
         << "profile starts at clock " << plan.baseClock << " + " << kClockStride << " &times; i; device "
         << options.deviceWidth << "x" << options.deviceHeight << ".</p>\n";
    html << "<h2>Per profile</h2>\n<table><tr><th>profile</th><th>levels bought</th><th>frames survived: "
            "mean</th><th>median</th><th>p10</th><th>p90</th><th>coins: mean</th><th>median</th><th>p10</th>"
            "<th>p90</th><th>coins per minute</th><th>fell / limit</th><th>runs to 500</th><th>minutes to 500"
            "</th><th>runs to 1000</th><th>minutes to 1000</th><th>runs to all</th><th>minutes to "
            "all</th></tr>"
            "\n";
    for (const ProfileSummary& s : summaries) {
        // Positions 0 and 2 are frames and coins in the order set by summarise; reordering the
        // measures there would silently change these columns.
        const Stats& f = s.measures[0];
        const Stats& c = s.measures[2];
        html << "<tr><td>" << htmlEscape(s.name) << "</td><td>" << s.levelsBought << "</td><td>"
             << fixed(f.mean, 0) << "</td><td>" << fixed(f.median, 0) << "</td><td>" << fixed(f.p10, 0)
             << "</td><td>" << fixed(f.p90, 0) << "</td><td>" << fixed(c.mean, 1) << "</td><td>"
             << fixed(c.median, 1) << "</td><td>" << fixed(c.p10, 1) << "</td><td>" << fixed(c.p90, 1)
             << "</td><td>" << fixed(s.coinsPerMinute, 2) << "</td><td>" << s.fell << " / " << s.frameLimit
             << "</td>";
        // A dash marks a goal with nothing left to buy, as distinct from "never" for one out of
        // reach.
        for (const Afford& a : {s.afford500, s.afford1000, s.affordAll})
            html << "<td>" << (a.needed ? fixed(a.runs, 0) : "&ndash;") << "</td><td>"
                 << (a.needed ? fixed(a.minutes, 1) : "&ndash;") << "</td>";
        html << "</tr>\n";
    }
    // The prices are written out in this text, while summarise takes them from upgrades::priceOf,
    // so a change of price has to be made here as well.
    html << "</table>\n<p>Runs and minutes to afford: from a fresh save (0 coins), playing that profile's "
            "runs; 500 buys a level 1 &rarr; 2, 1000 a level 2 &rarr; 3, &ldquo;all&rdquo; every level the "
            "profile still lacks. Minutes are minutes of battle.</p>\n";
    // The images are linked by bare file name, so the folder can be moved as a whole.
    for (const auto& [file, caption] : chartFiles())
        html << "<h2>" << caption << "</h2>\n<img src=\"" << file << "\" alt=\"" << caption << "\">\n";
    html << "<h2>Profiles</h2>\n<table><tr><th>upgrade</th>";
    for (const Profile& p : profiles)
        html << "<th>" << htmlEscape(p.name) << "</th>";
    html << "</tr>\n";
    // One row for each upgrade and one column for each profile; index k means the same upgrade in
    // kAll and in `levels`.
    for (size_t k = 0; k < upgrades::kAll.size(); ++k) {
        html << "<tr><td>" << upgrades::kAll[k].key << "</td>";
        for (const Profile& p : profiles)
            html << "<td>" << p.levels[k] << "</td>";
        html << "</tr>\n";
    }
    html << "</table>\n<p>The per-run figures are in <a href=\"runs.csv\">runs.csv</a>, the per-profile ones "
            "in "
            "<a href=\"summary.csv\">summary.csv</a>.</p>\n</body></html>\n";
    return html.str();
}

} // namespace

int runBalance(const Options& options, const char* argv0) {
    std::vector<Profile> profiles;
    if (!loadProfiles(options, profiles)) return 2;
    BalancePlan plan;
    // The caller must have set balanceRuns: it is dereferenced without a test, unlike the options
    // below, which have defaults.
    plan.runs = *options.balanceRuns;
    plan.limit = options.frames.value_or(kBalanceFrameLimit);
    plan.baseClock = options.clock.value_or(kMonkeyClock);
    // hardware_concurrency may return 0 when the number is not known, and with 0 jobs playRuns
    // would start nothing; max keeps at least one.
    plan.jobs = options.jobs.value_or(
        std::max<int64_t>(1, static_cast<int64_t>(std::thread::hardware_concurrency())));
    const fs::path out = options.outDir;
    // Stands before the folder is made and the marker written, so a refused folder is left as it
    // was.
    if (std::string refused = refuseReportOutputs(out); !refused.empty()) {
        std::cerr << "squadrun: " << refused << "\n";
        return 2;
    }
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec || !fs::is_directory(out, ec)) {
        std::cerr << "squadrun: --out: cannot make the folder " << out.string() << "\n";
        return 1;
    }
    // Proven writable before the first run, and marked unfinished until the last file is written: a report
    // stopped midway (a failed run, a kill) says so, whatever earlier report's files lie beside it.
    std::string error;
    if (!writeText(
            out / kIncompleteMarker,
            "This balance report is unfinished: its writer is still running, or was stopped before the "
            "end.\nThe other files here may be missing, or left from an earlier report.\n",
            error)) {
        std::cerr << "squadrun: --out: the folder " << out.string() << " cannot be written: " << error
                  << "\n";
        return 1;
    }
    plan.self = selfPath(argv0);
    // Sized in full beforehand, because children finish in no fixed order and each report is
    // stored straight into the cell of its profile and run.
    std::vector<std::vector<RunResult>> results(profiles.size(),
                                                std::vector<RunResult>(static_cast<size_t>(plan.runs)));
    if (std::string failure = playRuns(profiles, plan, options, results); !failure.empty()) {
        std::cerr << "squadrun: --balance: " << failure << "\n";
        return 1;
    }
    std::vector<ProfileSummary> summaries;
    for (size_t p = 0; p < profiles.size(); ++p)
        summaries.push_back(summarise(profiles[p], results[p]));
    // The chain stops at the first output that fails, and `error` then describes that one. The
    // page comes last, after the tables and images it links to.
    if (!writeText(out / "runs.csv", runsCsv(profiles, results), error) ||
        !writeText(out / "summary.csv", summaryCsv(summaries), error) ||
        !drawCharts(out, summaries, results, plan.limit, error) ||
        !writeText(out / "report.html", reportHtml(options, plan, profiles, summaries), error)) {
        std::cerr << "squadrun: --balance: " << error << "\n";
        return 1;
    }
    // remove returns false without an error when the file is not there, so a marker that has
    // disappeared also counts as a failure.
    if (!fs::remove(out / kIncompleteMarker, ec) || ec) {
        std::cerr << "squadrun: --balance: cannot remove " << (out / kIncompleteMarker).string() << "\n";
        return 1;
    }
    std::cerr << "balance: " << plan.runs * static_cast<int64_t>(profiles.size()) << " runs of "
              << profiles.size() << " profiles written to " << out.string() << "\n";
    return 0;
}

} // namespace app
