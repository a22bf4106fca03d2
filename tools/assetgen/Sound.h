#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

// Encodes mono samples in [-1, 1] as constant-bitrate MP3 whose first frame is the LAME tag, so a decoder
// that reads it trims the encoder's delay and padding and a loop plays without a gap. Empty on failure.
std::vector<uint8_t> encodeMp3(const std::vector<float>& samples, int sampleRate, int kbps);

} // namespace assetgen
