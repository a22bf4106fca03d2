#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace eng {

// Streams 48 kHz 16-bit stereo frames into a WAV file; the header's sizes are filled in by close().
// A file would pass the format's 4 GiB limit after about six hours; frames past it are dropped.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    /// Creates (or truncates) `path` and writes the header; false, with `error` set, on failure.
    bool open(const std::string& path, std::string& error);
    /// Appends `count` interleaved stereo frames.
    void write(const int16_t* frames, size_t count);
    /// Fills in the sizes and closes; false when any write failed (`error` says why).
    bool close(std::string& error);

    bool isOpen() const { return file != nullptr; }
    uint64_t frames() const { return written; }

private:
    std::FILE* file = nullptr;
    std::string path_;
    uint64_t written = 0;
    bool failed = false;
    bool truncated = false;
};

} // namespace eng
