#pragma once

#include <string>

namespace app {

/// Reads the whole file at `path` into `text`. False with `error` set (a folder, the system's reason,
/// or a failed read) when it cannot; `text` is then left as it was.
bool readFileText(const std::string& path, std::string& text, std::string& error);

} // namespace app
