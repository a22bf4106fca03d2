/*
 * Writes a run's input down as a script and reads back what is needed to play it again.
 * Recorder::open puts the lines of recordingHeader first, record adds those of a tick, and close
 * ends the file with the last tick. parseRecordingHeader takes such a text apart: the settings
 * come from its comment lines, and the command lines give just their highest tick. The writer and
 * the parser must agree word for word on those comment lines, and the base64 pair carries the
 * save's bytes between them.
 */
#include "Recording.h"

#include "FileText.h"
#include "InputScript.h"
#include "ValueChecks.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace app {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of 4, so a full line holds whole base64 groups: 96 characters are 72 bytes of the
// save.
constexpr size_t kBase64Line = 96; // characters of the save per comment line

// The shortest decimal that reads back as the same double, so a replayed touch lands on the same
// device pixel.
std::string decimal(double value) {
    char buf[32];
#ifdef __EMSCRIPTEN__
    // This standard library has no floating-point to_chars: the fewest significant digits that read
    // back as the same double (a wasm program runs in the C locale, so the point is a point).
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, value);
        // 17 significant digits are enough for any finite double, so the loop finds its match by
        // then. 0.25 stops at two digits, since one digit gives 0.2.
        if (std::strtod(buf, nullptr) == value) break;
    }
    return buf;
#else
    // to_chars writes no terminating NUL, so the string is built from the range it filled.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc{} ? std::string(buf, end) : std::string("0");
#endif
}

// Accepts nothing but a complete non-negative number: "12" gives 12, while "12x" leaves characters
// over, "-1" is below zero and a value too large for int64_t sets ec, and all three give nullopt.
std::optional<int64_t> whole(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// Script fingers are never negative; the script player's own taps are. They keep their identity under
// numbers a real finger never has.
int64_t scriptFinger(int64_t id) {
    // Counts down from the top of the range: -1 becomes kMaxFingerId, -2 becomes kMaxFingerId - 1,
    // so different negative ids stay different.
    return id >= 0 ? id : kMaxFingerId + id + 1;
}

} // namespace

std::string encodeBase64(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The bytes go through uint8_t because char may be signed, and a byte from 0x80 up would
        // otherwise come out negative.
        uint32_t n = uint32_t{static_cast<uint8_t>(bytes[i])} << 16;
        if (i + 1 < bytes.size()) n |= uint32_t{static_cast<uint8_t>(bytes[i + 1])} << 8;
        if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        // A last group of one or two bytes is filled up with "=". The single byte "M" (77) gives
        // the indices 19 and 16, so "TQ==".
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

bool decodeBase64(std::string_view text, std::string& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        uint32_t n = 0;
        int pad = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            uint32_t v = 0;
            // Padding counts only in the last two places of the last group. A "=" elsewhere falls
            // through to the alphabet search, which does not find it.
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
            } else {
                // strchr also finds the terminating NUL of kAlphabet, so a NUL in the text has to
                // be ruled out first or it would count as value 64. A character after padding, as
                // in "TQ=A", is refused as well.
                const char* at = c ? std::strchr(kAlphabet, c) : nullptr;
                if (!at || pad) return false;
                v = static_cast<uint32_t>(at - kAlphabet);
            }
            n = n << 6 | v;
        }
        out += static_cast<char>((n >> 16) & 255);
        // One "=" leaves two bytes in the group and two leave one, so the filler bits never reach
        // the output. After a false return, `out` may hold the groups decoded so far.
        if (pad < 2) out += static_cast<char>((n >> 8) & 255);
        if (pad < 1) out += static_cast<char>(n & 255);
    }
    return true;
}

