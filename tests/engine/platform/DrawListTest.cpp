// The draw list: quads and triangles of one picture in a row become one command (one draw call), any
// other picture, an untextured run or a snapshot command between them starts a new one.
#include "platform/DrawList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace eng {
namespace {

// A step of a table's draw list: a quad of picture 'A', 'B' or '-' (none), three loose triangles ('a'
// for picture A) or a snapshot capture ('S').
struct MergeCase {
    std::string steps;
    // The commands that come out, each as its picture's letter (or '-', 'S') and its vertex count.
    std::vector<std::pair<char, uint32_t>> runs;
};

void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << '"' << c.steps << '"';
}

class DrawListMerging : public testing::TestWithParam<MergeCase> {};

TEST_P(DrawListMerging, OneCommandPerRunOfOnePicture) {
    const TexturePtr a = Texture::make("a", 4, 4, std::vector<uint8_t>(64, 255));
    const TexturePtr b = Texture::make("b", 4, 4, std::vector<uint8_t>(64, 255));
    const Vec2 pos[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Vec2 uv[4] = {{0, 4}, {4, 4}, {4, 0}, {0, 0}};
    const Vertex loose[9] = {};
    DrawList list;
    for (char step : GetParam().steps) {
        switch (step) {
        case 'A':
            list.addQuad(a, pos, uv, Color4B{});
            break;
        case 'B':
            list.addQuad(b, pos, uv, Color4B{});
            break;
        case '-':
            list.addQuad(nullptr, pos, uv, Color4B{});
            break;
        case 'a':
            list.addTriangles(a, loose, 9);
            break;
        case '0':
            list.addTriangles(a, loose, 0); // nothing to draw: no command either
            break;
        case 'S': {
            DrawCommand capture;
            capture.kind = DrawCommand::Kind::CaptureSnapshot;
            list.commands.push_back(capture);
            break;
        }
        }
    }
    std::vector<std::pair<char, uint32_t>> runs;
    uint32_t next = 0;
    for (const DrawCommand& c : list.commands) {
        if (c.kind == DrawCommand::Kind::CaptureSnapshot) {
            runs.emplace_back('S', c.vertexCount);
            continue;
        }
        runs.emplace_back(c.texture == a ? 'A' : c.texture == b ? 'B' : '-', c.vertexCount);
        // Each run's vertices follow the last one's: a backend draws them as one range.
        EXPECT_EQ(c.firstVertex, next);
        next += c.vertexCount;
    }
    EXPECT_EQ(runs, GetParam().runs);
    EXPECT_EQ(next, list.vertices.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DrawListMerging,
    testing::Values(MergeCase{"", {}}, MergeCase{"A", {{'A', 6}}}, MergeCase{"AAAA", {{'A', 24}}},
                    MergeCase{"AAB", {{'A', 12}, {'B', 6}}}, MergeCase{"ABA", {{'A', 6}, {'B', 6}, {'A', 6}}},
                    MergeCase{"AaA", {{'A', 21}}}, MergeCase{"A0A", {{'A', 12}}}, MergeCase{"0A", {{'A', 6}}},
                    MergeCase{"--A-", {{'-', 12}, {'A', 6}, {'-', 6}}},
                    MergeCase{"ASA", {{'A', 6}, {'S', 0}, {'A', 6}}},
                    MergeCase{"BBBABB", {{'B', 18}, {'A', 6}, {'B', 12}}}));

} // namespace
} // namespace eng
