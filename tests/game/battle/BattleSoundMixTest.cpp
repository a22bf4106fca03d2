// The battle's heaviest moment as a player hears it: the captain and every survivor type firing, two
// helicopters, a crowd of zombies taking hits and falling, and an air strike over it all, captured from
// the headless backend's mixer (the frames --audio-out writes).
#include "support/BattleFixture.h"

#include "platform/audio/Loudness.h"
#include "platform/audio/MixerAudioDevice.h"
#include "platform/audio/SoundDecoder.h"
#include "platform/audio/WavWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr size_t kTick = eng::Mixer::kFramesPerTick;

void addCrowd(BattleScene& battle, int count) {
    for (int i = 0; i < count; ++i) {
        auto* z = ZombieObject::create();
        const float x = 120 + static_cast<float>((i * 53) % 400);
        const float y = 520 + static_cast<float>((i * 37) % 360) + static_cast<float>(battle.frameCounter);
        if (i % 3 == 2)
            z->initRunZombie(x, y, "zombie3.plist", "zombie3.png", "zombie3_move_", 37, 3, 0.05f);
        else
            z->initRunZombie(x, y, "zombie1_move.plist", "zombie1_move.png", "zombie1_move_", 32, 1, 0.05f);
        battle.addChild(z, 66);
        battle.zombieList.pushBack(z);
    }
}

struct Segment {
    float peak = 0;
    double loudest = -INFINITY; // the loudest 400 ms window, LUFS
};

Segment measure(const std::vector<int16_t>& heard, size_t fromTick, size_t toTick) {
    eng::LoudnessMeter meter(eng::Mixer::kRate, eng::Mixer::kChannels);
    const size_t from = std::min(heard.size(), fromTick * kTick * 2),
                 to = std::min(heard.size(), toTick * kTick * 2);
    meter.add(heard.data() + from, (to - from) / 2);
    return {meter.peak(), meter.maxMomentary()};
}

// The music's typical loudness as heard at the battle's volume 0.5: the median of its 400 ms windows.
double musicLoudness() {
    std::string error;
    eng::PcmPtr track = eng::decodeSoundFile(std::string(SQUADRUN_RES_DIR) + "/sound/bg1.mp3", error);
    if (!track) return INFINITY;
    eng::Mixer mixer;
    mixer.setMusicVolume(0.5f);
    mixer.playMusic(track, false);
    std::vector<int16_t> out(track->frames() * 2);
    mixer.mix(out.data(), track->frames());
    eng::LoudnessMeter meter(eng::Mixer::kRate, eng::Mixer::kChannels);
    meter.add(out.data(), track->frames());
    std::vector<double> w = meter.momentary();
    std::sort(w.begin(), w.end());
    return w[w.size() / 2];
}

} // namespace

