#include "assets/TextureCache.h"
#include "assets/FileUtils.h"
#include "assets/SpriteFrameCache.h"
#include "base/Log.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace eng;
namespace fs = std::filesystem;

namespace {

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path.empty());
        dir = scratch.path;
        FileUtils::getInstance()->reset();
        FileUtils::getInstance()->setDefaultRoot(SQUADRUN_TEST_FIXTURES "/pictures");
        TextureCache::getInstance()->clear();
        SpriteFrameCache::getInstance()->clear();
        setLogObserver([this](const std::string& line) { logs.push_back(line); });
    }
    void TearDown() override {
        setLogObserver(nullptr);
        SpriteFrameCache::getInstance()->clear();
        TextureCache::getInstance()->clear();
        FileUtils::getInstance()->reset();
    }
    // The texture cache's one log line about `path`, or "" when there is not exactly one.
    std::string lineAbout(const std::string& path) const {
        std::vector<std::string> found;
        for (const auto& l : logs)
            if (l.rfind("TextureCache: ", 0) == 0 && l.find("\"" + path + "\"") != std::string::npos)
                found.push_back(l);
        return found.size() == 1 ? found[0] : "";
    }
    support::ScratchDir scratch{"squadrun-pictures"};
    fs::path dir;
    std::vector<std::string> logs;
};

// A JPEG that is only its header: start of image and a baseline frame of 16,000 x 16,000, three
// components. Enough for a decoder to learn the size, nothing to decode.
std::string jpegHeader(int width, int height) {
    std::string b = "\xFF\xD8\xFF\xC0";
    b += std::string("\x00\x11\x08", 3);
    b += static_cast<char>(height >> 8);
    b += static_cast<char>(height & 0xFF);
    b += static_cast<char>(width >> 8);
    b += static_cast<char>(width & 0xFF);
    b += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
    return b;
}

// A lossless WebP of 16,000 x 16,000 that is only its header (RIFF, the VP8L chunk's signature and
// its packed sizes): enough to learn the size, nothing to decode.
std::string webpHeader(int width, int height) {
    const uint32_t bits =
        static_cast<uint32_t>(width - 1) | static_cast<uint32_t>(height - 1) << 14 | 1u << 28;
    std::string chunk = "VP8L";
    const uint32_t chunkSize = 5;
    for (int i = 0; i < 4; ++i)
        chunk += static_cast<char>(chunkSize >> (8 * i) & 0xFF);
    chunk += '\x2F';
    for (int i = 0; i < 4; ++i)
        chunk += static_cast<char>(bits >> (8 * i) & 0xFF);
    chunk += '\0'; // the chunk's padding to an even size
    const uint32_t riffSize = static_cast<uint32_t>(4 + chunk.size());
    std::string b = "RIFF";
    for (int i = 0; i < 4; ++i)
        b += static_cast<char>(riffSize >> (8 * i) & 0xFF);
    return b + "WEBP" + chunk;
}

} // namespace

