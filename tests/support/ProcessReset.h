#pragma once

// Every test starts from the process-wide state a new process has: the test programs' main (Main.cpp)
// calls resetProcess() before each test, so no test depends on the ones run before it.

namespace support {

/// Puts the engine's process-wide objects back as a new process has them (the Director with no scene,
/// backend or listeners and a default view; empty texture, frame and font caches; no search paths; the
/// audio record and device; the store's real file system; the Java bridge's counts; the real clock; no
/// log observer and an empty log-once memo), then runs every step added with addResetStep.
void resetProcess();

/// Adds a step to resetProcess (the game's test programs add the game's globals).
void addResetStep(void (*step)());

} // namespace support
