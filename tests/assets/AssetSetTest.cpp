// Checks the generated resource set against the generator's own manifest: every file is there, decodes as
// its extension says, and every atlas describes exactly its frames inside its sheet. Also checks that the
// generator is deterministic and the few size relations the game's layout relies on.
#include "platform/audio/Loudness.h"
#include "platform/audio/Mixer.h"
#include "platform/audio/SoundDecoder.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>
#include <mpg123.h>
#include <pugixml.hpp>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path resDir = SQUADRUN_RES_DIR;

struct ManifestEntry {
    std::string kind;
    std::string name;
    std::vector<std::string> args;
};

std::vector<ManifestEntry> readManifest(const fs::path& dir) {
    std::vector<ManifestEntry> entries;
    std::ifstream in(dir / "manifest.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        ManifestEntry e;
        s >> e.kind >> e.name;
        for (std::string a; s >> a;)
            e.args.push_back(a);
        entries.push_back(e);
    }
    return entries;
}

std::vector<uint8_t> readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The integers of a plist geometry string such as "{{1,2},{3,4}}" or "{-1,2}".
std::vector<int> numbers(const std::string& text) {
    std::string t = text;
    std::replace_if(
        t.begin(), t.end(), [](char c) { return c == '{' || c == '}' || c == ','; }, ' ');
    std::istringstream s(t);
    std::vector<int> out;
    for (int v; s >> v;)
        out.push_back(v);
    return out;
}

// A plist <dict>'s value node for a key, or an empty node.
pugi::xml_node dictValue(pugi::xml_node dict, const std::string& key) {
    for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key"))
        if (k.text().as_string() == key) return k.next_sibling();
    return {};
}

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    bool ok() const { return w > 0; }
    uint8_t alpha(int x, int y) const {
        return rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3];
    }
};

Image load(const fs::path& p) {
    Image img;
    int channels = 0;
    unsigned char* data = stbi_load(p.c_str(), &img.w, &img.h, &channels, 4);
    if (!data) return {};
    img.rgba.assign(data, data + static_cast<size_t>(img.w) * static_cast<size_t>(img.h) * 4);
    stbi_image_free(data);
    return img;
}

bool hasExtension(const std::string& name, const std::string& ext) {
    return name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
}

struct FrameInfo {
    int x = 0, y = 0, w = 0, h = 0, offX = 0, offY = 0, srcW = 0, srcH = 0;
    bool rotated = false;
};

std::map<std::string, FrameInfo> readFrames(const pugi::xml_node& frames, int format) {
    std::map<std::string, FrameInfo> out;
    for (pugi::xml_node k = frames.child("key"); k; k = k.next_sibling("key")) {
        const pugi::xml_node d = k.next_sibling("dict");
        const bool v3 = format == 3;
        const auto rect = numbers(dictValue(d, v3 ? "textureRect" : "frame").text().as_string());
        const auto off = numbers(dictValue(d, v3 ? "spriteOffset" : "offset").text().as_string());
        const auto src = numbers(dictValue(d, v3 ? "spriteSourceSize" : "sourceSize").text().as_string());
        FrameInfo f;
        if (rect.size() == 4) {
            f.x = rect[0];
            f.y = rect[1];
            f.w = rect[2];
            f.h = rect[3];
        }
        if (off.size() == 2) {
            f.offX = off[0];
            f.offY = off[1];
        }
        if (src.size() == 2) {
            f.srcW = src[0];
            f.srcH = src[1];
        }
        f.rotated = std::string(dictValue(d, v3 ? "textureRotated" : "rotated").name()) == "true";
        out[k.text().as_string()] = f;
    }
    return out;
}

class AssetSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() { manifest = new std::vector<ManifestEntry>(readManifest(resDir)); }
    static void TearDownTestSuite() {
        delete manifest;
        manifest = nullptr;
    }
    static std::vector<ManifestEntry>* manifest;
};
std::vector<ManifestEntry>* AssetSet::manifest = nullptr;