// No sample clips, and the levels alone keep the sum under the limiter's ceiling, so the limiter never
// has to act; the squad's fire and the strike stay within about 6 dB of the music.
TEST_F(BattleRun, TheHeaviestMomentNeverClips) {
    store({{"tool_state_5", 3}, {"hero_skill_state", 3}, {"hero_life_state", 3}});
    std::vector<int16_t> heard;
    auto* mixer = dynamic_cast<eng::MixerAudioDevice*>(&platform.audio());
    ASSERT_NE(mixer, nullptr);
    mixer->setCapture(
        [&](const int16_t* frames, size_t count) { heard.insert(heard.end(), frames, frames + 2 * count); });
    auto* audio = eng::AudioEngine::getInstance();
    audio->setDevice(mixer);
    start();
    const size_t musicStart = heard.size() / 2 / kTick;
    tick(40); // a second of the music and the first helicopter alone
    const size_t squadStart = heard.size() / 2 / kTick;
    const eng::Vec2 at = myHero->bodySprite->getPosition();
    for (int type = 1; type <= 5; ++type)
        addMember(*battle, type, at);
    battle->applyToolEffect(6);  // the captain's heaviest gun
    battle->applyToolEffect(11); // a second helicopter
    battle->applyToolEffect(9);  // the shell keeps the captain standing through the crowd's throws
    addCrowd(*battle, 24);
    runToFrame(201);
    addCrowd(*battle, 24);
    const size_t strikeStart = heard.size() / 2 / kTick;
    const eng::Vec2 button = battle->specialSkillTimer->getPosition();
    ASSERT_TRUE(battle->isSpecialSkillReady);
    tick(1, {touchEvent(eng::InputEvent::Kind::TouchesBegan, button.x, button.y)});
    tick(160); // the jet, the bombs' fall, the blasts 2.1 s after the call and the falls after them
    mixer->setCapture(nullptr);
    audio->setDevice(nullptr);
    const size_t end = heard.size() / 2 / kTick;

    ASSERT_EQ(end - musicStart, 362u); // every tick handed over its 1,200 frames
    size_t clipped = 0;
    for (int16_t s : heard)
        clipped += s >= 32767 || s <= -32767;
    EXPECT_EQ(clipped, 0u);

    const double reference = musicLoudness();
    const Segment music = measure(heard, musicStart, squadStart);
    const Segment shots = measure(heard, squadStart, strikeStart);
    const Segment strike = measure(heard, strikeStart, end);
    const Segment all = measure(heard, 0, end);
    const auto stats = mixer->stats();
    EXPECT_LT(stats.peakIn, eng::Mixer::kCeiling);
    EXPECT_EQ(stats.limited, 0u);
    EXPECT_LT(shots.loudest, reference + 7);
    EXPECT_LT(strike.loudest, reference + 7.5);
    std::cout << "mix: peak " << 20 * std::log10(all.peak) << " dBFS, before the limiter "
              << 20 * std::log10(stats.peakIn) << " dBFS, limited " << stats.limited << " of " << stats.frames
              << " frames\n"
              << "music alone, typical 400 ms: " << reference
              << " LUFS; loudest 400 ms: music and helicopter " << music.loudest << " LUFS, squad firing "
              << shots.loudest << " LUFS, air strike " << strike.loudest << " LUFS\n";
    if (const char* keep = std::getenv("SQUADRUN_MIX_WAV")) {
        eng::WavWriter wav;
        std::string error;
        if (wav.open(keep, error)) wav.write(heard.data(), heard.size() / 2);
        wav.close(error);
    }
}

// The first effect of a battle starts in the block of the tick that asked for it: the capture minus the
// music rendered on its own is silent (within rounding) until that tick's first frames.
TEST_F(BattleRun, SoundsStartOnTheTickThatAsksForThem) {
    std::vector<int16_t> heard;
    auto* mixer = dynamic_cast<eng::MixerAudioDevice*>(&platform.audio());
    ASSERT_NE(mixer, nullptr);
    mixer->setCapture(
        [&](const int16_t* frames, size_t count) { heard.insert(heard.end(), frames, frames + 2 * count); });
    auto* audio = eng::AudioEngine::getInstance();
    audio->setDevice(mixer);
    start(); // the music starts here, before the first tick
    size_t asked = 0;
    for (size_t t = 0; t < 200 && asked == 0; ++t) {
        tick();
        if (!audio->effectCounts().empty()) asked = t + 1;
    }
    mixer->setCapture(nullptr);
    audio->setDevice(nullptr);
    ASSERT_GT(asked, 0u) << "no effect in 200 ticks";

    std::string error;
    eng::PcmPtr track = eng::decodeSoundFile(std::string(SQUADRUN_RES_DIR) + "/sound/bg1.mp3", error);
    ASSERT_NE(track, nullptr) << error;
    eng::Mixer musicAlone;
    musicAlone.setMusicVolume(0.5f);
    musicAlone.playMusic(track, true);
    std::vector<int16_t> reference(heard.size());
    musicAlone.mix(reference.data(), heard.size() / 2);
    size_t first = heard.size();
    for (size_t i = 0; i < heard.size() && first == heard.size(); ++i)
        if (std::abs(heard[i] - reference[i]) > 2) first = i / 2;
    EXPECT_EQ(first / kTick, asked - 1)
        << "tick " << asked << " asked for " << audio->effectCounts().begin()->first;
    EXPECT_LT(first % kTick, 48u);
}
