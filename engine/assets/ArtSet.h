#pragma once

#include <string>

namespace eng {

// The pictures and atlases of a resource folder come in art sets: the base set, one texel per design unit,
// in the folder itself, and the same file and frame names drawn at 2 and 3 texels per design unit in its
// folders "2x" and "3x" (which hold nothing else). A sprite's size in design units is the same whatever the
// set; a denser set only gives the device more texels to draw it with.

/// The set (1, 2 or 3 texels per design unit) for a canvas of `pixelsPerUnit` device pixels per design
/// unit: the least dense set that the canvas enlarges by at most 5 %, else the densest.
int artScaleFor(float pixelsPerUnit);
/// The folder of the set of `scale` texels per design unit: "" for the base set, else "<scale>x".
std::string artSetFolder(int scale);
/// True when `name` (a folder directly inside a search path) is a denser set's folder: a walk over the
/// pictures of a resource folder skips it, its files being the same names at another density.
bool isArtSetFolder(const std::string& name);
/// Points FileUtils at the set for `pixelsPerUnit` (and the less dense ones behind it, for pictures a set
/// leaves out) and returns its scale. Call it once at launch, before anything is loaded: pictures already
/// cached keep the set they came from.
int useArtSetFor(float pixelsPerUnit);
/// The scale useArtSetFor chose last (1 before it is called), for a host that fetched one set and
/// checks it is the one in use.
int artScaleInUse();

} // namespace eng
