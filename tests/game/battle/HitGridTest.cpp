#include "battle/HitGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr double kW = 640, kH = 1138;

// What a walk over the whole list finds: every overlapping index, in list order.
std::vector<uint32_t> walked(const std::vector<HitEdges>& rects, const HitEdges& q) {
    std::vector<uint32_t> hits;
    for (size_t i = 0; i < rects.size(); ++i)
        if (edgesOverlap(q, rects[i])) hits.push_back(static_cast<uint32_t>(i));
    return hits;
}

// What the grid's candidates give after the exact test: must be the same indices in the same order.
std::vector<uint32_t> gridded(const HitGrid& grid, const std::vector<HitEdges>& rects, const HitEdges& q) {
    std::vector<uint32_t> candidates, hits;
    grid.candidates(q, candidates);
    for (size_t k = 1; k < candidates.size(); ++k)
        EXPECT_LT(candidates[k - 1], candidates[k]) << "ascending, each once";
    for (uint32_t i : candidates)
        if (edgesOverlap(q, rects[i])) hits.push_back(i);
    return hits;
}

HitEdges around(double x, double y, double w, double h) {
    return {x - w * 0.5, x + w * 0.5, y - h * 0.5, y + h * 0.5};
}

// Enough further rectangles, in a corner of the field, that the grid files the list rather than have
// every query walk it.
void crowd(std::vector<HitEdges>& rects) {
    for (int i = 0; i < 40; ++i)
        rects.push_back(around(600, 1100 - i, 4, 4));
}

} // namespace

// Random fields of every density, on and far off the screen, with rectangles of every size, and queries
// aimed at them, at cell borders and edge to edge: the grid finds exactly what the walk finds.
TEST(HitGrid, FindsWhatAWalkOverTheWholeListFinds) {
    std::mt19937 random(20270105);
    std::uniform_real_distribution<double> x(-600, kW + 600), y(-900, kH + 1800), size(0, 200);
    HitGrid grid;
    for (size_t n : {0, 1, 5, 60, 400}) {
        std::vector<HitEdges> rects;
        for (size_t i = 0; i < n; ++i)
            rects.push_back(around(x(random), y(random), size(random), size(random) * 0.5));
        grid.build(rects, kW, kH);
        for (int q = 0; q < 2000; ++q) {
            HitEdges query = around(x(random), y(random), size(random) * 0.2, size(random) * 0.3);
            if (q % 4 == 1 && n > 0) { // edge to edge with one of them: touching counts
                const HitEdges& r = rects[random() % n];
                query = {r.maxX, r.maxX + 7, r.minY - 3, r.minY};
            } else if (q % 4 == 2) { // on cell borders (multiples of 64 from the grid's corner)
                const double bx = std::floor(x(random) / 64) * 64, by = std::floor(y(random) / 64) * 64;
                query = {bx, bx + 64, by, by};
            }
            ASSERT_EQ(gridded(grid, rects, query), walked(rects, query))
                << "field of " << n << ", query " << q;
        }
    }
}

// Rectangles the grid cannot file (a NaN edge overlaps everything, an inverted one nothing it should
// not, an endless or a huge one many cells) and queries of the same kinds.
TEST(HitGrid, KeepsWhatItCannotFileAndAnswersQueriesItCannotPlace) {
    const double nan = std::numeric_limits<double>::quiet_NaN(),
                 inf = std::numeric_limits<double>::infinity();
    std::vector<HitEdges> rects = {
        around(100, 100, 40, 20), {nan, nan, nan, nan},         {300, 200, 500, 400}, // inverted along x
        {-inf, inf, 0, 10},       around(320, 500, 5000, 5000), around(1e30, -1e30, 10, 10),
        around(500, 900, 40, 20),
    };
    crowd(rects);
    HitGrid grid;
    grid.build(rects, kW, kH);
    const std::vector<HitEdges> queries = {
        around(100, 100, 2, 2),    around(500, 900, 2, 2),     {nan, 1, 2, 3}, {-inf, inf, -inf, inf},
        around(1e30, -1e30, 1, 1), around(250, 450, 100, 100), {5, 1, 5, 1}};
    for (size_t q = 0; q < queries.size(); ++q)
        EXPECT_EQ(gridded(grid, rects, queries[q]), walked(rects, queries[q])) << "query " << q;
}

// The same grid object filed again forgets the old field, and a list too short to file is given whole.
TEST(HitGrid, AFieldFiledAgainReplacesTheLastOne) {
    HitGrid grid;
    std::vector<HitEdges> first = {around(100, 100, 40, 20), around(100, 100, 40, 20)};
    crowd(first);
    grid.build(first, kW, kH);
    std::vector<HitEdges> second = {around(400, 400, 40, 20)};
    crowd(second);
    grid.build(second, kW, kH);
    std::vector<uint32_t> out;
    grid.candidates(around(100, 100, 2, 2), out);
    EXPECT_TRUE(out.empty());
    grid.candidates(around(400, 400, 2, 2), out);
    EXPECT_EQ(out, std::vector<uint32_t>{0});
    grid.build({around(400, 400, 40, 20), around(100, 100, 4, 4)}, kW, kH);
    grid.candidates(around(100, 100, 2, 2), out);
    EXPECT_EQ(out, (std::vector<uint32_t>{0, 1}));
}