RecordingHeaderResult parseRecordingHeader(std::string_view text, std::string_view fileName) {
    RecordingHeaderResult result;
    RecordingHeader header;
    // Stays 1 unless a "# format" line is read, since recordings of format 1 do not name theirs.
    header.format = 1;
    bool sawFormat = false, sawDevice = false, sawClock = false, sawSaveNone = false, sawStart = false;
    bool inBody = false;
    std::string saveText;
    int lineNumber = 0;
    const std::string file = visibleText(fileName);
    auto fail = [&](int line, const std::string& what) {
        result.error = file + ":" + std::to_string(line) + ": " + what;
        return result;
    };
    text = withoutByteOrderMark(text);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The byte order mark and a trailing carriage return are gone by now, so the comparison
        // can be exact.
        if (lineNumber == 1 && line != "# squadrun recording")
            return fail(1, "not a recording (its first line must be '# squadrun recording')");
        const bool comment = line.rfind("#", 0) == 0;
        const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
        if (header.endTick && !comment && !blank)
            return fail(lineNumber, "a command after the recording's end (its '# end " +
                                        std::to_string(*header.endTick) + "' line)");
        if (!comment) {
            if (blank) continue;
            // A command line: its tick is the first word (the input script's parser checks the rest).
            inBody = true;
            const size_t space = line.find(' ');
            // For "12 down 0 320 200" the tick is 12. A first word that is no number, or one with
            // nothing after it, is passed over here without an error. Taking the maximum keeps the
            // result right whatever the order of the lines.
            if (auto tick = whole(line.substr(0, space)); tick && space != std::string_view::npos)
                header.lastCommandTick = std::max(header.lastCommandTick, *tick);
            continue;
        }
        if (line.rfind("# ", 0) != 0) continue;
        const std::string_view body = line.substr(2);
        const size_t space = body.find(' ');
        const std::string_view word = body.substr(0, space);
        const std::string_view value = space == std::string_view::npos ? "" : body.substr(space + 1);
        // "end" is left out of this list because it is the trailer and has to be allowed after the
        // commands. Words not handled below are plain remarks and are ignored.
        const bool headerWord = word == "format" || word == "device" || word == "clock" || word == "save" ||
                                word == "save-base64" || word == "start";
        if (headerWord && inBody)
            return fail(lineNumber,
                        "'" + std::string(word) + "' belongs in the header, before the first command");
        auto once = [&](bool& seen) {
            // Reports whether the flag was already set and sets it in the same call, so a second
            // line of the same kind is caught.
            const bool again = seen;
            seen = true;
            return again;
        };
        if (word == "format") {
            if (once(sawFormat)) return fail(lineNumber, "the format is given twice");
            auto n = whole(value);
            // "format 1" is refused as well: that format is known by having no such line.
            if (!n || *n < 2)
                return fail(lineNumber,
                            "expected 'format N' with N from 2, got '" + visibleText(value) + "'");
            if (*n != kRecordingFormat)
                return fail(lineNumber, "a recording of format " + std::to_string(*n) +
                                            ", which this program (format " +
                                            std::to_string(kRecordingFormat) +
                                            ") cannot play: replay it with the program that made it");
            header.format = static_cast<int>(*n);
        } else if (word == "device") {
            if (once(sawDevice)) return fail(lineNumber, "the device is given twice");
            if (auto error = checkDevice(value, header.deviceWidth, header.deviceHeight); !error.empty())
                return fail(lineNumber, "device: " + error);
        } else if (word == "clock") {
            if (once(sawClock)) return fail(lineNumber, "the clock is given twice");
            if (auto error = checkClock(value, header.clock); !error.empty())
                return fail(lineNumber, "clock: " + error);
        } else if (word == "save") {
            if (value != "none") return fail(lineNumber, "expected 'save none' or 'save-base64 DATA'");
            // Together with the check under "save-base64", this refuses a mix of "save none" and
            // save data in either order.
            if (once(sawSaveNone) || header.hasSave) return fail(lineNumber, "the save is given twice");
        } else if (word == "save-base64") {
            if (sawSaveNone) return fail(lineNumber, "the save is given twice");
            // The pieces are only joined here and decoded after the loop, so a group may run
            // across two lines.
            saveText += value;
            header.hasSave = true;
        } else if (word == "start") {
            if (value != "battle") return fail(lineNumber, "expected 'start battle'");
            if (once(sawStart)) return fail(lineNumber, "the start is given twice");
            header.startsInBattle = true;
        } else if (word == "end") {
            if (header.endTick) return fail(lineNumber, "the end is given twice");
            int64_t tick = 0;
            if (auto error = checkTicks(value, tick); !error.empty())
                return fail(lineNumber, "end: " + error);
            // No command may follow the end line, so lastCommandTick is already final here. An end
            // on the same tick as the last command is accepted.
            if (tick < header.lastCommandTick)
                return fail(lineNumber, "the end tick " + std::to_string(tick) +
                                            " comes before the last command's, " +
                                            std::to_string(header.lastCommandTick));
            header.endTick = tick;
        }
    }
    // An empty text never enters the loop, so the first-line check there cannot catch it.
    if (lineNumber == 0) return fail(1, "not a recording (its first line must be '# squadrun recording')");
    if (!sawDevice) return fail(lineNumber, "the recording names no device ('# device WxH')");
    if (!sawClock) return fail(lineNumber, "the recording names no clock ('# clock S')");
    if (!sawSaveNone && !header.hasSave)
        return fail(lineNumber, "the recording holds no save ('# save none' or '# save-base64')");
    if (header.hasSave && !decodeBase64(saveText, header.save))
        return fail(lineNumber, "the recorded save is not valid base64");
    if (header.format == 1)
        result.notices.push_back(file + ": a recording of format 1 (it names no format), played as it is");
    // A missing trailer is a notice and not an error, so what a killed run left behind can still
    // be played.
    if (!header.endTick)
        result.notices.push_back(file +
                                 ": no '# end' line: the recording was cut short (its run was killed or "
                                 "crashed); it plays to its last command, tick " +
                                 std::to_string(header.lastCommandTick));
    result.header = std::move(header);
    return result;
}

