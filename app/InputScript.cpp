/*
 * Turns the text of an input script into a list of ScriptCommands, or into one error message that
 * names the file and line. parseInputScript cuts the text into lines and hands them in order to a
 * single Parser, which splits a line into words, finds the command in kCommands and lets the
 * command's Shape choose the argument parser. The Parser carries the last tick and the fingers and
 * keys now down from line to line, so lines must reach it in script order. Errors travel up as
 * strings, where an empty one means success, and the first error ends the parse.
 */
#include "InputScript.h"

#include "FileText.h"

#include "base/Decimal.h"
#include "base/Quoted.h"
#include "platform/Platform.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <set>

namespace app {

namespace {

using Kind = ScriptCommand::Kind;

// The carriage return counts as blank so that CRLF files parse too: parseInputScript cuts only at
// '\n' and leaves the '\r' at the end of the line.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Splits a line into blank-separated words; a word starting with '#' starts a comment.
std::vector<std::string_view> splitWords(std::string_view line) {
    // The words are views into the line, so they stay valid only as long as the script text does.
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        // '#' is tested only where a word starts: "5 dump-scene a#b" keeps the file name a#b,
        // while "5 tap 1 2 # note" ends after four words.
        if (i == line.size() || line[i] == '#') break;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Takes digits only, so a sign is refused and a result is never negative; callers rely on that and
// check no lower bound below 0. A number too large for int64_t makes from_chars report an error
// and gives nullopt.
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
    // This pass only checks the form, and the conversion follows once the whole word fits.
    // "-1.5e-3" passes, while "+1", ".5" and "5." fail because digits are required at each of
    // those places.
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

std::string shown(std::string_view word) {
    return eng::quotedForMessage(word);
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

// `key` also takes the back key, under either name.
constexpr std::string_view kBackNames[] = {"back", "pad-start"};

// What a command's arguments look like; each shape has one parser below.
enum class Shape : uint8_t {
    Finger,   // ID X Y
    Point,    // X Y
    Stick,    // X Y, each -1..1
    PressKey, // NAME, the back key's names too
    HoldKey,  // NAME
    File,     // FILE
    None,
};

struct CommandSpec {
    std::string_view name;
    Kind kind;
    Shape shape;
};

// The position in the table sets only the order in which the unknown-command message lists the
// names. The shape must suit the kind, since it decides which fields of ScriptCommand get filled.
constexpr CommandSpec kCommands[] = {
    {"down", Kind::Down, Shape::Finger},
    {"move", Kind::Move, Shape::Finger},
    {"up", Kind::Up, Shape::Finger},
    {"cancel", Kind::Cancel, Shape::Finger},
    {"tap", Kind::Tap, Shape::Point},
    {"key", Kind::KeyBack, Shape::PressKey},
    {"keydown", Kind::KeyDown, Shape::HoldKey},
    {"keyup", Kind::KeyUp, Shape::HoldKey},
    {"stick", Kind::Stick, Shape::Stick},
    {"background", Kind::Background, Shape::None},
    {"foreground", Kind::Foreground, Shape::None},
    {"dump-scene", Kind::DumpScene, Shape::File},
    {"dump-state", Kind::DumpState, Shape::File},
    {"screenshot", Kind::Screenshot, Shape::File},
};

// The arguments a shape takes, as its usage message names them.
std::vector<std::string_view> argumentNames(Shape shape) {
    // The number of names returned is also the number of arguments parseLine demands, so it must
    // match what the shape's parser reads.
    switch (shape) {
    case Shape::Finger:
        return {"ID", "X", "Y"};
    case Shape::Point:
    case Shape::Stick:
        return {"X", "Y"};
    case Shape::PressKey:
    case Shape::HoldKey:
        return {"NAME"};
    case Shape::File:
        return {"FILE"};
    case Shape::None:
        break;
    }
    return {};
}

// "a, b, c or d", for the messages that list what was expected.
template <typename Range> std::string listed(const Range& names) {
    std::string out;
    size_t count = std::size(names), i = 0;
    for (std::string_view name : names) {
        // Three names give "a", then ", b", then " or c"; a single name gets no separator.
        out += i == 0 ? "" : i + 1 == count ? " or " : ", ";
        out += name;
        ++i;
    }
    return out;
}

std::string commandList() {
    std::vector<std::string_view> names;
    for (const auto& command : kCommands)
        names.push_back(command.name);
    return listed(names);
}

std::string keyList(bool withBack) {
    std::vector<std::string_view> names;
    if (withBack) names.assign(std::begin(kBackNames), std::end(kBackNames));
    for (const auto& key : kKeys)
        names.push_back(key.name);
    return listed(names);
}

using Args = std::vector<std::string_view>;

// Reads x from args[first] and y from the word after it: first is 1 when a finger ID comes before
// them, 0 for a plain point. On an error x may already be stored, which does no harm because
// parseLine then drops the command.
std::string parseCoordinates(const Args& args, size_t first, ScriptCommand& command) {
    for (double* coordinate : {&command.x, &command.y}) {
        auto value = parseDecimal(args[first]);
        if (!value) return "expected a decimal coordinate, got " + shown(args[first]);
        if (std::fabs(*value) > kMaxScriptCoordinate)
            return "coordinate " + shown(args[first]) + " is out of range";
        *coordinate = *value;
        ++first;
    }
    return {};
}

std::string parseFinger(const Args& args, ScriptCommand& command) {
    auto finger = parseWhole(args[0]);
    if (!finger) return "expected a whole finger ID, got " + shown(args[0]);
    // Only the upper bound needs a test, as parseWhole refuses a minus sign.
    if (*finger > kMaxFingerId)
        return "finger ID " + shown(args[0]) + " is out of range (0 to " + std::to_string(kMaxFingerId) + ")";
    command.finger = *finger;
    return parseCoordinates(args, 1, command);
}

std::string parseStick(const Args& args, ScriptCommand& command) {
    size_t next = 0;
    for (double* axis : {&command.x, &command.y}) {
        auto value = parseDecimal(args[next]);
        // Both ends are allowed, so -1 and 1 pass and 1.01 is refused. A word that is no number
        // gets the same message.
        if (!value || std::fabs(*value) > 1)
            return "expected a stick position from -1 to 1, got " + shown(args[next]);
        *axis = *value;
        ++next;
    }
    return {};
}

// `key back` stays a KeyBack; any other key pressed becomes a Key of that key.
std::string parseKey(const Args& args, bool backAllowed, ScriptCommand& command) {
    for (const auto& k : kKeys)
        if (k.name == args[0]) {
            command.key = static_cast<uint8_t>(k.key);
            // "key enter" arrives as KeyBack, the kind its table entry gives, and leaves as Key.
            // KeyDown and KeyUp keep their kind.
            if (command.kind == Kind::KeyBack) command.kind = Kind::Key;
            return {};
        }
    if (backAllowed)
        for (std::string_view back : kBackNames)
            if (back == args[0]) return {};
    return "unknown key " + shown(args[0]) + " (expected " + keyList(backAllowed) + ")";
}

// The parsers index args without looking at its size, so the count must have been checked against
// argumentNames(shape) first.
std::string parseArguments(Shape shape, const Args& args, ScriptCommand& command) {
    switch (shape) {
    case Shape::Finger:
        return parseFinger(args, command);
    case Shape::Point:
        return parseCoordinates(args, 0, command);
    case Shape::Stick:
        return parseStick(args, command);
    case Shape::PressKey:
        return parseKey(args, true, command);
    case Shape::HoldKey:
        return parseKey(args, false, command);
    case Shape::File:
        command.file = std::string(args[0]);
        return {};
    case Shape::None:
        break;
    }
    return {};
}

// Holds what one line needs to know of the lines before it. Use a fresh one for each script, and
// stop at the first error.
class Parser {
public:
    explicit Parser(std::string_view file) : fileName(file) {}

    // Parses one line into `out` (when it holds a command); returns an error message or "".
    std::string parseLine(std::string_view line, int lineNumber, InputScript& out) {
        // Tested on the raw line, so a NUL inside a comment is refused as well.
        if (line.find('\0') != std::string_view::npos) return "a NUL byte in the line";
        auto words = splitWords(line);
        if (words.empty()) return {};
        if (words.size() < 2) return "expected TICK COMMAND ARGS, got only " + shown(words[0]);

        auto tick = parseWhole(words[0]);
        if (!tick) return "expected a whole tick number, got " + shown(words[0]);
        // Zero is the only value that can get here, which is why the message can name it outright.
        if (*tick < 1) return "ticks count from 1, got 0";
        // An equal tick is accepted, so several commands can share one tick and keep their script
        // order.
        if (*tick < lastTick)
            return "tick " + std::to_string(*tick) + " comes after tick " + std::to_string(lastTick) +
                   ": ticks must not decrease";

        const CommandSpec* spec = nullptr;
        for (const auto& candidate : kCommands)
            if (candidate.name == words[1]) spec = &candidate;
        if (!spec) return "unknown command " + shown(words[1]) + " (expected " + commandList() + ")";

        Args args(words.begin() + 2, words.end());
        if (auto names = argumentNames(spec->shape); args.size() != names.size()) {
            std::string usage(spec->name);
            for (std::string_view name : names)
                usage += " " + std::string(name);
            return "expected '" + usage + "', got " + std::to_string(args.size()) + " argument" +
                   (args.size() == 1 ? "" : "s");
        }
        ScriptCommand command;
        command.tick = *tick;
        command.kind = spec->kind;
        command.line = lineNumber;
        // Arguments come first, because the two trackers read the finger and key that they fill
        // in.
        if (auto error = parseArguments(spec->shape, args, command); !error.empty()) return error;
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
        // insert reports false in second when the key was already in the set, so one call both
        // tests and records the press. Presses made with "key" are not tracked here.
        if (command.kind == Kind::KeyDown && !keysDown.insert(command.key).second)
            return "keydown of a key that is already down";
        if (command.kind == Kind::KeyUp && keysDown.erase(command.key) == 0)
            return "keyup of a key that is not down";
        return {};
    }

    std::string trackFinger(const ScriptCommand& command) {
        // Commands without a finger look up the default ID 0 here, but they fall to the default
        // case, where the answer goes unused.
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

    // A view of the caller's string, which must outlive the parser.
    std::string_view fileName;
    // Starts at the lowest tick allowed, so the first command can never fail the order check.
    int64_t lastTick = 1;
    // Fingers and keys still down when the script ends raise no error; only the changes between
    // lines are checked.
    std::set<int64_t> fingersDown;
    std::set<uint8_t> keysDown;
};

} // namespace

// Searches the same table as parseKey, so the name returned is one that "keydown" accepts.
std::string_view scriptKeyName(eng::InputKey key) {
    for (const auto& k : kKeys)
        if (k.key == key) return k.name;
    return "enter";
}

ScriptParseResult parseInputScript(std::string_view text, std::string_view fileName) {
    ScriptParseResult result;
    InputScript script;
    Parser parser(fileName);
    // The mark has to go before the split, or it would stick to the first word and make its tick
    // unreadable.
    text = withoutByteOrderMark(text);
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a newline. start then becomes size + 1, which ends the loop.
        if (end == std::string_view::npos) end = text.size();
        ++lineNumber;
        if (auto error = parser.parseLine(text.substr(start, end - start), lineNumber, script);
            !error.empty()) {
            result.error = parser.located(lineNumber, error);
            return result;
        }
        start = end + 1;
    }
    // Set only after every line has parsed, so a failed parse never yields a partial script. Empty
    // text gives a script without commands.
    result.script = std::move(script);
    return result;
}

} // namespace app
