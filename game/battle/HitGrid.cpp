#include "battle/HitGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// The cell of an edge along one axis: non-decreasing in `v` (infinities land in the border cells).
int cellOf(double v, double origin, double side, int cells) {
    const double c = std::floor((v - origin) / side);
    if (!(c > 0)) return 0;
    if (c >= static_cast<double>(cells - 1)) return cells - 1;
    return static_cast<int>(c);
}

} // namespace

bool HitGrid::spanOf(const HitEdges& r, Span& span) const {
    // Also false for a NaN edge.
    if (!(r.minX <= r.maxX) || !(r.minY <= r.maxY)) return false;
    span.x0 = cellOf(r.minX, originX, kSide, columns);
    span.x1 = cellOf(r.maxX, originX, kSide, columns);
    span.y0 = cellOf(r.minY, originY, kSide, rows);
    span.y1 = cellOf(r.maxY, originY, kSide, rows);
    return (span.x1 - span.x0 + 1) * (span.y1 - span.y0 + 1) <= kMaxCellsPerRect;
}

void HitGrid::build(const std::vector<HitEdges>& rects, double width, double height) {
    originX = -kMarginX;
    originY = -kMarginBelow;
    columns = std::max(1, static_cast<int>(std::ceil((width + 2 * kMarginX) / kSide)));
    rows = std::max(1, static_cast<int>(std::ceil((height + kMarginBelow + kMarginAbove) / kSide)));
    // A screen of absurd size gets one cell: every query then walks the whole list, as without a grid.
    if (!(static_cast<double>(columns) * rows <= 1 << 16)) columns = rows = 1;
    count = rects.size();
    filed = count >= kFewest;
    if (!filed) return;
    const size_t cells = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    cellStart.assign(cells + 1, 0);
    spans.resize(count);
    onGrid.resize(count);
    everywhere.clear();
    for (size_t i = 0; i < count; ++i) {
        Span& s = spans[i];
        onGrid[i] = spanOf(rects[i], s) ? 1 : 0;
        if (!onGrid[i]) {
            everywhere.push_back(static_cast<uint32_t>(i));
            continue;
        }
        for (int y = s.y0; y <= s.y1; ++y)
            for (int x = s.x0; x <= s.x1; ++x)
                ++cellStart[static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x) +
                            1];
    }
    for (size_t c = 0; c < cells; ++c)
        cellStart[c + 1] += cellStart[c];
    cellItems.resize(cellStart[cells]);
    // Filled in list order, so each cell's indices ascend; scratch holds each cell's next free slot.
    scratch.assign(cellStart.begin(), cellStart.end() - 1);
    for (size_t i = 0; i < count; ++i) {
        if (!onGrid[i]) continue;
        const Span& s = spans[i];
        for (int y = s.y0; y <= s.y1; ++y)
            for (int x = s.x0; x <= s.x1; ++x)
                cellItems[scratch[static_cast<size_t>(y) * static_cast<size_t>(columns) +
                                  static_cast<size_t>(x)]++] = static_cast<uint32_t>(i);
    }
    scratch.clear();
}

void HitGrid::candidates(const HitEdges& query, std::vector<uint32_t>& out) const {
    out.clear();
    Span s;
    if (!filed || !spanOf(query, s)) {
        for (size_t i = 0; i < count; ++i)
            out.push_back(static_cast<uint32_t>(i));
        return;
    }
    size_t cellsVisited = 0;
    for (int y = s.y0; y <= s.y1; ++y) {
        for (int x = s.x0; x <= s.x1; ++x) {
            const size_t c = static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x);
            out.insert(out.end(), cellItems.begin() + cellStart[c], cellItems.begin() + cellStart[c + 1]);
            ++cellsVisited;
        }
    }
    out.insert(out.end(), everywhere.begin(), everywhere.end());
    // One cell and nothing off the grid: already ascending and each once.
    if (cellsVisited == 1 && everywhere.empty()) return;
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}
