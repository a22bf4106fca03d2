// Costs of the sound path: decoding a file once (the music is the longest), and one tick of mixing
// with the voice list full and the music playing, which the audio device's thread pays every 25 ms.
#include "platform/audio/Mixer.h"
#include "platform/audio/SoundDecoder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace eng;

namespace {

const std::string kSounds = std::string(SQUADRUN_RES_DIR) + "/sound/";

void BM_DecodeMusic(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        PcmPtr pcm = decodeSoundFile(kSounds + "bg1.mp3", error);
        benchmark::DoNotOptimize(pcm);
    }
}
BENCHMARK(BM_DecodeMusic)->Unit(benchmark::kMillisecond);

void BM_MixTickFull(benchmark::State& state) {
    std::string error;
    PcmPtr music = decodeSoundFile(kSounds + "bg1.mp3", error);
    // Long sounds of many kinds, so none ends during the measurement and the list stays full.
    std::vector<PcmPtr> sounds;
    for (const char* name : {"explosionairatrike", "airplanejet", "fallingbomb", "explosionoilbox"})
        sounds.push_back(decodeSoundFile(kSounds + name + ".mp3", error));
    Mixer mixer;
    mixer.setMusicVolume(0.5f);
    mixer.playMusic(music, true);
    std::vector<int16_t> out(Mixer::kFramesPerTick * Mixer::kChannels);
    for (auto _ : state) {
        state.PauseTiming();
        while (mixer.voices() < Mixer::kMaxVoices) {
            // Copies count as sounds of their own, as every file does in the game.
            mixer.playEffect(std::make_shared<Pcm>(*sounds[mixer.voices() % sounds.size()]));
        }
        state.ResumeTiming();
        mixer.mix(out.data(), Mixer::kFramesPerTick);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixTickFull)->Unit(benchmark::kMicrosecond);

} // namespace
