/*
 * Writes a WAV file whose length is unknown until the end. open() puts down a header with a data
 * size of zero, write() appends frames and counts them, and close() goes back to the start to
 * write the header again with the real count. A failed write sets a flag that stops later writes
 * and is reported by close().
 */
#include "platform/audio/WavWriter.h"

#include "platform/audio/Mixer.h"

#include <cerrno>
#include <cstring>
#include <vector>

namespace eng {

namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kFrameBytes = Mixer::kChannels * sizeof(int16_t);
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}

// The RIFF size leaves out the first eight bytes of the file: 1,200 frames are 4,800 data bytes,
// so the two sizes are 4,836 and 4,800.
std::vector<uint8_t> header(uint32_t dataBytes) {
    std::vector<uint8_t> h;
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    put32(h, kHeaderBytes - 8 + dataBytes);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(h, 16);
    put16(h, 1); // PCM
    put16(h, Mixer::kChannels);
    put32(h, Mixer::kRate);
    put32(h, Mixer::kRate * kFrameBytes);
    put16(h, kFrameBytes);
    put16(h, 16);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    put32(h, dataBytes);
    return h;
}

} // namespace

WavWriter::~WavWriter() {
    std::string ignored;
    close(ignored);
}

bool WavWriter::open(const std::string& path, std::string& error) {
    std::string ignored;
    close(ignored);
    path_ = path;
    written = 0;
    failed = truncated = false;
    file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const auto h = header(0);
    if (std::fwrite(h.data(), 1, h.size(), file) != h.size()) failed = true;
    return true;
}

void WavWriter::write(const int16_t* frames, size_t count) {
    if (!file || failed || count == 0) return;
    if ((written + count) * kFrameBytes > kMaxDataBytes) {
        truncated = true;
        // Whole frames only: the limit holds 1,073,741,812 of them. Once it is reached, count
        // comes out as 0 and later calls write nothing.
        count = static_cast<size_t>(kMaxDataBytes / kFrameBytes - written);
        if (count == 0) return;
    }
    // WAV is little-endian, as every target of ours is; a big-endian one would swap here.
    if (std::fwrite(frames, kFrameBytes, count, file) != count) failed = true;
    written += count;
}

// With no file open this does nothing and returns true, so the destructor may follow an explicit
// close. A cut sound also returns true, with the notice in `error`.
bool WavWriter::close(std::string& error) {
    if (!file) return true;
    const auto h = header(static_cast<uint32_t>(written * kFrameBytes));
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file) != h.size())
        failed = true;
    if (std::fclose(file) != 0) failed = true;
    file = nullptr;
    if (failed) {
        error = "cannot write " + path_ + ": the disk refused the sound";
        return false;
    }
    if (truncated) error = path_ + ": the sound was cut at the format's 4 GiB limit";
    return true;
}

} // namespace eng
