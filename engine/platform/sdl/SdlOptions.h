#pragma once

#include "platform/ControlBindings.h"
#include "platform/sdl/WindowPlacement.h"

#include <optional>
#include <string>

namespace eng {

// How the SDL backend opens. Headless: no window or video driver, SDL's software renderer on an offscreen
// surface, and no sound.
struct SdlOptions {
    bool headless = false;
    int width = 640; // device pixels
    int height = 960;
    std::string title; // the window's, given by the program
    // The window's class (X11's WM_CLASS, Wayland's app id), by which a desktop matches the window to its
    // menu entry and icon; SDL's default (the program's file name) when empty. The environment's
    // SDL_VIDEO_X11_WMCLASS or SDL_VIDEO_WAYLAND_WMCLASS, when set, still wins.
    std::string windowClass;
    // Auto: the accelerated renderer unless its OpenGL rasterises on the CPU (llvmpipe, softpipe, swrast),
    // where SDL's software renderer draws the same frames for a fraction of the CPU time and memory.
    // Accelerated and Software: SDL's renderers. Gles: our own OpenGL ES 3 renderer (GlesRenderer); when
    // its context or shader cannot be made, one log line and SDL's renderers as Auto picks them.
    enum class Renderer { Auto, Accelerated, Software, Gles } renderer = Renderer::Auto;
    bool mute = false;
    // A window only. The first window is the largest of the width : height shape whose frame fits the
    // display's usable area, centred, unless `remembered` still fits some display; then it is that.
    bool fitToDisplay = false;
    std::optional<WindowGeometry> remembered;
    // A picture file for the window's icon; none when empty or unreadable.
    std::string iconPath;
    // What the keys and gamepad buttons of a window do (the game's table); none are bound without it.
    ControlBindings controls;
    bool vsync = true; // present on the display's refresh when the driver offers it
    // Free a picture's CPU pixels once it is uploaded (a window: the renderer's copy is all that draws it).
    // Never in a headless run, whose textures may be drawn again by another platform in the same process.
    bool releasePixels = false;
};

} // namespace eng
