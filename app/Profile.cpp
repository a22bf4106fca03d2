/*
 * Turns lines of upgrade settings into one level per entry of upgrades::kAll, and writes such
 * levels out as the XML map of a save file. loadProfile reads the file and hands its text to
 * parseProfile, which goes line by line and stops at the first bad one. A level belongs to its key
 * by position alone, so the parser and saveXml both follow the order of upgrades::kAll.
 */
#include "Profile.h"

#include "FileText.h"

#include <filesystem>

namespace app {

int Profile::levelsBought() const {
    int n = 0;
    for (int level : levels)
        n += level - 1;
    return n;
}

std::string Profile::saveXml() const {
    std::string xml = "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n";
    for (size_t i = 0; i < upgrades::kAll.size(); ++i)
        xml += "    <int name=\"" + std::string(upgrades::kAll[i].key) + "\" value=\"" +
               std::to_string(levels[i]) + "\" />\n";
    return xml + "</map>\n";
}

namespace {

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string shown(std::string_view word) {
    return eng::quotedForMessage(word);
}

} // namespace

ProfileParseResult parseProfile(std::string_view text, std::string_view fileName) {
    text = withoutByteOrderMark(text);
    // result.profile stays empty until the whole text has passed, so a caller gets a full profile
    // or an error, never the levels of half a file.
    ProfileParseResult result;
    Profile profile;
    profile.name = std::filesystem::path(std::string(fileName)).stem().string();
    // Marks the keys set by name. It shares its index with upgrades::kAll, so its size must keep
    // up with that table.
    std::array<bool, 21> named{};
    int lineNumber = 0;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        auto fail = [&](const std::string& what) {
            result.error = visibleText(fileName) + ":" + std::to_string(lineNumber) + ": " + what;
            return result;
        };
        // Tested before the comment is cut off, so a NUL after a # is refused too.
        if (line.find('\0') != std::string_view::npos) return fail("a NUL byte in the line");
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = trim(line);
        if (line.empty()) {
            if (end == text.size()) break;
            continue;
        }
        // The key ends at the first blank or "=". For "role1_gunType_1 = 3" the rest is " = 3",
        // which is trimmed, loses one "=" and is trimmed again to "3"; with "==" an "=" would
        // remain and fail the level check.
        size_t split = line.find_first_of(" \t=");
        if (split == std::string_view::npos) return fail("expected 'KEY = LEVEL', got " + shown(line));
        const std::string_view key = line.substr(0, split);
        std::string_view value = trim(line.substr(split));
        if (!value.empty() && value.front() == '=') value = trim(value.substr(1));
        if (value.size() != 1 || value[0] < '1' || value[0] > '3')
            return fail("must be 1, 2 or 3: the level of " + shown(key) + " is " + shown(value));
        const int level = value[0] - '0';
        if (key == "all") {
            // Overwrites the levels set by earlier lines but leaves `named` alone: after
            // "role1_gunType_1 = 3" and "all = 1" that upgrade is at 1, and naming it again is
            // still an error.
            profile.levels.fill(level);
        } else {
            size_t index = upgrades::kAll.size();
            for (size_t i = 0; i < upgrades::kAll.size(); ++i)
                if (key == upgrades::kAll[i].key) index = i;
            if (index == upgrades::kAll.size())
                return fail("unknown upgrade " + shown(key) +
                            " (expected 'all' or a save key such as role1_gunType_1, tool_state_1, "
                            "survival_state_1 or hero_life_state)");
            if (named[index]) return fail("set twice: " + shown(key) + " was set on an earlier line");
            named[index] = true;
            profile.levels[index] = level;
        }
        if (end == text.size()) break;
    }
    result.profile = std::move(profile);
    return result;
}

ProfileParseResult loadProfile(const std::string& path) {
    std::string text, error;
    if (!readFileText(path, kMaxProfileBytes, text, error))
        return {std::nullopt, visibleText(path) + ": cannot be read: " + error};
    return parseProfile(text, path);
}

} // namespace app
