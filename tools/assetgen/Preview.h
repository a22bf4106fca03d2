#pragma once

#include "AssetSet.h"

#include <string>

namespace assetgen {

// Composes the shop, achievements, results and battle screens from the generated pictures at their
// computed positions, at 640 x 960 and 640 x 1138, to judge the chosen sizes before the game runs them.
bool writePreviews(const AssetSet& set, const std::string& dir);

} // namespace assetgen
