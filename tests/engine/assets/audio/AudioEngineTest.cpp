/*
 * Checks what the audio engine remembers against what it sends to its device. The device here
 * plays nothing and turns each call into a line of text, so a test can compare the calls and their
 * order. The engine's own record keeps names as they were asked for, while the device gets
 * resolved paths. The engine is a shared instance, so the fixture sets its record, mute and device
 * before each test and puts them back after.
 */
#include "assets/audio/AudioEngine.h"
#include "assets/FileUtils.h"
#include "platform/Platform.h"

#include "support/Scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace eng;
namespace fs = std::filesystem;

namespace {

struct RecordingDevice : AudioDevice {
    std::vector<std::string> calls;
    void playEffect(const std::string& path) override { calls.push_back("effect " + path); }
    void playMusic(const std::string& path, bool loop) override {
        calls.push_back("music " + path + (loop ? " loop" : " once"));
    }
    void stopMusic() override { calls.push_back("stop"); }
    void setMusicVolume(float v) override {
        // The cast drops the fraction, so a volume of 0.5 is written as 50.
        calls.push_back("volume " + std::to_string(static_cast<int>(v * 100)));
    }
};

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratch.path;
        fs::create_directories(dir / "sound");
        // One byte is enough: the files only have to exist, since the recording device never opens
        // them.
        std::ofstream(dir / "sound/hit.mp3") << "x";
        std::ofstream(dir / "sound/bg.mp3") << "x";
        FileUtils::getInstance()->reset();
        FileUtils::getInstance()->setDefaultRoot(dir.string());
        audio()->resetRecord();
        audio()->setMuted(false);
        audio()->setDevice(&device);
        // Cleared after the device is attached, so a test's list starts empty whatever attaching
        // sent.
        device.calls.clear();
    }
    void TearDown() override {
        // The engine outlives the fixture that owns the device, so the pointer is taken back
        // before the calls below and before the device is destroyed.
        audio()->setDevice(nullptr);
        audio()->setMuted(false);
        audio()->resetRecord();
        FileUtils::getInstance()->reset();
    }
    std::string path(const std::string& rel) const { return (dir / rel).string(); }
    static AudioEngine* audio() { return AudioEngine::getInstance(); }
    support::ScratchDir scratch{"squadrun-audio"};
    fs::path dir;
    RecordingDevice device;
};

} // namespace

TEST_F(AudioEngineTest, EffectsAreCountedWhetherOrNotTheyPlay) {
    audio()->playEffect("sound/hit.mp3");
    audio()->playEffect("sound/missing.mp3");
    audio()->setMuted(true);
    audio()->playEffect("sound/hit.mp3");
    // Counts go by the name asked for: hit.mp3 has 2, one of them muted, and the missing file
    // still has 1.
    EXPECT_EQ(audio()->effectCounts(),
              (std::map<std::string, int>{{"sound/hit.mp3", 2}, {"sound/missing.mp3", 1}}));
    // Only the unmuted, existing effect reached the device, by its resolved path.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"effect " + path("sound/hit.mp3")}));
    audio()->resetRecord();
    EXPECT_TRUE(audio()->effectCounts().empty());
}

TEST_F(AudioEngineTest, BackgroundMusicRecordAndDevice) {
    audio()->setBackgroundMusicVolume(0.5f);
    audio()->playBackgroundMusic("sound/bg.mp3", true);
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(audio()->musicFile(), "sound/bg.mp3");
    EXPECT_TRUE(audio()->musicLoop());
    EXPECT_EQ(audio()->getBackgroundMusicVolume(), 0.5f);

    // Muting silences the track; unmuting starts it again.
    audio()->setMuted(true);
    audio()->setMuted(false);
    audio()->stopBackgroundMusic();
    EXPECT_FALSE(audio()->isBackgroundMusicPlaying());
    EXPECT_EQ(audio()->musicFile(), "sound/bg.mp3"); // kept for the dump until released
    audio()->stopBackgroundMusic(true);
    EXPECT_FALSE(audio()->musicFile());

    const std::string bg = "music " + path("sound/bg.mp3") + " loop";
    // In order: the volume, the play, the stop from muting, the restart from unmuting, then one
    // stop for each stopBackgroundMusic call, the second although nothing was playing.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"volume 50", bg, "stop", bg, "stop", "stop"}));

    // Volumes are clamped to 0..1, so 3 becomes 1 and -1 becomes 0.
    audio()->setBackgroundMusicVolume(3.0f);
    EXPECT_EQ(audio()->getBackgroundMusicVolume(), 1.0f);
    audio()->setBackgroundMusicVolume(-1.0f);
    EXPECT_EQ(audio()->getBackgroundMusicVolume(), 0.0f);
}

TEST_F(AudioEngineTest, MissingTrackOrNoDeviceIsSilent) {
    audio()->playBackgroundMusic("sound/bg.mp3", false);
    audio()->playBackgroundMusic("sound/none.mp3", true);
    // The request is recorded; the old track stops rather than playing on.
    EXPECT_EQ(audio()->musicFile(), "sound/none.mp3");
    EXPECT_EQ(device.calls.back(), "stop");
    audio()->setDevice(nullptr);
    audio()->playEffect("sound/hit.mp3");
    audio()->playBackgroundMusic("sound/bg.mp3", true);
    EXPECT_EQ(audio()->effectCounts().at("sound/hit.mp3"), 1);
    // Playing means a track was asked for and not stopped; it holds with no device to sound it.
    EXPECT_TRUE(audio()->isBackgroundMusicPlaying());
}
