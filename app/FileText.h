#pragma once

#include "base/Quoted.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace app {

// The largest files read whole. Far above any real one (a long recording is a few megabytes, a profile a
// few hundred bytes), far below what would strain memory. A recording of the largest save the store
// reads (64 MB, written in base64) still fits.
inline constexpr std::size_t kMaxScriptBytes = std::size_t{100} << 20; // input scripts and recordings
inline constexpr std::size_t kMaxProfileBytes = std::size_t{1} << 20;  // upgrade profiles

/// Reads the whole of the regular file at `path`, of at most `limit` bytes, into `text`. False with
/// `error` set when it cannot: a folder, a FIFO, a device or anything else but a regular file is never
/// read (it is opened without blocking and checked first), nor a larger file, nor one that grows past
/// the limit while it is read. `text` is then left as it was.
bool readFileText(const std::string& path, std::size_t limit, std::string& text, std::string& error);

/// `text` escaped onto one line (eng::visibleText): what messages and comment lines show of outside bytes.
inline std::string visibleText(std::string_view text) {
    return eng::visibleText(text);
}

/// `text` without the UTF-8 byte-order mark some editors put at its start.
std::string_view withoutByteOrderMark(std::string_view text);

} // namespace app
