// Writes a program's manual page from its command line's own flags: squadrun-manual game|lab TEMPLATE
// OUT. Built and run at build time only, never installed.
#include "CommandLine.h"
#include "FileText.h"
#include "Lab.h"
#include "ManualPage.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const std::string which = argc == 4 ? argv[1] : "";
    if (which != "game" && which != "lab") {
        std::fprintf(stderr, "usage: squadrun-manual game|lab TEMPLATE OUT\n");
        return 2;
    }
    app::Options options;
    auto cli = app::makeCommandLine(options);
    if (which == "lab") app::labExtension().flags(*cli, options);
    std::string page, error;
    if (!app::readFileText(argv[2], app::kMaxScriptBytes, page, error)) {
        std::fprintf(stderr, "squadrun-manual: cannot read %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << app::manualPage(*cli, page);
    out.close();
    if (!out) {
        std::fprintf(stderr, "squadrun-manual: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
