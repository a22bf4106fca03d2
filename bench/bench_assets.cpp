// Costs of the asset floor on the paths the game hits often: parsing a sheet, re-asking for a loaded
// sheet (every animation start does), and a label's text changing versus staying the same.
#include "assets/FileUtils.h"
#include "assets/Font.h"
#include "assets/Plist.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace eng;

namespace {

// Builds an atlas plist in memory with frames frame_1.png to frame_<count>.png, so the input's
// size follows count alone. Frame i sits at x = i * 4 and is 32 wide: with 100 frames the last
// spans 400 to 432, inside the 1024-wide sheet.
std::string sheetWithFrames(int count) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key><dict>";
    for (int i = 1; i <= count; ++i) {
        xml += "<key>frame_" + std::to_string(i) + ".png</key><dict><key>frame</key><string>{{" +
               std::to_string(i * 4) +
               ",0},{32,48}}</string><key>offset</key><string>{1,-2}</string>"
               "<key>rotated</key><false/><key>sourceColorRect</key><string>{{2,2},{32,48}}</string>"
               "<key>sourceSize</key><string>{36,52}</string></dict>";
    }
    xml += "</dict><key>metadata</key><dict><key>format</key><integer>2</integer><key>textureFileName</key>"
           "<string>sheet.png</string><key>size</key><string>{1024,1024}</string></dict></dict></plist>";
    return xml;
}

// Both label benchmarks take their style from here, so their timings differ by the text and not by
// font, size or outline.
TextStyle labelStyle() {
    TextStyle s;
    s.fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    s.fontSize = 26;
    s.outlineSize = 2;
    s.outlineColor = Color4B{0, 0, 0, 255};
    return s;
}

} // namespace

// The XML is built once before the timed loop, so only parsing is measured; bytes processed is
// iterations times the XML's length, which gives a throughput comparable between the two sheet
// sizes.
static void BM_ParseAtlasPlist(benchmark::State& state) {
    std::string xml = sheetWithFrames(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseAtlasPlist(xml));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ParseAtlasPlist)->Arg(12)->Arg(100);

static void BM_FontRenderChangingText(benchmark::State& state) {
    TextStyle s = labelStyle();
    int n = 0;
    // n++ makes each pass ask for a string not yet used in this run: "Gold 0", "Gold 1" and so on.
    // Building that string is part of the measured time.
    for (auto _ : state)
        benchmark::DoNotOptimize(Font::render("Gold " + std::to_string(n++), s));
}
BENCHMARK(BM_FontRenderChangingText);

static void BM_FontRenderUnchangedText(benchmark::State& state) {
    TextStyle s = labelStyle();
    // Rendered once before timing, so that even the first measured call repeats an earlier
    // request.
    Font::render("Gold 1234", s);
    for (auto _ : state)
        benchmark::DoNotOptimize(Font::render("Gold 1234", s));
}
BENCHMARK(BM_FontRenderUnchangedText);
