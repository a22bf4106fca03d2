#pragma once

#include "AssetSet.h"

#include <functional>

namespace assetgen {

// Draws n frames of one size; draw gets the context and the frame index (0-based).
std::vector<Pixels> drawFrames(int n, int w, int h, const std::function<void(cairo_t*, int)>& draw);

// Each writes one family of the set.
void makeActors(AssetSet& set);
void makeEffects(AssetSet& set);
void makeField(AssetSet& set);
void makeHud(AssetSet& set);
void makeIcons(AssetSet& set);
void makeMenus(AssetSet& set);
void makeSounds(AssetSet& set);

} // namespace assetgen
