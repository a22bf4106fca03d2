#pragma once

#include "CommandLine.h"

namespace app {

/// The balance report (--balance RUNS --out DIR): plays the runs in child processes of this program and
/// writes runs.csv, summary.csv, the charts and report.html. Returns the exit status.
int runBalance(const Options& options, const char* argv0);

} // namespace app
