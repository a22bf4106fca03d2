#pragma once

#include "Harness.h"

namespace app {

/// The lab program's part of the harness: the designer's and the tester's tools on top of the game's
/// flags. `--monkey SEED` (seeded random play with the invariants checked every tick) and `--balance RUNS
/// --out DIR` (bot runs by upgrade profile, their tables and charts), with `--profile` and `--jobs`.
HarnessExtension labExtension();

} // namespace app
