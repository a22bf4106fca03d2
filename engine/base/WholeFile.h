#pragma once

#include <string>
#include <string_view>

namespace eng {

/// Writes `bytes` as the whole of the file `path` (created or truncated), checking every write and the
/// close, so a full disk, a short write or a failed close is a failure and never a truncated file
/// reported as written. On failure `error` says why and a partly written regular file is removed.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error);

} // namespace eng