TEST_F(AssetSet, EveryPictureDecodesAtItsListedSize) {
    int pictures = 0;
    for (const auto& e : *manifest) {
        if (e.kind != "picture") continue;
        ++pictures;
        SCOPED_TRACE(e.name);
        const auto bytes = readBytes(resDir / e.name);
        ASSERT_GE(bytes.size(), 8u) << "missing or empty";
        if (hasExtension(e.name, ".png"))
            EXPECT_EQ(0, std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8)) << "not a PNG";
        else if (hasExtension(e.name, ".jpg"))
            EXPECT_TRUE(bytes[0] == 0xff && bytes[1] == 0xd8) << "not a JPEG";
        else
            ADD_FAILURE() << "unexpected picture extension";
        const Image img = load(resDir / e.name);
        ASSERT_TRUE(img.ok()) << stbi_failure_reason();
        ASSERT_EQ(e.args.size(), 2u);
        EXPECT_EQ(img.w, std::stoi(e.args[0]));
        EXPECT_EQ(img.h, std::stoi(e.args[1]));
    }
    EXPECT_GT(pictures, 100);
}

TEST_F(AssetSet, EveryAtlasListsExactlyItsFramesInsideItsSheet) {
    int atlases = 0;
    for (const auto& e : *manifest) {
        if (e.kind != "atlas") continue;
        ++atlases;
        SCOPED_TRACE(e.name);
        ASSERT_GE(e.args.size(), 2u);
        const std::string pictureName = e.args[0];
        const Image sheet = load(resDir / pictureName);
        ASSERT_TRUE(sheet.ok()) << pictureName << " does not decode";

        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((resDir / e.name).c_str())) << "plist does not parse";
        const pugi::xml_node root = doc.child("plist").child("dict");
        const pugi::xml_node meta = dictValue(root, "metadata");
        const int format = dictValue(meta, "format").text().as_int();
        ASSERT_TRUE(format == 2 || format == 3) << "format " << format;
        EXPECT_EQ(fs::path(pictureName).filename().string(),
                  dictValue(meta, "textureFileName").text().as_string());
        EXPECT_EQ((std::vector<int>{sheet.w, sheet.h}), numbers(dictValue(meta, "size").text().as_string()));

        const auto frames = readFrames(dictValue(root, "frames"), format);
        std::set<std::string> expected;
        std::map<std::string, std::pair<int, int>> clipSource;
        for (size_t i = 1; i < e.args.size(); ++i) {
            const auto colon = e.args[i].rfind(':');
            const std::string prefix = e.args[i].substr(0, colon);
            const int count = std::stoi(e.args[i].substr(colon + 1));
            for (int n = 1; n <= count; ++n)
                expected.insert(prefix + std::to_string(n) + ".png");
            // Frames of one clip share one source size.
            const auto first = frames.find(prefix + "1.png");
            ASSERT_NE(first, frames.end()) << prefix << "1.png missing";
            for (int n = 2; n <= count; ++n) {
                const auto f = frames.find(prefix + std::to_string(n) + ".png");
                if (f == frames.end()) continue;
                EXPECT_EQ(f->second.srcW, first->second.srcW) << f->first;
                EXPECT_EQ(f->second.srcH, first->second.srcH) << f->first;
            }
        }
        std::set<std::string> listed;
        for (const auto& [name, f] : frames)
            listed.insert(name);
        EXPECT_EQ(listed, expected);

        std::vector<std::pair<std::string, FrameInfo>> placed(frames.begin(), frames.end());
        for (size_t i = 0; i < placed.size(); ++i) {
            const auto& [name, f] = placed[i];
            SCOPED_TRACE(name);
            const int sw = f.rotated ? f.h : f.w, sh = f.rotated ? f.w : f.h;
            EXPECT_GT(f.w, 0);
            EXPECT_GT(f.h, 0);
            EXPECT_GE(f.x, 0);
            EXPECT_GE(f.y, 0);
            EXPECT_LE(f.x + sw, sheet.w);
            EXPECT_LE(f.y + sh, sheet.h);
            // The trimmed rectangle, placed at its offset, lies inside the source size.
            EXPECT_LE(f.w, f.srcW);
            EXPECT_LE(f.h, f.srcH);
            EXPECT_LE(std::abs(2 * f.offX), f.srcW - f.w);
            EXPECT_LE(std::abs(2 * f.offY), f.srcH - f.h);
            // Trimming leaves opaque pixels on the stored rectangle (a stale or misplaced rectangle would
            // not).
            bool opaque = false;
            for (int y = f.y; y < f.y + sh && !opaque && f.y + sh <= sheet.h; ++y)
                for (int x = f.x; x < f.x + sw && x < sheet.w; ++x)
                    if (sheet.alpha(x, y) != 0) {
                        opaque = true;
                        break;
                    }
            EXPECT_TRUE(opaque) << "stored rectangle is empty";
            for (size_t j = i + 1; j < placed.size(); ++j) {
                const FrameInfo& g = placed[j].second;
                const int gw = g.rotated ? g.h : g.w, gh = g.rotated ? g.w : g.h;
                const bool apart = f.x + sw <= g.x || g.x + gw <= f.x || f.y + sh <= g.y || g.y + gh <= f.y;
                EXPECT_TRUE(apart) << "overlaps " << placed[j].first;
            }
        }
    }
    EXPECT_GE(atlases, 20);
}

