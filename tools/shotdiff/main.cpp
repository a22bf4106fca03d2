// shotdiff: compares two screenshots pixel by pixel.
//
//     shotdiff A.png B.png [TOLERANCE]
//
// Prints how many pixels differ and by how much at most in one channel. Exit status 0 when no channel
// differs by more than TOLERANCE (default 0), 1 when one does or the sizes differ, 2 when a file
// cannot be read.
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char, decltype(&stbi_image_free)> rgba{nullptr, &stbi_image_free};
};

bool load(const char* path, Picture& out) {
    int channels = 0;
    out.rgba.reset(stbi_load(path, &out.width, &out.height, &channels, 4));
    if (!out.rgba) std::fprintf(stderr, "shotdiff: cannot read %s: %s\n", path, stbi_failure_reason());
    return out.rgba != nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: shotdiff A.png B.png [TOLERANCE]\n");
        return 2;
    }
    const int tolerance = argc == 4 ? std::atoi(argv[3]) : 0;
    Picture a, b;
    if (!load(argv[1], a) || !load(argv[2], b)) return 2;
    if (a.width != b.width || a.height != b.height) {
        std::printf("sizes differ: %dx%d and %dx%d\n", a.width, a.height, b.width, b.height);
        return 1;
    }
    long differing = 0;
    int largest = 0;
    const long pixels = static_cast<long>(a.width) * a.height;
    for (long i = 0; i < pixels; ++i) {
        int most = 0;
        for (long c = 0; c < 4; ++c)
            most = std::max(most, std::abs(a.rgba.get()[i * 4 + c] - b.rgba.get()[i * 4 + c]));
        if (most > 0) ++differing;
        largest = std::max(largest, most);
    }
    std::printf("%ld of %ld pixels differ, by at most %d per channel\n", differing, pixels, largest);
    return largest <= tolerance ? 0 : 1;
}
