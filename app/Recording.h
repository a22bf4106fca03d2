#pragma once

#include "ScriptPlayer.h"
#include "platform/Platform.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// A recording is an ordinary input script whose first comment lines, the header, say how to play it
// again:
//
//   # squadrun recording             (always the first line)
//   # format 2                       (the version of this layout)
//   # replay: squadrun --replay FILE (for a reader; the path escaped as visibleText writes it)
//   # device 640x960
//   # clock 1700000000
//   # save none                      (or one or more "# save-base64 ..." lines: the save file's bytes)
//   # start battle                   (only when the run opens in the battle rather than the menu)
//   12 down 0 320 200                (the input, by tick, in design units)
//   ...
//   # end 1234                       (the last tick, when the run ended cleanly; no command follows)
//
// `--headless --input FILE --device 640x960 --clock 1700000000` with that save in the save folder plays
// the same game; `--replay FILE` sets all of it by itself. The header is a command line written down: its
// device, clock and end tick pass the checks of --device, --clock and --frames, each appears once, and
// none appears after the first command. A recording without "# format" is of format 1 (the same lines,
// its paths not escaped) and plays with a notice; another format is refused.
inline constexpr int kRecordingFormat = 2;

struct RecordingHeader {
    int format = kRecordingFormat;
    int deviceWidth = 0;
    int deviceHeight = 0;
    int64_t clock = 0;
    bool hasSave = false;
    std::string save;               // the save file's bytes, when hasSave
    bool startsInBattle = false;    // "# start battle": the run opened in the battle (a daily run)
    std::optional<int64_t> endTick; // the trailer, when the recording was closed cleanly
    int64_t lastCommandTick = 0;    // the tick of the last command line
};

// Either the header (and what a replay should say about it: an older format, a recording cut short) or
// "FILE:LINE: what is wrong".
struct RecordingHeaderResult {
    std::optional<RecordingHeader> header;
    std::vector<std::string> notices;
    std::string error;
};

/// Reads the header and trailer of a recording (the commands are the input script's to parse).
RecordingHeaderResult parseRecordingHeader(std::string_view text, std::string_view fileName);

/// The header a recording starts with: the magic line, the format, `notes` (each escaped onto a comment
/// line of its own), the device, the clock, the save (or "# save none") and, for a run that opens in the
/// battle, "# start battle".
std::string recordingHeader(const std::vector<std::string>& notes, int deviceWidth, int deviceHeight,
                            int64_t clock, const std::optional<std::string>& save,
                            bool startsInBattle = false);

std::string encodeBase64(std::string_view bytes);
/// False on a character outside the alphabet or a bad length.
bool decodeBase64(std::string_view text, std::string& out);

// Turns the input of every tick into script lines; with a file open, writes them as the run goes, each
// tick's lines flushed, so a crash keeps everything up to the tick before it.
class Recorder {
public:
    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    /// Creates `path` and writes the header; false with `error` set when it cannot be written.
    bool open(const std::string& path, int deviceWidth, int deviceHeight, int64_t clock,
              const std::optional<std::string>& save, std::string& error, bool startsInBattle = false);
    /// The script lines of the events of `tick` (appended to the file when one is open); touches are
    /// mapped back from device pixels to design units through `map` (the inverse of the script
    /// player's mapping). The text lives until the next call.
    const std::string& record(int64_t tick, const std::vector<eng::InputEvent>& events,
                              ScriptPlayer::Mapping map);
    /// Writes the trailer and closes; false when some write failed.
    bool close(int64_t lastTick, std::string& error);
    bool isOpen() const { return file != nullptr; }

private:
    std::FILE* file = nullptr;
    std::string path;
    bool failed = false;
    bool warnedResize = false;
    std::vector<int64_t> fingersDown; // touches down in the recording, to keep its script consistent
    std::vector<uint8_t> keysDown;
    std::string lines; // the last tick's
};

} // namespace app