// A note must not begin with a word that parseRecordingHeader acts on, such as "device" or "end",
// since it would be read as that setting. The order of the lines matters too: the parser wants the
// magic line first.
std::string recordingHeader(const std::vector<std::string>& notes, int deviceWidth, int deviceHeight,
                            int64_t clock, const std::optional<std::string>& save, bool startsInBattle) {
    std::string head = "# squadrun recording\n# format " + std::to_string(kRecordingFormat) + "\n";
    // Each note is escaped onto one comment line: no byte of a path or a command line becomes input.
    for (const std::string& note : notes)
        head += "# " + visibleText(note) + "\n";
    head += "# device " + std::to_string(deviceWidth) + "x" + std::to_string(deviceHeight) + "\n# clock " +
            std::to_string(clock) + "\n";
    if (!save) {
        head += "# save none\n";
    } else {
        // A save of 100 bytes becomes 136 characters, written as one line of 96 and one of 40.
        const std::string encoded = encodeBase64(*save);
        for (size_t i = 0; i < encoded.size(); i += kBase64Line)
            head += "# save-base64 " + encoded.substr(i, kBase64Line) + "\n";
        // An empty save is not the same as no save. The loop writes nothing for it, and without
        // this line the parser would report that the recording holds no save.
        if (encoded.empty()) head += "# save-base64 \n";
    }
    if (startsInBattle) head += "# start battle\n";
    return head;
}

// Closes the file without a trailer, so a recorder destroyed before close() leaves a recording
// that the parser reports as cut short.
Recorder::~Recorder() {
    if (file) std::fclose(file);
}

