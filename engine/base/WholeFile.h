#pragma once

#include <string>
#include <string_view>

namespace eng {

/// Writes `bytes` as the whole of the file `path`, checking every write and the close, so a full disk, a
/// short write or a failed close is a failure and never a truncated file reported as written. A path
/// that is missing, a regular file or a link gets a new file under a fresh name in the same folder,
/// renamed over it: a reader never sees half a file, and a link planted at the name is replaced, never
/// written through. A device or a FIFO (/dev/stdout, /dev/full) is written as it is. On failure `error`
/// says why and nothing of ours is left behind.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error);

} // namespace eng
