#pragma once

#include <string>

namespace eng {

// A file that cannot be opened because the process or the system has no file descriptor left (EMFILE,
// ENFILE) is not a missing file: the game would play on without its fonts or pictures, blind. The asset
// loaders note such failures here, and the host decides what a shortage means (at start: stop).

/// Notes that `path` could not be opened for `error`; only a descriptor shortage is kept (the first).
void noteOpenFailure(const std::string& path, int error);
/// Tries to open `path` for reading, to learn why a library's open of it failed, and notes the reason.
void noteWhyUnopenable(const std::string& path);
/// The first shortage noted ("PATH: Too many open files"), or "" when none was.
std::string descriptorShortage();
/// Forgets the shortage, as in a new process (tests).
void resetDescriptorShortage();

} // namespace eng