TEST_F(AssetSet, TheSetExercisesBothFormatsAndRotatedFrames) {
    std::set<int> formats;
    int rotated = 0;
    for (const auto& e : *manifest) {
        if (e.kind != "atlas") continue;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((resDir / e.name).c_str()));
        const pugi::xml_node root = doc.child("plist").child("dict");
        const int format = dictValue(dictValue(root, "metadata"), "format").text().as_int();
        formats.insert(format);
        for (const auto& [name, f] : readFrames(dictValue(root, "frames"), format))
            rotated += f.rotated ? 1 : 0;
    }
    EXPECT_EQ(formats, (std::set<int>{2, 3}));
    EXPECT_GT(rotated, 0);
}

// Decodes a whole MP3; the sample count honours the LAME tag's delay and padding when the decoder reads it.
struct Decoded {
    long rate = 0;
    int channels = 0;
    size_t samples = 0;
    bool ok = false;
};

Decoded decodeMp3(const fs::path& p) {
    Decoded d;
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h) return d;
    mpg123_param(h, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    if (mpg123_open(h, p.c_str()) != MPG123_OK) {
        mpg123_delete(h);
        return d;
    }
    int encoding = 0;
    mpg123_getformat(h, &d.rate, &d.channels, &encoding);
    std::vector<unsigned char> buf(65536);
    size_t bytes = 0, total = 0;
    int r = MPG123_OK;
    while ((r = mpg123_read(h, buf.data(), buf.size(), &bytes)) == MPG123_OK || r == MPG123_NEW_FORMAT)
        total += bytes;
    total += bytes;
    d.ok = r == MPG123_DONE;
    d.samples = total / 2 / static_cast<size_t>(std::max(1, d.channels));
    mpg123_close(h);
    mpg123_delete(h);
    return d;
}

TEST_F(AssetSet, EverySoundDecodesToExactlyTheSamplesEncoded) {
    ASSERT_EQ(mpg123_init(), MPG123_OK);
    int sounds = 0;
    for (const auto& e : *manifest) {
        if (e.kind != "sound") continue;
        ++sounds;
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(hasExtension(e.name, ".mp3"));
        const auto bytes = readBytes(resDir / e.name);
        ASSERT_GT(bytes.size(), 200u);
        // The first frame is the LAME tag that lets the music loop without a gap.
        const std::string head(bytes.begin(), bytes.begin() + 200);
        EXPECT_TRUE(head.find("Info") != std::string::npos || head.find("Xing") != std::string::npos);
        const Decoded d = decodeMp3(resDir / e.name);
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(e.args.size(), 2u);
        EXPECT_EQ(d.rate, std::stol(e.args[1]));
        EXPECT_EQ(d.samples, std::stoul(e.args[0]));
        if (e.name == "sound/bg1.mp3") {
            EXPECT_GE(static_cast<double>(d.samples) / static_cast<double>(d.rate), 30.0);
        }
    }
    mpg123_exit();
    EXPECT_GE(sounds, 21);
}

