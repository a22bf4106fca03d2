#include "Generators.h"

#include "platform/audio/Loudness.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

// The mixer's own rate, so the game plays every sound as it was made, without resampling.
constexpr int rate = 48000;
constexpr int kbps = 64;
// The design plays the music at volume 0.5 and every effect at gain 1.0.
constexpr double kMusicVolume = 0.5;

using Buffer = std::vector<float>;

Buffer silence(double seconds) {
    return Buffer(static_cast<size_t>(seconds * rate), 0.0f);
}

double env(double t, double attack, double decay) {
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// One-pole low-pass; cutoff in Hz.
struct LowPass {
    double y = 0;
    double step(double x, double cutoff) {
        const double a = 1 - std::exp(-2 * M_PI * cutoff / rate);
        y += a * (x - y);
        return y;
    }
};

// Gunshot family: a noise crack through a closing filter plus a falling thump.
Buffer shot(double seconds, double crack, double body, double thumpHz, double decay, uint32_t seed) {
    Buffer b = silence(seconds);
    Rng rng(seed);
    LowPass lp;
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double noise = rng.range(-1, 1);
        const double filtered = lp.step(noise, 300 + crack * std::exp(-t / (decay * 0.5)));
        phase += 2 * M_PI * thumpHz * (1 - 0.5 * t / seconds) / rate;
        const double thump = std::sin(phase) * env(t, 0.001, decay * 0.7) * body;
        b[i] = static_cast<float>((filtered * 1.6 * env(t, 0.0005, decay) + thump) * 0.8);
    }
    return b;
}

Buffer boom(double seconds, double cutoff, uint32_t seed) {
    Buffer b = silence(seconds);
    Rng rng(seed);
    LowPass lp, lp2;
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double noise = rng.range(-1, 1);
        const double rumble = lp2.step(lp.step(noise, cutoff * std::exp(-t / seconds)), cutoff);
        phase += 2 * M_PI * (70 - 30 * t / seconds) / rate;
        const double crackle = (rng.next() % 400 == 0) ? rng.range(-0.5, 0.5) : 0.0;
        b[i] = static_cast<float>((rumble * 3.0 + std::sin(phase) * 0.6) * env(t, 0.004, seconds * 0.35) +
                                  crackle);
    }
    return b;
}

// Tones: a list of (start, length, frequency, square?) notes with short envelopes.
struct Note {
    double start = 0, length = 0, freq = 0;
    bool square = false;
};

Buffer tones(double seconds, const std::vector<Note>& notes, double level) {
    Buffer b = silence(seconds);
    for (const auto& n : notes) {
        const size_t from = static_cast<size_t>(n.start * rate);
        const size_t count = static_cast<size_t>(n.length * rate);
        for (size_t i = 0; i < count && from + i < b.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            const double p = std::sin(2 * M_PI * n.freq * t);
            const double v = n.square ? (p >= 0 ? 0.6 : -0.6) : p;
            b[from + i] += static_cast<float>(v * level * env(t, 0.003, n.length * 0.4));
        }
    }
    return b;
}

// A voice: a sawtooth sliding between two pitches with vibrato, rough with noise.
Buffer voice(double seconds, double f0, double f1, double roughness, uint32_t seed) {
    Buffer b = silence(seconds);
    Rng rng(seed);
    LowPass lp;
    double phase = 0;
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f = f0 + (f1 - f0) * t / seconds + 6 * std::sin(2 * M_PI * 7 * t);
        phase += f / rate;
        const double saw = 2 * (phase - std::floor(phase)) - 1;
        const double v = lp.step(saw + roughness * rng.range(-1, 1), 900);
        b[i] = static_cast<float>(v * 1.4 * env(t, 0.02, seconds * 0.45));
    }
    return b;
}

void mixInto(Buffer& dst, const Buffer& src, double at, double gain) {
    const size_t from = static_cast<size_t>(at * rate);
    for (size_t i = 0; i < src.size() && from + i < dst.size(); ++i)
        dst[from + i] += static_cast<float>(src[i] * gain);
}

void normalise(Buffer& b, double peak) {
    float m = 0;
    for (float v : b)
        m = std::max(m, std::fabs(v));
    if (m <= 0) return;
    for (float& v : b)
        v = static_cast<float>(v / m * peak);
}

