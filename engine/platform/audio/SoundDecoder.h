#pragma once

#include "platform/audio/Mixer.h"

#include <string>

namespace eng {

/// Decodes a whole MP3 file to PCM at the mixer's rate (resampled when the file has another rate).
/// Gapless: the encoder's delay and padding that the file's LAME tag names are trimmed, so a looping
/// track meets itself without a gap. Null, with `error` set, when the file cannot be read or decoded.
PcmPtr decodeSoundFile(const std::string& path, std::string& error);

/// `in` (interleaved, `channels` wide) from `fromRate` to the mixer's rate by cubic interpolation.
std::vector<float> resampleToMixerRate(const std::vector<float>& in, int channels, long fromRate);

} // namespace eng
