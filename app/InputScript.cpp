#include "InputScript.h"

#include "FileText.h"

#include "base/Decimal.h"
#include "platform/Platform.h"

#include <charconv>
#include <cmath>
#include <set>

namespace app {

namespace {

using Kind = ScriptCommand::Kind;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Splits a line into blank-separated words; a word starting with '#' starts a comment.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        if (i == line.size() || line[i] == '#') break;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<int64_t> parseWhole(std::string_view word) {
    if (word.empty()) return std::nullopt;
    for (char c : word)
        if (!isDigit(c)) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// An optionally signed decimal: digits, an optional fraction, an optional exponent (the way JSON
// writes very small numbers). Nothing else: no "inf", "nan", hex or bare dots.
std::optional<double> parseDecimal(std::string_view word) {
    size_t i = 0;
    auto digits = [&] {
        size_t start = i;
        while (i < word.size() && isDigit(word[i]))
            ++i;
        return i > start;
    };
    if (i < word.size() && word[i] == '-') ++i;
    if (!digits()) return std::nullopt;
    if (i < word.size() && word[i] == '.') {
        ++i;
        if (!digits()) return std::nullopt;
    }
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        ++i;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
        if (!digits()) return std::nullopt;
    }
    if (i != word.size()) return std::nullopt;
    return eng::parseDecimal(word);
}

// Words shown in messages are cut short so a garbage line cannot flood the terminal, and their bytes
// are escaped so that none is hidden.
std::string shown(std::string_view word) {
    return "'" + visibleText(word.substr(0, 40)) + (word.size() > 40 ? "...'" : "'");
}

struct KeyName {
    std::string_view name;
    eng::InputKey key;
};

constexpr KeyName kKeys[] = {
    {"left", eng::InputKey::Left}, {"right", eng::InputKey::Right},    {"up", eng::InputKey::Up},
    {"down", eng::InputKey::Down}, {"enter", eng::InputKey::Enter},    {"space", eng::InputKey::Space},
    {"tab", eng::InputKey::Tab},   {"pad-a", eng::InputKey::GamepadA}, {"pad-y", eng::InputKey::GamepadY},
};

constexpr const char* kKeyList = "back, pad-start, left, right, up, down, enter, space, tab, pad-a or pad-y";

struct CommandSpec {
    std::string_view name;
    Kind kind;
    const char* usage; // the arguments, for messages
};

constexpr CommandSpec kCommands[] = {
    {"down", Kind::Down, "ID X Y"},
    {"move", Kind::Move, "ID X Y"},
    {"up", Kind::Up, "ID X Y"},
    {"cancel", Kind::Cancel, "ID X Y"},
    {"tap", Kind::Tap, "X Y"},
    {"key", Kind::KeyBack, "NAME"},
    {"keydown", Kind::KeyDown, "NAME"},
    {"keyup", Kind::KeyUp, "NAME"},
    {"stick", Kind::Stick, "X Y"},
    {"background", Kind::Background, ""},
    {"foreground", Kind::Foreground, ""},
    {"dump-scene", Kind::DumpScene, "FILE"},
    {"dump-state", Kind::DumpState, "FILE"},
    {"screenshot", Kind::Screenshot, "FILE"},
};

size_t argumentCount(Kind kind) {
    switch (kind) {
    case Kind::Down:
    case Kind::Move:
    case Kind::Up:
    case Kind::Cancel:
        return 3;
    case Kind::Tap:
    case Kind::Stick:
        return 2;
    case Kind::KeyBack:
    case Kind::Key:
    case Kind::KeyDown:
    case Kind::KeyUp:
    case Kind::DumpScene:
    case Kind::DumpState:
    case Kind::Screenshot:
        return 1;
    case Kind::Background:
    case Kind::Foreground:
        return 0;
    }
    return 0;
}

class Parser {
public:
    explicit Parser(std::string_view file) : fileName(file) {}