// The battle music: 16 bars at 120 beats a minute (32 s), drums, bass and an arpeggio over A minor,
// F, C and G. Notes are written into a ring of exactly the loop's length, so the tail of the last
// bar rings on into the first and the loop has no seam.
Buffer music() {
    constexpr double bpm = 120;
    constexpr double beat = 60.0 / bpm;
    constexpr int bars = 16;
    const size_t total = static_cast<size_t>(bars * 4 * beat * rate);
    Buffer b(total, 0.0f);
    auto add = [&](double at, const Buffer& src, double gain) {
        const size_t from = static_cast<size_t>(at * rate);
        for (size_t i = 0; i < src.size(); ++i)
            b[(from + i) % total] += static_cast<float>(src[i] * gain);
    };
    auto note = [](double freq, double length, bool square, double bright) {
        Buffer n = silence(length);
        LowPass lp;
        for (size_t i = 0; i < n.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            const double p = std::fmod(freq * t, 1.0);
            const double v = square ? (p < 0.5 ? 1.0 : -1.0) : 2 * p - 1;
            n[i] = static_cast<float>(lp.step(v, bright) * env(t, 0.004, length * 0.5));
        }
        return n;
    };
    Buffer kick = silence(0.25);
    {
        double phase = 0;
        for (size_t i = 0; i < kick.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            phase += 2 * M_PI * (50 + 90 * std::exp(-t * 30)) / rate;
            kick[i] = static_cast<float>(std::sin(phase) * env(t, 0.001, 0.08));
        }
    }
    Buffer snare = shot(0.2, 5000, 0.3, 180, 0.06, 5);
    Buffer hat = silence(0.05);
    {
        Rng rng(8);
        double last = 0;
        for (size_t i = 0; i < hat.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            const double n = rng.range(-1, 1);
            hat[i] = static_cast<float>((n - last) * env(t, 0.0005, 0.012));
            last = n;
        }
    }
    // Roots of A minor, F, C, G, two bars each, then again.
    const double roots[4] = {110.0, 87.31, 130.81, 98.0};
    const double thirds[4] = {1.1892, 1.2599, 1.2599, 1.2599};
    std::vector<Buffer> bass, arp;
    for (int c = 0; c < 4; ++c)
        bass.push_back(note(roots[c], beat * 0.45, true, 700));
    for (int bar = 0; bar < bars; ++bar) {
        const int chord = (bar / 2) % 4;
        const double barStart = bar * 4 * beat;
        for (int q = 0; q < 4; ++q) {
            add(barStart + q * beat, kick, q % 2 == 0 ? 0.9 : 0.6);
            if (q % 2 == 1) add(barStart + q * beat, snare, 0.35);
        }
        for (int e = 0; e < 8; ++e) {
            add(barStart + e * beat / 2, hat, 0.25);
            add(barStart + e * beat / 2, bass[static_cast<size_t>(chord)], e % 2 == 0 ? 0.32 : 0.22);
        }
        // The arpeggio enters after four bars and climbs root, third, fifth, octave in sixteenths.
        if (bar >= 4) {
            const double r = roots[chord] * 4;
            const double steps[4] = {1.0, thirds[chord], 1.4983, 2.0};
            for (int s = 0; s < 16; ++s) {
                const double f = r * steps[(s % 4 + (bar % 2) * (s / 8)) % 4];
                add(barStart + s * beat / 4, note(f, beat * 0.3, false, 2500), 0.10);
            }
        }
    }
    normalise(b, 0.95);
    return b;
}

// The loudest 400 ms window of `b`, in LUFS as played on both channels.
double loudest(const Buffer& b) {
    eng::LoudnessMeter meter(rate, 1);
    meter.add(b.data(), b.size());
    if (meter.momentary().empty()) {
        // Shorter than a window: measure it padded with silence, as it sounds on its own.
        Buffer padded = b;
        padded.resize(static_cast<size_t>(0.4 * rate), 0.0f);
        return loudest(padded);
    }
    return meter.maxMomentary() + 3.0103; // one channel measured, two heard
}

// The music's typical loudness as heard (at its volume): the median of its 400 ms windows.
double typicalLoudness(const Buffer& b, double gain) {
    eng::LoudnessMeter meter(rate, 1);
    meter.add(b.data(), b.size());
    std::vector<double> w = meter.momentary();
    std::sort(w.begin(), w.end());
    return w[w.size() / 2] + 3.0103 + 20 * std::log10(gain);
}

} // namespace

