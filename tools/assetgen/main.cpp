#include "AssetSet.h"
#include "Generators.h"
#include "Preview.h"

#include <cstdio>
#include <cstring>
#include <string>

// Usage: assetgen OUT_DIR [--contact FILE] [--preview DIR] [--fonts DIR] [--licence FILE]
//                [--narrow-font FILE] [--narrow-licence FILE]
// Writes every picture, atlas, font and sound the game loads into OUT_DIR, plus manifest.txt.
int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(
            stderr,
            "usage: assetgen OUT_DIR [--contact FILE] [--preview DIR] [--fonts DIR] [--licence FILE]\n"
            "                [--narrow-font FILE] [--narrow-licence FILE]\n");
        return argc < 2 ? 2 : 0;
    }
    const std::string out = argv[1];
    std::string contact;
    std::string preview;
    std::string fonts = "/usr/share/fonts/truetype/dejavu";
    std::string licence = "/usr/share/doc/fonts-dejavu-core/copyright";
    // The shop's labels (price, level, a description wrapped at 180 units) need a narrow face: two lines of
    // the longest description must fit the row's banner.
    std::string narrow = "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf";
    std::string narrowLicence = "/usr/share/doc/fonts-roboto-unhinted/copyright";
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            std::fprintf(stderr, "assetgen: %s needs a value\n", arg.c_str());
            return 2;
        }
        if (arg == "--contact")
            contact = argv[++i];
        else if (arg == "--preview")
            preview = argv[++i];
        else if (arg == "--fonts")
            fonts = argv[++i];
        else if (arg == "--licence")
            licence = argv[++i];
        else if (arg == "--narrow-font")
            narrow = argv[++i];
        else if (arg == "--narrow-licence")
            narrowLicence = argv[++i];
        else {
            std::fprintf(stderr, "assetgen: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    const std::string bold = fonts + "/DejaVuSans-Bold.ttf";
    const std::string condensed = fonts + "/DejaVuSansCondensed-Bold.ttf";
    if (!assetgen::initFonts(bold, condensed)) return 1;

    assetgen::AssetSet set(out);
    set.copy("font/font.ttf", bold, "font");
    set.copy("font/Impact.ttf", narrow, "font");
    set.copy("font/LICENSE-DejaVu.txt", licence, "text");
    set.copy("font/LICENSE-Roboto.txt", narrowLicence, "text");
    // Every picture in three art sets of the same names (1, 2 and 3 texels per design unit), so the game
    // draws from the one that matches the device's density.
    for (int scale : {1, 2, 3}) {
        set.beginArtSet(scale);
        assetgen::makeField(set);
        assetgen::makeHud(set);
        assetgen::makeMenus(set);
        assetgen::makeActors(set);
        assetgen::makeEffects(set);
    }
    set.beginArtSet(1);
    assetgen::makeSounds(set);
    assetgen::makeIcons(set);
    bool ok = set.finish();
    if (ok && !contact.empty()) ok = set.writeContactSheet(contact);
    if (ok && !preview.empty()) ok = assetgen::writePreviews(set, preview);
    assetgen::releaseFonts();
    if (!ok) {
        std::fprintf(stderr, "assetgen: the set is incomplete\n");
        return 1;
    }
    return 0;
}