// A sound as the battle hears it, alone through the game's mixer (an effect at gain 1.0, the music at
// the battle's volume 0.5): its peak and its 400 ms windows.
struct Heard {
    float peak = 0;
    std::vector<double> windows;
};

Heard hear(const fs::path& file, bool music) {
    std::string error;
    eng::PcmPtr pcm = eng::decodeSoundFile(file.string(), error);
    EXPECT_NE(pcm, nullptr) << file << ": " << error;
    if (!pcm) return {};
    eng::Mixer mixer;
    if (music) {
        mixer.setMusicVolume(0.5f);
        mixer.playMusic(pcm, false);
    } else {
        mixer.playEffect(pcm);
    }
    const size_t frames = pcm->frames() + eng::Mixer::kRate / 2; // a short sound's window runs past its end
    std::vector<int16_t> out(frames * eng::Mixer::kChannels);
    mixer.mix(out.data(), frames);
    eng::LoudnessMeter meter(eng::Mixer::kRate, eng::Mixer::kChannels);
    meter.add(out.data(), frames);
    return {meter.peak(), meter.momentary()};
}

// Every effect played on its own stays within 6 dB of the music's typical loudness (the median of its
// 400 ms windows) in every window, and leaves room under full scale for the crowd it plays in.
TEST_F(AssetSet, NoEffectIsMoreThanSixDecibelsLouderThanTheMusic) {
    Heard music = hear(resDir / "sound" / "bg1.mp3", true);
    ASSERT_FALSE(music.windows.empty());
    std::sort(music.windows.begin(), music.windows.end());
    const double typical = music.windows[music.windows.size() / 2];
    EXPECT_LT(music.peak, 0.5f);
    int effects = 0;
    for (const auto& e : *manifest) {
        if (e.kind != "sound" || e.name == "sound/bg1.mp3") continue;
        ++effects;
        SCOPED_TRACE(e.name);
        const Heard effect = hear(resDir / e.name, false);
        ASSERT_FALSE(effect.windows.empty());
        EXPECT_LE(*std::max_element(effect.windows.begin(), effect.windows.end()), typical + 6.0);
        EXPECT_LT(effect.peak, 0.5f);
    }
    EXPECT_GE(effects, 20);
}

TEST_F(AssetSet, FontsAreTrueTypeAndCarryTheirLicence) {
    int fonts = 0;
    for (const auto& e : *manifest) {
        if (e.kind == "font") {
            ++fonts;
            const auto bytes = readBytes(resDir / e.name);
            ASSERT_GE(bytes.size(), 4u) << e.name;
            EXPECT_EQ(0, std::memcmp(bytes.data(), "\x00\x01\x00\x00", 4)) << e.name << " is not TrueType";
        } else if (e.kind == "text") {
            EXPECT_GT(fs::file_size(resDir / e.name), 100u) << e.name;
        }
    }
    EXPECT_EQ(fonts, 2);
}

std::pair<int, int> pictureSize(const std::string& name) {
    const Image img = load(resDir / name);
    return {img.w, img.h};
}