    // Parses one line into `out` (when it holds a command); returns an error message or "".
    std::string parseLine(std::string_view line, int lineNumber, InputScript& out) {
        for (char c : line)
            if (c == '\0') return "a NUL byte in the line";
        auto words = splitWords(line);
        if (words.empty()) return {};
        if (words.size() < 2) return "expected TICK COMMAND ARGS, got only " + shown(words[0]);

        auto tick = parseWhole(words[0]);
        if (!tick) return "expected a whole tick number, got " + shown(words[0]);
        if (*tick < 1) return "ticks count from 1, got 0";
        if (*tick < lastTick)
            return "tick " + std::to_string(*tick) + " comes after tick " + std::to_string(lastTick) +
                   ": ticks must not decrease";

        const CommandSpec* spec = nullptr;
        for (const auto& candidate : kCommands)
            if (candidate.name == words[1]) spec = &candidate;
        if (!spec)
            return "unknown command " + shown(words[1]) +
                   " (expected down, move, up, cancel, tap, key, keydown, keyup, stick, background, "
                   "foreground, dump-scene, dump-state or screenshot)";

        ScriptCommand command;
        command.tick = *tick;
        command.kind = spec->kind;
        command.line = lineNumber;
        std::vector<std::string_view> args(words.begin() + 2, words.end());
        if (args.size() != argumentCount(spec->kind)) {
            std::string usage = std::string(spec->name) + (spec->usage[0] ? " " : "") + spec->usage;
            return "expected '" + usage + "', got " + std::to_string(args.size()) + " argument" +
                   (args.size() == 1 ? "" : "s");
        }

        size_t next = 0;
        if (spec->kind == Kind::Down || spec->kind == Kind::Move || spec->kind == Kind::Up ||
            spec->kind == Kind::Cancel) {
            auto finger = parseWhole(args[next]);
            if (!finger) return "expected a whole finger ID, got " + shown(args[next]);
            if (*finger > kMaxFingerId)
                return "finger ID " + shown(args[next]) + " is out of range (0 to " +
                       std::to_string(kMaxFingerId) + ")";
            command.finger = *finger;
            ++next;
        }
        if (spec->kind == Kind::Down || spec->kind == Kind::Move || spec->kind == Kind::Up ||
            spec->kind == Kind::Cancel || spec->kind == Kind::Tap) {
            for (double* coordinate : {&command.x, &command.y}) {
                auto value = parseDecimal(args[next]);
                if (!value) return "expected a decimal coordinate, got " + shown(args[next]);
                if (std::fabs(*value) > kMaxScriptCoordinate)
                    return "coordinate " + shown(args[next]) + " is out of range";
                *coordinate = *value;
                ++next;
            }
        }
        if (spec->kind == Kind::KeyBack || spec->kind == Kind::KeyDown || spec->kind == Kind::KeyUp) {
            const bool back = args[0] == "back" || args[0] == "pad-start";
            const KeyName* named = nullptr;
            for (const auto& k : kKeys)
                if (k.name == args[0]) named = &k;
            if (!named && !(back && spec->kind == Kind::KeyBack))
                return "unknown key " + shown(args[0]) + " (expected " +
                       (spec->kind == Kind::KeyBack ? kKeyList
                                                    : "left, right, up, down, enter, space, tab, "
                                                      "pad-a or pad-y") +
                       ")";
            if (named) {
                command.key = static_cast<uint8_t>(named->key);
                if (command.kind == Kind::KeyBack) command.kind = Kind::Key;
            }
        }
        if (spec->kind == Kind::Stick) {
            for (double* axis : {&command.x, &command.y}) {
                auto value = parseDecimal(args[next]);
                if (!value || std::fabs(*value) > 1)
                    return "expected a stick position from -1 to 1, got " + shown(args[next]);
                *axis = *value;
                ++next;
            }
        }
        if (spec->kind == Kind::DumpScene || spec->kind == Kind::DumpState || spec->kind == Kind::Screenshot)
            command.file = std::string(args[0]);

        if (auto error = trackFinger(command); !error.empty()) return error;
        if (auto error = trackKey(command); !error.empty()) return error;
        lastTick = *tick;
        out.commands.push_back(std::move(command));
        return {};
    }

    std::string located(int lineNumber, const std::string& message) const {
        return visibleText(fileName) + ":" + std::to_string(lineNumber) + ": " + message;
    }

private:
    std::string trackKey(const ScriptCommand& command) {
        if (command.kind == Kind::KeyDown && !keysDown.insert(command.key).second)
            return "keydown of a key that is already down";
        if (command.kind == Kind::KeyUp && keysDown.erase(command.key) == 0)
            return "keyup of a key that is not down";
        return {};
    }

    std::string trackFinger(const ScriptCommand& command) {
        bool isDown = fingersDown.count(command.finger) != 0;
        std::string id = std::to_string(command.finger);
        switch (command.kind) {
        case Kind::Down:
            if (isDown) return "down of finger " + id + ", which is already down";
            fingersDown.insert(command.finger);
            break;
        case Kind::Move:
            if (!isDown) return "move of finger " + id + ", which is not down";
            break;
        case Kind::Up:
        case Kind::Cancel:
            if (!isDown)
                return std::string(command.kind == Kind::Up ? "up" : "cancel") + " of finger " + id +
                       ", which is not down";
            fingersDown.erase(command.finger);
            break;
        default:
            break;
        }
        return {};
    }

    std::string_view fileName;
    int64_t lastTick = 1;
    std::set<int64_t> fingersDown;
    std::set<uint8_t> keysDown;
};

} // namespace

ScriptParseResult parseInputScript(std::string_view text, std::string_view fileName) {
    ScriptParseResult result;
    InputScript script;
    Parser parser(fileName);
    text = withoutByteOrderMark(text);
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        ++lineNumber;
        if (auto error = parser.parseLine(text.substr(start, end - start), lineNumber, script);
            !error.empty()) {
            result.error = parser.located(lineNumber, error);
            return result;
        }
        start = end + 1;
    }
    result.script = std::move(script);
    return result;
}

} // namespace app
