/*
 * Per-tick observations are gathered into counters and memory samples, then printed when the run
 * ends. noteScreens only reads lastContext, so on each call it must still hold the previous tick's
 * context. finish prints the summary first, and a non-empty failureText then makes it write the
 * replay and return 3 instead of 0.
 */
#include "Monkey.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/heap.h>
#endif

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

// The monkey's report: which screens the run reached, what it bought, and its memory over time.
namespace app {

namespace {

double residentMb() {
#ifdef __EMSCRIPTEN__
    // The program's memory is the wasm heap; the host process's pages would count the JavaScript
    // engine's reservations.
    return static_cast<double>(emscripten_get_heap_size()) / (1024.0 * 1024.0);
#else
    // The first two fields of statm are total and resident size in pages, not bytes: 25600
    // resident pages of 4096 bytes make 100 MB. An unreadable file gives 0, which is still stored
    // as a sample.
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
#endif
}

} // namespace

void Monkey::noteScreens(Context where) {
    // Indexed by the Context value, so the order here must match the enum.
    static const char* const names[] = {"none", "transition", "menu",   "achievements",
                                        "shop", "battle",     "paused", "results"};
    ++ticksOn[names[static_cast<int>(where)]];
    // This and the next three tests count entries, not ticks: fifty paused ticks in a row add one
    // pause panel.
    if (where == Context::Achievements && lastContext != Context::Achievements) ++achievementPages;
    if (where == Context::Shop && lastContext != Context::Shop) ++shopVisits;
    if (where == Context::Paused && lastContext != Context::Paused) ++pausePanels;
    if (where == Context::Results && lastContext != Context::Results) ++resultsPanels;
    // Counted on arrival: a new battle may well reuse the freed memory of the last one.
    auto inRun = [](Context c) {
        // Pausing and the results panel belong to the same run, so battle, paused, battle counts
        // once, while battle, transition, battle counts twice.
        return c == Context::Battle || c == Context::Paused || c == Context::Results;
    };
    if (inRun(where) && !inRun(lastContext)) ++battles;
}

// No tick is stored: summary takes the third sample to be from tick 3 * kRssInterval, so the
// caller must sample once per interval without skipping any.
void Monkey::sampleRss(int64_t) {
    rssMb.push_back(residentMb());
}

std::string Monkey::summary(int64_t ticksRun) const {
    std::ostringstream out;
    out << "monkey: seed " << seed << ": " << ticksRun << " ticks, " << events << " events (" << buttonTaps
        << " button taps, " << taps << " taps, " << drags << " drags, " << twoFinger << " multi-finger, "
        << backKeys << " back keys, " << backgrounds << " backgrounds); ticks on";
    for (const auto& [name, count] : ticksOn)
        out << " " << name << " " << count;
    out << "; " << battles << " battles, " << pausePanels << " pause panels, " << resultsPanels
        << " results panels, " << achievementPages << " achievement pages, " << shopVisits << " shop visits, "
        << purchases << " purchases for " << coinsSpent << " coins, " << saves << " saves; largest list "
        << maxListSize << ", largest scene " << maxSceneNodes << " nodes";
    // A run shorter than one interval may have no samples, and front, back and the dereferenced
    // max_element all need at least one.
    if (!rssMb.empty()) {
        char buf[128];
        std::snprintf(buf, sizeof buf,
                      "; resident memory %.1f MB at tick %lld, %.1f MB at tick %lld, peak %.1f MB",
                      rssMb.front(), static_cast<long long>(kRssInterval), rssMb.back(),
                      static_cast<long long>(kRssInterval * static_cast<int64_t>(rssMb.size())),
                      *std::max_element(rssMb.begin(), rssMb.end()));
        out << buf;
    }
    return out.str();
}

int Monkey::finish(int64_t ticksRun) {
    std::cout << summary(ticksRun) << "\n";
    if (!rssMb.empty()) {
        std::cout << "monkey: resident MB every " << kRssInterval << " ticks:";
        char buf[32];
        for (double mb : rssMb) {
            std::snprintf(buf, sizeof buf, " %.1f", mb);
            std::cout << buf;
        }
        std::cout << "\n";
    }
    if (failureText.empty()) {
        std::cout << "monkey: 0 invariant failures\n";
        return 0;
    }

    writeReplay();
    return 3;
}

} // namespace app
