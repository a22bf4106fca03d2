#include "UserFolders.h"

#include <cstdlib>

namespace app {

namespace {

// The variable's value when it names an absolute folder; "" when it is unset, empty or relative.
std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

std::string joined(std::string dir, const char* rest) {
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir == "/" ? "/" + std::string(rest) : dir + "/" + rest;
}

} // namespace

std::string userFolder(UserFolder kind, std::string& folder) {
    const bool data = kind == UserFolder::Data;
    const char* variable = data ? "XDG_DATA_HOME" : "XDG_STATE_HOME";
    if (std::string base = absoluteVariable(variable); !base.empty()) {
        folder = joined(base, "squadrun");
        return {};
    }
    const std::string home = absoluteVariable("HOME");
    // A HOME of "/" would put the folder at the root, as no HOME at all would.
    if (home.empty() || home == "/") {
        folder.clear();
        return std::string("cannot find the per-user ") + (data ? "data" : "state") + " folder: " + variable +
               " and HOME are unset, empty or not absolute paths" + (data ? "; give --save-dir DIR" : "");
    }
    folder = joined(home, data ? ".local/share/squadrun" : ".local/state/squadrun");
    return {};
}

} // namespace app
