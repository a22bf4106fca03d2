/*
 * Produces the table that maps keys and pad buttons to game actions. load starts from the built-in
 * defaults and, if the save directory holds a settings file, hands its text to apply, which cuts
 * it into lines for applyLine to check and carry out. A file therefore states only its changes to
 * the defaults. Problems are collected as messages for the caller: a bad line is skipped and the
 * others still count, while an unusable file leaves the defaults as they are.
 */
#include "shell/Controls.h"

#include "base/Quoted.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

namespace controls {
namespace {

using eng::ControlAction;
using eng::InputKey;

// The action names, as the input script names the same keys.
const std::pair<const char*, ControlAction> kActions[] = {
    {"left", {false, InputKey::Left}},      {"right", {false, InputKey::Right}},
    {"up", {false, InputKey::Up}},          {"down", {false, InputKey::Down}},
    {"enter", {false, InputKey::Enter}},    {"space", {false, InputKey::Space}},
    {"tab", {false, InputKey::Tab}},        {"pad-a", {false, InputKey::GamepadA}},
    {"pad-y", {false, InputKey::GamepadY}}, {"back", {true, InputKey::Left}},
};

// The one table of the game's controls.
const std::pair<const char*, const char*> kDefaults[] = {
    {"key left", "left"},    {"key a", "left"},
    {"pad dpleft", "left"},  {"key right", "right"},
    {"key d", "right"},      {"pad dpright", "right"},
    {"key up", "up"},        {"key w", "up"},
    {"pad dpup", "up"},      {"key down", "down"},
    {"key s", "down"},       {"pad dpdown", "down"},
    {"key return", "enter"}, {"key keypad enter", "enter"},
    {"key space", "space"},  {"key tab", "tab"},
    {"pad a", "pad-a"},      {"pad y", "pad-y"},
    {"key escape", "back"},  {"key p", "back"},
    {"pad start", "back"},
};

// Settings files are a few lines; anything far larger is not one.
constexpr std::uintmax_t kMaxFileBytes = 64 * 1024;

// Matches exactly, so the name must already be normalised. "none" is not in the table; applyLine
// deals with it before asking here.
std::optional<ControlAction> actionNamed(std::string_view name) {
    for (const auto& [n, action] : kActions)
        if (name == n) return action;
    return std::nullopt;
}

// Returns a view into the caller's text, which must outlive it. Dropping '\r' lets files with CR
// LF line ends work.
std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Words of a control name with single spaces between them and lower case, as the table keeps them.
std::string normalised(std::string_view s) {
    std::string out;
    bool gap = false;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            // A blank is only remembered, and written once another word follows, so none appears
            // at either end: " Key   Left " becomes "key left".
            gap = !out.empty();
            continue;
        }
        if (gap) out += ' ';
        gap = false;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

std::string shown(std::string_view word) {
    return eng::quotedForMessage(word);
}

// The message for a bad line, or "" once the line has been applied.
std::string applyLine(std::string_view line, const std::function<bool(const std::string&)>& knows,
                      eng::ControlBindings& bindings) {
    // Cut before any check, so a line holding only a comment counts as empty and nothing in a
    // comment can be reported.
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = trimmed(line);
    if (line.empty()) return {};
    if (line.find('\0') != std::string_view::npos) return "a NUL byte in the line";
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return "expected CONTROL = ACTION, got " + shown(line);
    // The first '=' divides the line. In "key = = left" the control is thus just "key", which
    // fails the prefix test below.
    const std::string control = normalised(line.substr(0, eq));
    const std::string action = normalised(line.substr(eq + 1));
    if (control.rfind("key ", 0) != 0 && control.rfind("pad ", 0) != 0)
        return "a control is 'key NAME' or 'pad NAME', got " + shown(control);
    if (!knows(control)) return "no such key or button " + shown(control);
    if (action == "none") {
        // Takes a default away without putting another action in its place.
        bindings.unbind(control);
        return {};
    }
    const auto bound = actionNamed(action);
    if (!bound)
        return "unknown action " + shown(action) +
               " (expected left, right, up, down, enter, space, tab, pad-a, pad-y, back or none)";
    bindings.bind(control, *bound);
    return {};
}

} // namespace

eng::ControlBindings defaults() {
    eng::ControlBindings table;
    // The lookup is dereferenced unchecked, so every action in kDefaults must also be named in
    // kActions.
    for (const auto& [control, action] : kDefaults)
        table.bind(control, *actionNamed(action));
    return table;
}

// Changes bindings in place and appends to problems, keeping what both already hold.
void apply(std::string_view text, const std::string& fileName,
           const std::function<bool(const std::string&)>& knows, eng::ControlBindings& bindings,
           std::vector<std::string>& problems) {
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line needs no newline at its end.
        if (end == std::string_view::npos) end = text.size();
        // Blank and comment lines count too, so the number in a message is the line's number in
        // the file.
        ++lineNumber;
        if (auto error = applyLine(text.substr(start, end - start), knows, bindings); !error.empty())
            problems.push_back(fileName + ":" + std::to_string(lineNumber) + ": " + error +
                               "; the line is ignored");
        start = end + 1;
    }
}

eng::ControlBindings load(const std::string& saveDir, const std::function<bool(const std::string&)>& knows,
                          std::vector<std::string>& problems) {
    eng::ControlBindings bindings = defaults();
    const std::filesystem::path path = std::filesystem::path(saveDir) / kFileName;
    std::error_code ec;
    // Having no settings file is normal and is not reported.
    if (!std::filesystem::exists(path, ec)) return bindings;
    // The size is asked only of a regular file, and ec is read last, after both calls could set
    // it. A file of exactly 65536 bytes is still accepted.
    if (!std::filesystem::is_regular_file(path, ec) || std::filesystem::file_size(path, ec) > kMaxFileBytes ||
        ec) {
        problems.push_back(path.string() +
                           ": not a settings file (a regular file of at most 64 KB); the default "
                           "controls apply");
        return bindings;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open yields empty text, which apply would accept without a word, so the
    // stream is tested first.
    if (!in.is_open() || in.bad()) {
        problems.push_back(path.string() + ": cannot be read; the default controls apply");
        return bindings;
    }
    apply(text, path.string(), knows, bindings, problems);
    return bindings;
}

} // namespace controls
