#include "assets/ArtSet.h"

#include "assets/FileUtils.h"

#include <cmath>

namespace eng {

namespace {
int scaleInUse = 1;
} // namespace

int artScaleFor(float pixelsPerUnit) {
    // A little enlargement is invisible; beyond it the next set is sharper even when the canvas then
    // shrinks it (a shrunk picture keeps its edges, an enlarged one blurs or shows its texels).
    constexpr float slack = 1.05f;
    if (!std::isfinite(pixelsPerUnit) || pixelsPerUnit <= 1 * slack) return 1;
    if (pixelsPerUnit <= 2 * slack) return 2;
    return 3;
}

std::string artSetFolder(int scale) {
    return scale <= 1 ? std::string() : std::to_string(scale) + "x";
}

bool isArtSetFolder(const std::string& name) {
    return name == artSetFolder(2) || name == artSetFolder(3);
}

int useArtSetFor(float pixelsPerUnit) {
    const int scale = artScaleFor(pixelsPerUnit);
    std::vector<FileUtils::ArtFolder> folders;
    for (int s = scale; s > 1; --s)
        folders.push_back({artSetFolder(s), static_cast<float>(s)});
    FileUtils::getInstance()->setArtFolders(std::move(folders));
    scaleInUse = scale;
    return scale;
}

int artScaleInUse() {
    return scaleInUse;
}

} // namespace eng