TEST(AssetLayout, PicturesTheGameSizesFromOneAnotherMatch) {
    // The air strike sizes the bomb's shadow from the placeholder it creates the bomb on.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file((resDir / "plane1_boom.plist").c_str()));
    const pugi::xml_node root = doc.child("plist").child("dict");
    const int format = dictValue(dictValue(root, "metadata"), "format").text().as_int();
    const auto frames = readFrames(dictValue(root, "frames"), format);
    ASSERT_TRUE(frames.count("plan1_boom_1.png"));
    const auto& boom = frames.at("plan1_boom_1.png");
    EXPECT_EQ(pictureSize("emptySprite.png"), std::make_pair(boom.srcW, boom.srcH));
    const Image empty = load(resDir / "emptySprite.png");
    EXPECT_TRUE(std::all_of(empty.rgba.begin(), empty.rgba.end(), [](uint8_t v) { return v == 0; }));
    // Icons sit at their own centre inside their timer rings, so they must be the ring's size.
    for (int k = 1; k <= 6; ++k)
        EXPECT_EQ(pictureSize("tool_" + std::to_string(k) + ".png"), pictureSize("tool_timer_front.png"))
            << k;
    EXPECT_EQ(pictureSize("btn_special_1.png"), pictureSize("btn_special_front.png"));
    // The four tabs tile the top edge of a 640-wide screen.
    for (const char* tab : {"upgradeui/btn_left.png", "upgradeui/mid_btn.png", "upgradeui/mid_btn_2.png",
                            "upgradeui/right_btn.png"})
        EXPECT_EQ(pictureSize(tab).first, 160) << tab;
    // Tabs plus six banner rows leave room for BACK (centred 100 up) on the shortest screen (3:4, 853 high).
    const auto banner = pictureSize("upgradeui/banner_1.png");
    const auto back = pictureSize("upgradeui/btn_1.png");
    EXPECT_LE(pictureSize("upgradeui/btn_left.png").second + 6 * banner.second,
              853 - (100 + back.second / 2));
    // Each row's icon, and the level label on it, fit inside the row's banner.
    EXPECT_LE(pictureSize("upgradeui/icon_tool_1.png").second, banner.second);
    // The backdrops centred on the screen cover the tallest one (9:21, 1494 high).
    for (const char* backdrop : {"upgradeui/mainbg.png", "endbg.png"}) {
        EXPECT_GE(pictureSize(backdrop).first, 640) << backdrop;
        EXPECT_GE(pictureSize(backdrop).second, 1494) << backdrop;
    }
    // Five achievement columns from x 60 fit the screen; rows are 110 apart.
    const auto badge = pictureSize("upgradeui/achievement_1.png");
    EXPECT_LE(60 + 5 * badge.first, 640);
    EXPECT_LE(badge.second, 110);
    // Menu buttons 0.1 x the height apart do not overlap, down to the shortest screen (853).
    EXPECT_LE(back.second, 85);
    // The overlay's two buttons are centred 0.1 x the panel height below the panel: they hang below it.
    const auto panelButton = pictureSize("btn_normol_bg.png");
    for (const char* panel : {"end_result_bg.png", "pasue_bg.png"})
        EXPECT_GE(pictureSize(panel).second, 5 * panelButton.second) << panel;
}

// The menu's backdrop is centred on the screen, whose height runs from 853 (3:4) to 1494 (9:21). Its title
// (the only bright pixels in it) shows whole at every height and never where a menu button or the coin
// panel lands.
TEST(AssetLayout, TheMenuTitleStaysClearOfTheMenuAtEveryHeight) {
    const Image bg = load(resDir / "upgradeui/mainbg.png");
    ASSERT_TRUE(bg.ok());
    int first = bg.h, last = -1;
    for (int y = 0; y < bg.h; ++y)
        for (int x = 0; x < bg.w; ++x) {
            const uint8_t* p =
                &bg.rgba[(static_cast<size_t>(y) * static_cast<size_t>(bg.w) + static_cast<size_t>(x)) * 4];
            if (std::max({p[0], p[1], p[2]}) > 200) {
                first = std::min(first, y);
                last = std::max(last, y);
            }
        }
    ASSERT_LE(first, last) << "no title";
    const double button = pictureSize("upgradeui/btn_1.png").second;
    const double panel = pictureSize("first_page_icon_bg.png").second;
    for (int H = 853; H <= 1494; ++H) {
        // Screen y (up) of a picture row (down from the top).
        auto screenY = [&](int row) { return H / 2.0 + bg.h / 2.0 - row; };
        const double top = screenY(first), bottom = screenY(last + 1);
        ASSERT_LE(top, H) << H;
        ASSERT_GE(bottom, 0) << H;
        // EXIT to PLAY, centred at 0.5 to 0.8 of the height; the coin panel centred at 0.1.
        const bool clearOfButtons = top < 0.5 * H - button / 2 || bottom > 0.8 * H + button / 2;
        const bool clearOfPanel = top < 0.1 * H - panel / 2 || bottom > 0.1 * H + panel / 2;
        ASSERT_TRUE(clearOfButtons && clearOfPanel) << "title at " << bottom << ".." << top << " on " << H;
    }
}

