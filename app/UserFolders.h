#pragma once

#include <string>

namespace app {

// The per-user folders of the XDG base directory rules, with the program's own folder inside.
enum class UserFolder {
    Data,  // $XDG_DATA_HOME/squadrun, else $HOME/.local/share/squadrun: the save
    State, // $XDG_STATE_HOME/squadrun, else $HOME/.local/state/squadrun: what is kept between runs
};

/// Sets `folder` to the per-user folder of `kind` and returns "", or returns the message for exit 1.
/// A variable that is empty or not an absolute path is treated as unset, as the rules say; with no
/// usable HOME either there is no per-user folder, and nothing is made at the file system's root.
std::string userFolder(UserFolder kind, std::string& folder);

} // namespace app
