#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A rectangle as the overlap test's four edges, in double precision.
struct HitEdges {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

/// The overlap test on edges: apart when one lies wholly beside, above or below the other; touching
/// edges overlap. A NaN edge makes every comparison false, so such a rectangle overlaps everything.
inline bool edgesOverlap(const HitEdges& a, const HitEdges& b) {
    const bool apart = (a.maxX < b.minX) | (a.minX > b.maxX) | (a.maxY < b.minY) | (a.minY > b.maxY);
    return !apart;
}

// A broad phase over one list's rectangles: a uniform grid of square cells over the layer, each cell
// naming the rectangles that reach into it. For a query rectangle it gives, in ascending list order and
// each once, every rectangle that may overlap it; the caller runs the exact test on those alone, so the
// decisions and their order are those of a walk over the whole list.
//
// Why nothing is missed: a cell is floor((edge - origin) / side) clamped to the grid, a non-decreasing
// function of the edge, and two closed intervals that overlap share the point max(lower edges), whose
// cell lies within both intervals' cell ranges. Rectangles whose edges are not ordered numbers (NaN,
// infinite, inverted) or that cover many cells are kept on a list every query includes; a query of that
// kind gets every rectangle.
class HitGrid {
public:
    /// Files `rects` (index i is list index i) over a grid covering `width` x `height` with a margin; what
    /// lies beyond is filed in the border cells. A short list is not filed: each query then gets it all.
    /// Keeps its storage from one frame to the next.
    void build(const std::vector<HitEdges>& rects, double width, double height);
    /// The list indices that may overlap `query`, ascending, each once, into `out` (cleared first).
    void candidates(const HitEdges& query, std::vector<uint32_t>& out) const;

private:
    struct Span {
        int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    };
    bool spanOf(const HitEdges& r, Span& span) const;

    static constexpr double kSide = 64;     // design units: a zombie's rectangle reaches into 1 to 4 cells
    static constexpr double kMarginX = 256; // beside the screen, where bullets are still alive
    static constexpr double kMarginBelow = 512;
    static constexpr double kMarginAbove = 1024; // zombies arrive from above the top edge
    static constexpr int kMaxCellsPerRect = 64;
    // Below this many rectangles a walk over all of them is cheaper than filing them.
    static constexpr size_t kFewest = 24;

    double originX = 0, originY = 0;
    int columns = 0, rows = 0;
    size_t count = 0;
    bool filed = false;               // false: every query gets every rectangle
    std::vector<uint32_t> cellStart;  // columns * rows + 1 offsets into cellItems
    std::vector<uint32_t> cellItems;  // per cell, ascending indices
    std::vector<uint32_t> everywhere; // ascending indices of rectangles kept off the grid
    std::vector<Span> spans;
    std::vector<uint8_t> onGrid;
    mutable std::vector<uint32_t> scratch;
};
