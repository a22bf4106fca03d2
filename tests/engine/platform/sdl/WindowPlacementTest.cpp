// Where the first window goes, and whether a remembered one may come back.
#include "platform/sdl/WindowPlacement.h"

#include <gtest/gtest.h>

namespace eng {
namespace {

TEST(WindowPlacement, TheFirstWindowIsTheLargestOfItsShapeWhoseFrameFitsCentred) {
    struct Case {
        const char* name;
        ScreenRect usable;
        WindowBorders borders;
        ScreenRect client;
    } cases[] = {
        {"a laptop screen, no frame", {0, 0, 1366, 768}, {}, {427, 0, 512, 768}},
        {"the title bar and borders come off the height",
         {0, 0, 1366, 768},
         {20, 4, 5, 4},
         {435, 20, 495, 743}},
        {"a panel leaves a usable area below it", {0, 32, 1920, 1048}, {30, 0, 0, 0}, {621, 62, 678, 1018}},
        {"a portrait screen is limited by its width", {0, 0, 600, 1920}, {20, 2, 2, 2}, {2, 522, 596, 894}},
        {"a second display to the right", {1920, 0, 1280, 1024}, {}, {2219, 0, 682, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenRect got = fitWindow(c.usable, c.borders, 640, 960);
        EXPECT_EQ(got, c.client);
        EXPECT_TRUE(fitsOnADisplay(got, c.borders, {c.usable}));
        // Largest: the frame meets the usable area on one side (to the pixel the shape allows).
        EXPECT_TRUE(got.w + c.borders.left + c.borders.right >= c.usable.w - 1 ||
                    got.h + c.borders.top + c.borders.bottom >= c.usable.h - 1);
    }
}

TEST(WindowPlacement, ARememberedWindowComesBackOnlyWhereItStillFits) {
    const std::vector<ScreenRect> displays = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const WindowBorders frame{20, 2, 2, 2};
    EXPECT_TRUE(fitsOnADisplay({100, 100, 640, 960}, frame, displays));
    EXPECT_TRUE(fitsOnADisplay({2000, 30, 640, 960}, frame, displays));   // on the second display
    EXPECT_FALSE(fitsOnADisplay({100, 100, 640, 1000}, frame, displays)); // taller than the first now
    EXPECT_FALSE(fitsOnADisplay({1700, 100, 640, 900}, frame, displays)); // straddles the two
    EXPECT_FALSE(fitsOnADisplay({100, 10, 640, 900}, frame, displays));   // title bar off the top
    EXPECT_FALSE(fitsOnADisplay({4000, 100, 640, 900}, frame, displays)); // a display that is gone
    EXPECT_FALSE(fitsOnADisplay({100, 100, 0, 900}, frame, displays));
}

} // namespace
} // namespace eng