bool Recorder::open(const std::string& where, int deviceWidth, int deviceHeight, int64_t clock,
                    const std::optional<std::string>& save, std::string& error, bool startsInBattle) {
    path = where;
    // Empties a file that is already there. Binary mode keeps the C library from changing the line
    // ends or the bytes.
    file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write the recording " + visibleText(path) + ": " + std::strerror(errno);
        return false;
    }
    // The path is escaped: a newline in it must not become a line of input.
    const std::string head =
        recordingHeader({"replay: squadrun --replay " + path +
                         " (or --headless --input with the device, the clock and the save below)"},
                        deviceWidth, deviceHeight, clock, save, startsInBattle);
    // Flushed at once, so a failed write shows up before the run starts and the header does not
    // wait in the buffer for the first input.
    if (std::fwrite(head.data(), 1, head.size(), file) != head.size() || std::fflush(file) != 0) {
        error = "cannot write the recording " + visibleText(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Builds the lines whether or not a file is open. The lists of fingers and keys that are down
// carry over from one call to the next, so each tick has to be passed once and in order.
const std::string& Recorder::record(int64_t tick, const std::vector<eng::InputEvent>& events,
                                    ScriptPlayer::Mapping map) {
    using K = eng::InputEvent::Kind;
    lines.clear();
    const std::string at = std::to_string(tick) + " ";
    auto isDown = [this](int64_t id) {
        return std::find(fingersDown.begin(), fingersDown.end(), id) != fingersDown.end();
    };
    for (const eng::InputEvent& e : events) {
        switch (e.kind) {
        case K::TouchesBegan:
        case K::TouchesMoved:
        case K::TouchesEnded:
        case K::TouchesCancelled:
            for (const eng::DeviceTouch& t : e.touches) {
                const int64_t id = scriptFinger(t.id);
                const char* verb = e.kind == K::TouchesBegan   ? "down"
                                   : e.kind == K::TouchesMoved ? "move"
                                   : e.kind == K::TouchesEnded ? "up"
                                                               : "cancel";
                // A touch the script could not hold (a second down of one finger, the end of one never
                // begun) is dropped: the game ignores it too.
                if (e.kind == K::TouchesBegan) {
                    // The finger is compared by its script number, the same one the line will
                    // carry, so the down and up lines in the file pair up.
                    if (isDown(id)) continue;
                    fingersDown.push_back(id);
                } else if (!isDown(id)) {
                    continue;
                } else if (e.kind != K::TouchesMoved) {
                    fingersDown.erase(std::find(fingersDown.begin(), fingersDown.end(), id));
                }
                // Takes off the offset, then the scale, and turns y over, as device y grows
                // downwards from the top and design y upwards from map.bottom. With originX 10,
                // bottom 960 and scale 2, the pixel (50, 900) becomes (20, 30).
                const double x = (double{t.x} - map.originX) / map.scale;
                const double y = (map.bottom - double{t.y}) / map.scale;
                lines += at + verb + " " + std::to_string(id) + " " + decimal(x) + " " + decimal(y) + "\n";
            }
            break;
        case K::KeyBack:
            lines += at + "key back\n";
            break;
        case K::KeyPressed:
        case K::KeyReleased: {
            const uint8_t key = static_cast<uint8_t>(e.key);
            const bool down = std::find(keysDown.begin(), keysDown.end(), key) != keysDown.end();
            // A press of a key that is already down is dropped, so a held key that repeats gives a
            // single keydown. A release without a press is dropped too.
            if (e.kind == K::KeyPressed && !down) {
                keysDown.push_back(key);
                lines += at + "keydown " + std::string(scriptKeyName(e.key)) + "\n";
            } else if (e.kind == K::KeyReleased && down) {
                keysDown.erase(std::find(keysDown.begin(), keysDown.end(), key));
                lines += at + "keyup " + std::string(scriptKeyName(e.key)) + "\n";
            }
            break;
        }
        case K::Stick:
            lines += at + "stick " + decimal(e.stickX) + " " + decimal(e.stickY) + "\n";
            break;
        case K::Background:
            lines += at + "background\n";
            break;
        case K::Foreground:
            lines += at + "foreground\n";
            break;
        case K::Resized:
            // A script cannot resize the headless surface: the replay keeps the size it started with.
            lines += "# the window was resized to " + std::to_string(e.width) + "x" +
                     std::to_string(e.height) + " at tick " + std::to_string(tick) +
                     "; a replay keeps the starting size\n";
            // The comment line is added for every resize, but the console message appears at most
            // once and only while a file is open.
            if (!warnedResize && file)
                std::cerr << "squadrun: --record: the window was resized; the replay keeps the starting size "
                             "and may differ from this tick on\n";
            warnedResize = true;
            break;
        case K::ToggleFullscreen:
        case K::Quit:
            break;
        }
    }
    // A failed write does not stop the run. `failed` stays set, and close() reports it.
    if (file && !lines.empty() &&
        (std::fwrite(lines.data(), 1, lines.size(), file) != lines.size() || std::fflush(file) != 0))
        failed = true;
    return lines;
}

// With no file open there is nothing to finish, and that counts as success. lastTick must not be
// below the tick of the last recorded command, or parseRecordingHeader refuses the file.
bool Recorder::close(int64_t lastTick, std::string& error) {
    if (!file) return true;
    const std::string trailer = "# end " + std::to_string(lastTick) + "\n";
    if (std::fwrite(trailer.data(), 1, trailer.size(), file) != trailer.size()) failed = true;
    // Closed even when the trailer failed, and its result counts, because buffered bytes may reach
    // the disk only now.
    if (std::fclose(file) != 0) failed = true;
    // Keeps the destructor from closing the same file again and makes isOpen() false.
    file = nullptr;
    if (failed) error = "cannot write the recording " + visibleText(path) + " whole";
    return !failed;
}

} // namespace app
