/*
 * Fills a roff page template with the flags of a CLI11 command line. manualPage builds one tagged
 * paragraph for each named option, escaping its names, type and description through roff, then
 * puts them all where the marker line stands.
 */
#include "ManualPage.h"

#include <CLI/CLI.hpp>

namespace app {

namespace {

// Text as roff prints it literally: backslashes and hyphens escaped, nothing read as a request.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // At the start of a line a dot or quote would begin a request. The zero-width \& in front
    // prevents that, so ".x" becomes "\&.x".
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

} // namespace

std::string manualPage(const CLI::App& cli, const std::string& page) {
    std::string flags;
    const CLI::Formatter formatter;
    for (const CLI::Option* opt : cli.get_options()) {
        if (!opt->nonpositional()) continue;
        std::string names;
        for (const std::string& s : opt->get_snames())
            names += (names.empty() ? "" : ", ") + std::string("\\fB\\-") + roff(s) + "\\fR";
        for (const std::string& l : opt->get_lnames())
            names += (names.empty() ? "" : ", ") + std::string("\\fB\\-\\-") + roff(l) + "\\fR";
        std::string type = formatter.make_option_opts(opt);
        if (!type.empty() && type[0] == ' ') type.erase(0, 1);
        flags += ".TP\n" + names + (type.empty() ? "" : " \\fI" + roff(type) + "\\fR") + "\n";
        flags += roff(opt->get_description()) + "\n";
    }
    const std::string marker = ".\\\" FLAGS\n";
    std::string out = page;
    // A page without the marker comes back unchanged.
    if (const size_t at = out.find(marker); at != std::string::npos) out.replace(at, marker.size(), flags);
    return out;
}

} // namespace app