void makeSounds(AssetSet& set) {
    // Levels. The music is the reference: each effect is set so that its loudest 400 ms, played on its
    // own, sits `offset` dB from the music's typical loudness as heard. The offsets allow for how the
    // battle plays each sound: a gun repeats several times a second and a squad of seven fires at once,
    // so a single shot sits well below the music and the squad together stays within about 6 dB of it;
    // one-off moments (a box, the air strike) stand out by up to 6 dB. The same sound started twice in
    // one tick is one voice in the mixer, so the ten blasts of an air strike sound as one.
    const Buffer track = music();
    const double reference = typicalLoudness(track, kMusicVolume);
    auto put = [&](const std::string& name, Buffer b, double offset) {
        normalise(b, 1.0);
        const double gain = std::pow(10.0, (reference + offset - loudest(b)) / 20.0);
        for (float& v : b)
            v = static_cast<float>(v * gain);
        set.sound("sound/" + name, b, rate, kbps);
    };
    put("gun_1.mp3", shot(0.18, 6000, 0.5, 140, 0.05, 1), -10);
    put("sound_UZI_fire1.mp3", shot(0.12, 7000, 0.35, 170, 0.035, 2), -11);
    put("sound_shotgun_fire1.mp3", shot(0.45, 3500, 0.9, 90, 0.12, 3), -9);
    put("sound_SCARH_fire1.mp3", shot(0.25, 9000, 0.6, 120, 0.07, 4), -10);
    put("sound_M249_fire1.mp3", shot(0.12, 5000, 0.5, 110, 0.04, 6), -11);
    put("sound_helicopter_fire.mp3", shot(0.2, 4500, 0.7, 100, 0.05, 7), -9);
    {
        Buffer b = shot(0.14, 1200, 0.8, 210, 0.04, 9);
        put("sound_bodyHit1.mp3", b, -12);
    }
    put("sound_armorHit1.mp3",
        tones(0.3,
              {{0, 0.3, 1250, false}, {0, 0.25, 1870, false}, {0, 0.2, 2650, false}, {0, 0.08, 3400, true}},
              0.4),
        -12);
    {
        Buffer b = voice(0.7, 120, 70, 0.4, 10);
        mixInto(b, boom(0.3, 300, 11), 0.45, 0.6);
        put("zombie_falldown_1.mp3", b, -6);
    }
    put("explosionbox.mp3", boom(0.6, 1800, 12), -3);
    put("explosionoilbox.mp3", boom(0.9, 1200, 13), -2);
    put("explosionairatrike.mp3", boom(1.3, 900, 14), 3);
    put("soundcollectingcoins.mp3", tones(0.25, {{0, 0.08, 988, true}, {0.07, 0.18, 1319, true}}, 0.5), -4);
    put("soundcollectingexp.mp3",
        tones(0.35,
              {{0, 0.1, 784, false},
               {0.07, 0.1, 988, false},
               {0.14, 0.1, 1175, false},
               {0.21, 0.14, 1568, false}},
              0.6),
        -4);
    put("manjoin.mp3",
        tones(0.4, {{0, 0.12, 523, true}, {0.1, 0.12, 659, true}, {0.2, 0.2, 784, true}}, 0.45), -1);
    {
        // A short swish through a sweeping filter, then a click.
        Buffer b = silence(0.22);
        Rng rng(15);
        LowPass lp;
        for (size_t i = 0; i < b.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            b[i] = static_cast<float>(lp.step(rng.range(-1, 1), 400 + 6000 * t / 0.22) *
                                      std::sin(M_PI * t / 0.22));
        }
        mixInto(b, tones(0.05, {{0, 0.05, 1500, true}}, 0.5), 0.17, 1.0);
        put("changesquade.mp3", b, -3);
    }
    put("herohited.mp3", voice(0.28, 190, 120, 0.5, 16), -1);
    put("manhited.mp3", voice(0.22, 240, 160, 0.5, 17), -3);
    {
        // A jet passing over: a roar whose brightness and loudness rise and fall.
        Buffer b = silence(1.6);
        Rng rng(18);
        LowPass lp, lp2;
        for (size_t i = 0; i < b.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            const double pass = std::exp(-std::pow((t - 0.7) / 0.35, 2));
            b[i] = static_cast<float>(lp2.step(lp.step(rng.range(-1, 1), 500 + 4000 * pass), 5000) *
                                      (0.2 + pass));
        }
        put("airplanejet.mp3", b, 1);
    }
    {
        // The falling bomb's whistle drops in pitch as it nears the ground.
        Buffer b = silence(1.2);
        double phase = 0;
        for (size_t i = 0; i < b.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            phase += 2 * M_PI * (1500 - 1000 * t / 1.2) / rate;
            b[i] = static_cast<float>(std::sin(phase) * std::min(1.0, t * 8) * std::min(1.0, (1.2 - t) * 20) *
                                      0.6);
        }
        put("fallingbomb.mp3", b, -1);
    }
    set.sound("sound/bg1.mp3", track, rate, kbps);
}

} // namespace assetgen
