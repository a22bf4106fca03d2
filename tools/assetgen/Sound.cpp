/*
 * Converts float samples to 16-bit, encodes them with LAME in a single call, flushes the rest and
 * then overwrites the first frame with the finished tag. Each exit after lame_init succeeds closes
 * the encoder.
 */
#include "Sound.h"

#include <lame.h>

#include <algorithm>
#include <cmath>

namespace assetgen {

std::vector<uint8_t> encodeMp3(const std::vector<float>& samples, int sampleRate, int kbps) {
    lame_global_flags* gfp = lame_init();
    if (!gfp) return {};
    lame_set_in_samplerate(gfp, sampleRate);
    lame_set_out_samplerate(gfp, sampleRate);
    lame_set_num_channels(gfp, 1);
    lame_set_mode(gfp, MONO);
    lame_set_brate(gfp, kbps);
    lame_set_quality(gfp, 5);
    lame_set_bWriteVbrTag(gfp, 1);
    // Keeps automatic ID3 data out of the stream, so the tag frame starts at byte 0, where it is
    // later overwritten.
    lame_set_write_id3tag_automatic(gfp, 0);
    if (lame_init_params(gfp) < 0) {
        lame_close(gfp);
        return {};
    }
    std::vector<short> pcm(samples.size());
    // Clamping comes first: 1.1 would otherwise become 35200, beyond a short's 32767.
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = static_cast<short>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32000.0f));
    // LAME's worst case for encoding is 1.25 bytes a sample plus 7200; the further 16384 leaves
    // room for the flush.
    std::vector<uint8_t> out(samples.size() * 5 / 4 + 7200 + 16384);
    const int written = lame_encode_buffer(gfp, pcm.data(), pcm.data(), static_cast<int>(pcm.size()),
                                           out.data(), static_cast<int>(out.size()));
    if (written < 0) {
        lame_close(gfp);
        return {};
    }
    const int flushed = lame_encode_flush(gfp, out.data() + written, static_cast<int>(out.size()) - written);
    if (flushed < 0) {
        lame_close(gfp);
        return {};
    }
    out.resize(static_cast<size_t>(written + flushed));
    // The stream starts with a blank frame reserved for the tag; now that the totals are known, fill it in.
    uint8_t tag[4096];
    // Must come after the flush, which completes the totals, and before the encoder is closed.
    const size_t tagSize = lame_get_lametag_frame(gfp, tag, sizeof tag);
    lame_close(gfp);
    if (tagSize == 0 || tagSize > out.size()) return {};
    std::copy_n(tag, tagSize, out.begin());
    return out;
}

} // namespace assetgen
