#pragma once

#include <string>

namespace assetgen {

/// The web page's app icons in `dir`: icon-192.png, icon-512.png (a rounded tile) and
/// icon-maskable-512.png (full bleed, the picture inside the central safe circle). False on failure.
bool writeIcons(const std::string& dir);

} // namespace assetgen
