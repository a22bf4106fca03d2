#pragma once

#include "Canvas.h"

#include <string>
#include <vector>

namespace assetgen {

// One animation clip of an atlas: frames named prefix + 1..count + ".png".
struct Clip {
    std::string prefix;
    int count = 0;
};

// Where a frame landed in its sheet, in the plist's terms (y down for the rectangles, offset y up).
struct PackedFrame {
    std::string name;
    int x = 0, y = 0;         // top-left of the stored rectangle in the sheet
    int w = 0, h = 0;         // trimmed size, unrotated
    int srcW = 0, srcH = 0;   // untrimmed size
    int trimX = 0, trimY = 0; // trimmed rectangle's top-left inside the untrimmed frame
    bool rotated = false;     // stored 90 degrees clockwise: occupies h x w in the sheet
    int offsetX() const { return (2 * trimX + w - srcW) / 2; }
    int offsetY() const { return (srcH - 2 * trimY - h) / 2; }
};

// Collects every generated file, writes it under the output folder and remembers what it wrote, so the
// manifest (the list the tests check) and the contact sheet come from the same records as the files.
class AssetSet {
public:
    explicit AssetSet(std::string outDir);

    // Pictures and atlases from now on belong to the art set of `scale` texels per design unit (see
    // setDrawScale): the base set (1) in the output folder itself, the others under "<scale>x/" with the
    // same names. Only the base set goes on the contact sheet and into the previews. A denser set leaves
    // out a picture or sheet whose side would pass kMaxTextureSide; the game then uses the next set's.
    void beginArtSet(int scale);
    static constexpr int kMaxTextureSide = 4096;

    // Writes a picture; the extension (.png or .jpg) picks the encoder.
    void picture(const std::string& name, const Canvas& canvas);
    // Trims, packs and writes an atlas; frames come in clip order and every clip's frames share a size.
    void atlas(const std::string& plistName, const std::string& pictureName, int format,
               const std::vector<Clip>& clips, const std::vector<Pixels>& frames, bool allowRotation);
    // Encodes mono samples in [-1, 1] to MP3.
    void sound(const std::string& name, const std::vector<float>& samples, int sampleRate, int kbps);
    // Copies a file as it is (fonts and their licence).
    void copy(const std::string& name, const std::string& sourcePath, const std::string& kind);

    // Writes manifest.txt into the output folder; false when any step failed.
    bool finish();
    // Draws every picture and every atlas frame (cut back out of its sheet) with its name.
    bool writeContactSheet(const std::string& path) const;

    bool ok() const { return good; }
    // A picture or atlas frame written so far, by its name; null when there is none.
    const Pixels* find(const std::string& name) const;

private:
    struct Thumb {
        std::string label;
        Pixels pixels;
    };

    bool writeFile(const std::string& name, const std::vector<uint8_t>& bytes);

    std::string out;
    std::string prefix; // of the current art set's files: "" or "2x/", "3x/"
    int scale = 1;
    std::vector<std::string> manifest;
    std::vector<Thumb> thumbs;
    bool good = true;
};

// Cuts a frame back out of a sheet the way a loader would: un-rotates it and places it in its source size.
Pixels extractFrame(const Pixels& sheet, const PackedFrame& f);

} // namespace assetgen