// The page's packages carry their pictures as WebP under the pictures' own names: the format is told
// by the bytes. A lossless WebP gives the PNG's pixels exactly; a cut one and one declaring a picture
// beyond the bounds are the missing-picture result with one line, as for the other formats.
TEST_F(TextureCacheTest, AWebPUnderAPicturesNameIsDecodedByItsBytes) {
    std::ifstream in(SQUADRUN_TEST_FIXTURES "/pictures/8192x2.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::optional<Texture> original = decodeImage(png);
    ASSERT_TRUE(original);
    // Some colour and transparency to carry: a ramp over the fixture's pixels.
    // Alpha is never 0: under a fully transparent pixel the encoder may change the colour.
    for (size_t i = 0; i < original->pixels.size(); ++i)
        original->pixels[i] = static_cast<uint8_t>(i % 4 == 3 ? 1 + i * 3 % 255 : i * 7 % 251);
    uint8_t* encoded = nullptr;
    const size_t size = WebPEncodeLosslessRGBA(original->pixels.data(), original->width, original->height,
                                               original->width * 4, &encoded);
    ASSERT_GT(size, 0u);
    const std::string webp(reinterpret_cast<const char*>(encoded), size);
    WebPFree(encoded);

    struct Case {
        std::string name;
        std::string bytes;
        std::string says; // in the log line; empty when the picture loads
    };
    const std::vector<Case> cases = {
        {"sheet.png", webp, ""},
        {"cut.png", webp.substr(0, webp.size() / 2), "cannot decode its WebP data"},
        {"huge.png", webpHeader(16000, 16000), "its header declares 16000 x 16000 pixels"},
        {"riff.png", std::string("RIFF\x04\0\0\0WEBP", 12), "cannot read its WebP header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (dir / c.name).string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        TexturePtr texture = TextureCache::getInstance()->addImage(path);
        if (c.says.empty()) {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->width, original->width);
            EXPECT_EQ(texture->height, original->height);
            EXPECT_TRUE(texture->pixels == original->pixels);
            EXPECT_EQ(lineAbout(path), "");
        } else {
            EXPECT_EQ(texture, nullptr);
            EXPECT_NE(lineAbout(path).find(c.says), std::string::npos) << lineAbout(path);
        }
    }
}

// The header decides: a picture declaring more than 8,192 pixels on a side is the missing-picture
// result, with one log line naming the file, its size in bytes and what it declares, and no pixel
// buffer (the 31 KB PNG of 16,000 x 16,000 would decode to 1 GB). One pixel less is decoded.
TEST_F(TextureCacheTest, PicturesBeyondTheBoundsAreRefusedBeforeDecoding) {
    const std::string jpeg = (dir / "huge.jpg").string();
    std::ofstream(jpeg, std::ios::binary) << jpegHeader(16000, 16000);
    const std::string big = (dir / "big.png").string();
    {
        std::ofstream(big, std::ios::binary)
            << std::ifstream(SQUADRUN_TEST_FIXTURES "/pictures/8192x2.png").rdbuf();
        fs::resize_file(big, kMaxPictureFileBytes + 1); // sparse: nothing is written
    }
    struct Case {
        std::string name;
        std::string says; // in the log line; empty when the picture loads
    };
    const std::vector<Case> cases = {
        {"8192x2.png", ""},
        {"8193x2.png", "(80 bytes): its header declares 8193 x 2 pixels, more than 8192 on a side"},
        {"2x8193.png", "(96 bytes): its header declares 2 x 8193 pixels"},
        {"16000x16000.png", "(31190 bytes): its header declares 16000 x 16000 pixels"},
        {jpeg, "(21 bytes): its header declares 16000 x 16000 pixels"},
        {big, "(" + std::to_string(kMaxPictureFileBytes + 1) + " bytes): the file is larger than 32 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TexturePtr texture = TextureCache::getInstance()->addImage(c.name);
        const std::string path = FileUtils::getInstance()->fullPathForFilename(c.name);
        if (c.says.empty()) {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->width, 8192);
            EXPECT_EQ(lineAbout(path), "");
        } else {
            EXPECT_EQ(texture, nullptr);
            EXPECT_NE(lineAbout(path).find(c.says), std::string::npos) << lineAbout(path);
            // Asked again (every frame a sprite is made): the same result, no second line.
            EXPECT_EQ(TextureCache::getInstance()->addImage(c.name), nullptr);
            EXPECT_NE(lineAbout(path), "");
        }
    }
}

// An atlas's picture takes the same path: a sheet over a picture beyond the bounds adds no frames.
TEST_F(TextureCacheTest, AnAtlasOverAPictureBeyondTheBoundsAddsNoFrames) {
    // A path of its own: each failure is logged once per process.
    const std::string path = (dir / "sheet-16000x16000.png").string();
    fs::copy_file(SQUADRUN_TEST_FIXTURES "/pictures/16000x16000.png", path);
    EXPECT_FALSE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile(
        SQUADRUN_TEST_FIXTURES "/atlas/fmt1.plist", path));
    EXPECT_FALSE(SpriteFrameCache::getInstance()->getSpriteFrameByName("one.png"));
    EXPECT_NE(lineAbout(path).find("16000 x 16000 pixels"), std::string::npos);
}
