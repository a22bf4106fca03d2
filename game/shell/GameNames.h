#pragma once

// The names the game goes by, which the program hands to the engine (the engine knows none of its own).
// A save already on a player's disk is found by the file names, so they stay as they are.
constexpr const char* kGameTitle = "Squad Run";            // the window's title
constexpr const char* kSaveFileName = "squadrun.xml";      // the key-value store's file in the save folder
constexpr const char* kSaveLockFileName = "squadrun.lock"; // held while a game uses the save folder
