/*
 * Hooks the lab's command-line flags and tools into the harness through three callbacks bundled in
 * one HarnessExtension. The first registers flags that write into a shared Options; the other two
 * read that Options, so they give useful answers only once the command line has been parsed. A
 * balance request yields an exit status of its own, while a monkey seed yields a RunTool that
 * takes part in a run tick by tick.
 */
#include "Lab.h"

#include "Dumps.h"
#include "Monkey.h"
#ifndef __EMSCRIPTEN__
#include "Balance.h"
#endif

#include <CLI/CLI.hpp>

#include <iostream>

namespace app {

namespace {

// The callbacks capture `options` by reference and run during parsing, after this function has
// returned, so `options` must outlive the parse.
void addLabFlags(CLI::App& cli, Options& options) {
    cli.name("squadrun-lab");
    cli.description("Squad Run's lab: the game's own flags, and the designer's and the tester's tools.");
    cli.add_option_function<uint64_t>(
           "--monkey", [&options](const uint64_t& seed) { options.monkeySeed = seed; },
           "Seeded random play with the game's invariants checked every tick (with --headless "
           "and --frames; exit 3 and a replay script on a failure)")
        ->type_name("SEED")
        ->transform(wholeNumber(0, INT64_MAX, "a whole number as the seed"));
    cli.add_option_function<int64_t>(
           "--balance", [&options](const int64_t& runs) { options.balanceRuns = runs; },
           "Play RUNS bot runs for each upgrade profile and write the balance report to --out "
           "(each run stopped at --frames battle frames, default " +
               std::to_string(kBalanceFrameLimit) + ")")
        ->type_name("RUNS")
        ->transform(
            wholeNumber(1, kMaxBalanceRuns, "a number of runs from 1 to " + std::to_string(kMaxBalanceRuns)));
    cli.add_option("--out", options.outDir, "The balance report's folder")
        ->type_name("DIR")
        ->check(pathValue());
    // One value per flag, accumulated over repeats: `--profile a --profile b` gives two entries,
    // and a word after `a` is not swallowed as another file.
    cli.add_option("--profile", options.profiles, "A further profile file for --balance (repeatable)")
        ->type_name("FILE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cli.add_option_function<int64_t>(
           "--jobs", [&options](const int64_t& n) { options.jobs = n; },
           "Games at once for --balance (default: the processors)")
        ->type_name("N")
        ->transform(wholeNumber(1, 1024, "a number of processes from 1 to 1024"));
}

// Forwards each call to the Monkey it owns. Monkey holds a reference to Options, so the Options
// must outlive this tool.
class MonkeyTool final : public RunTool {
public:
    MonkeyTool(uint64_t seed, const Options& options) : monkey(seed, options) {}
    void start() override { monkey.start(); }
    void eventsForTick(int64_t tick, const eng::View& view, std::vector<eng::InputEvent>& events) override {
        monkey.eventsForTick(tick, view, events);
    }
    bool afterTick(int64_t tick) override { return monkey.checkAfterTick(tick); }
    int finish(int64_t ticksRun) override { return monkey.finish(ticksRun); }

private:
    Monkey monkey;
};

} // namespace

HarnessExtension labExtension() {
    HarnessExtension lab;
    lab.flags = addLabFlags;
    lab.instead = [](Options& options, const char* argv0) -> std::optional<int> {
        // An empty optional means there is nothing to do instead; a value is the exit status.
        if (!options.balanceRuns) return std::nullopt;
#ifdef __EMSCRIPTEN__
        (void)argv0;
        std::cerr << "squadrun-lab: --balance: this build cannot start child processes; use the native "
                     "program\n";
        return 1;
#else
        return runBalance(options, argv0);
#endif
    };
    lab.tools = [](const Options& options) {
        std::vector<std::unique_ptr<RunTool>> tools;
        // Tests presence, not value, so `--monkey 0` still creates the tool.
        if (options.monkeySeed) tools.push_back(std::make_unique<MonkeyTool>(*options.monkeySeed, options));
        return tools;
    };
    return lab;
}

} // namespace app
