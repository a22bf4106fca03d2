#pragma once

#include "Canvas.h"

namespace assetgen {

// Drawings shared by the field, the heads-up display and the shop, so a thing looks the same everywhere.

// A gun in side view pointing right, fitted into the box (x, y, w, h). kind 1..6: twin pistols, UZI,
// double UZI, shotgun, rifle, minigun.
void drawGun(cairo_t* cr, int kind, double x, double y, double w, double h);
// A crate emblem centred on (x, y) of the given radius. kind 1..5: cross, boot, shield, bullets, rotor.
void drawEmblem(cairo_t* cr, int kind, double x, double y, double r);
// A wooden crate seen from above filling (x, y, s, s).
void drawCrate(cairo_t* cr, double x, double y, double s, Rgb wood);
// An oil drum seen from above, centred.
void drawDrum(cairo_t* cr, double cx, double cy, double r);
// The jet seen from above, nose up, as a closed path in a 160 x 180 box (the caller fills it).
void jetOutlinePath(cairo_t* cr);
// A soft dark ellipse used for every shadow.
void drawShadow(cairo_t* cr, double cx, double cy, double rx, double ry, double alpha);
// A framed panel with a bevel, the look of every menu surface.
void drawPanel(cairo_t* cr, double x, double y, double w, double h, double radius, Rgb fill, Rgb frame);
// A glossy push-button face.
void drawButtonFace(cairo_t* cr, double x, double y, double w, double h, Rgb fill);
// A head in portrait: the captain (helmet) or one of the five survivors.
void drawPortrait(cairo_t* cr, int who, double cx, double cy, double r);

} // namespace assetgen
