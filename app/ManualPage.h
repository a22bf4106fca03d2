#pragma once

#include <string>

namespace CLI {
class App;
}

namespace app {

/// A manual page in roff: `page` with its line `.\" FLAGS` replaced by every flag of `cli`, in --help's
/// order, with the same descriptions, so the page and --help cannot say different things.
std::string manualPage(const CLI::App& cli, const std::string& page);

} // namespace app