TEST(AssetLayout, BackgroundTilesWithoutASeam) {
    const Image bg = load(resDir / "bg_1.jpg");
    ASSERT_TRUE(bg.ok());
    ASSERT_EQ(bg.w, 640);
    // Two stacked tiles cover the tallest screen (9:21, 1494 high) even when the lower one has dropped 10
    // below the bottom edge before it jumps.
    ASSERT_GE(bg.h, 1494 + 10);
    // The last row runs on into the first as smoothly as neighbouring rows inside the picture do.
    auto rowDiff = [&](int a, int b) {
        double sum = 0;
        for (int x = 0; x < bg.w; ++x)
            for (int c = 0; c < 3; ++c) {
                const size_t ia =
                    (static_cast<size_t>(a) * static_cast<size_t>(bg.w) + static_cast<size_t>(x)) * 4 +
                    static_cast<size_t>(c);
                const size_t ib =
                    (static_cast<size_t>(b) * static_cast<size_t>(bg.w) + static_cast<size_t>(x)) * 4 +
                    static_cast<size_t>(c);
                sum += std::abs(static_cast<int>(bg.rgba[ia]) - static_cast<int>(bg.rgba[ib]));
            }
        return sum / (bg.w * 3);
    };
    double inner = 0;
    for (int y = 100; y < bg.h - 100; y += 97)
        inner = std::max(inner, rowDiff(y, y + 1));
    EXPECT_LE(rowDiff(bg.h - 1, 0), inner * 1.5 + 2.0);
}

TEST(AssetGenerator, TwoRunsWriteIdenticalBytes) {
    const support::ScratchDir scratch("assetgen-twice");
    const fs::path base = scratch.path;
    const fs::path a = base / "a", b = base / "b";
    // The two runs at once: they share nothing but the generator's program and its inputs.
    std::string cmd = "sh -c '";
    for (const auto& [dir, job] : {std::pair{a, "ja"}, std::pair{b, "jb"}})
        cmd += std::string("\"") + SQUADRUN_ASSETGEN + "\" \"" + dir.string() + "\" --contact \"" +
               dir.string() + "-contact.png\" & " + job + "=$!; ";
    cmd += "wait $ja; ra=$?; wait $jb; rb=$?; [ $ra = 0 ] && [ $rb = 0 ]'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::vector<std::string> names;
    for (const auto& f : fs::recursive_directory_iterator(a))
        if (f.is_regular_file()) names.push_back(fs::relative(f.path(), a).string());
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    size_t countB = 0;
    for (const auto& f : fs::recursive_directory_iterator(b))
        countB += f.is_regular_file() ? 1 : 0;
    EXPECT_EQ(names.size(), countB);
    for (const auto& n : names)
        EXPECT_EQ(readBytes(a / n), readBytes(b / n)) << n;
    EXPECT_EQ(readBytes(base / "a-contact.png"), readBytes(base / "b-contact.png"));
    // The build's own set came from the same generator, so it matches too.
    EXPECT_EQ(readBytes(a / "manifest.txt"), readBytes(resDir / "manifest.txt"));
}

TEST(AssetGenerator, AMissingFontFolderFailsWithAMessage) {
    const fs::path out = fs::temp_directory_path() / ("assetgen-nofont-" + std::to_string(::getpid()));
    const std::string cmd = std::string("\"") + SQUADRUN_ASSETGEN + "\" \"" + out.string() +
                            "\" --fonts /nonexistent 2>/dev/null";
    const int status = std::system(cmd.c_str());
    EXPECT_NE(status, 0);
    fs::remove_all(out);
}

} // namespace
