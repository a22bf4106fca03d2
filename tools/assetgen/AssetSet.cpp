/*
 * Writes pictures, sprite atlases, sounds and copied files below one output directory and records
 * them in a manifest. beginArtSet chooses the scale and path prefix that later picture and atlas
 * calls use, and finish comes last because it writes the lines gathered so far. An atlas trims its
 * frames, packs them into one sheet, copies the pixels and describes the result in a plist;
 * extractFrame reverses that copy. Scale 1 images are also kept in memory for find and the contact
 * sheet. Failures go to stderr, and those met while producing assets also clear a flag that finish
 * returns.
 */
#include "AssetSet.h"

#include "Sound.h"

#include <stb_rect_pack.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace assetgen {

namespace {

struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // half-open
};

Box opaqueBounds(const Pixels& p) {
    // Starts inside out, with the low corner at the far edge and the high corner at 0, so the
    // first visible pixel sets all four sides. If none is found, x1 stays at 0 and the test after
    // the loops catches it. Any non-zero alpha counts as visible, however faint.
    Box b{p.width, p.height, 0, 0};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.alphaAt(x, y) != 0) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
    // A wholly transparent frame still needs a rectangle to pack, so one pixel at the centre
    // stands for it. evenSpan may widen it afterwards: in a 64 x 64 frame, 32..33 becomes 32..34.
    if (b.x1 <= b.x0)
        return {p.width / 2, p.height / 2, p.width / 2 + 1, p.height / 2 + 1}; // empty: keep 1 x 1
    return b;
}

// Grows a trimmed span by one pixel when its parity differs from the full size's, so the offset to the
// centre is a whole number of pixels and loaders that round it cannot shift the frame.
void evenSpan(int& lo, int& hi, int full) {
    if (((hi - lo) - full) % 2 == 0) return;
    // Growing downwards cannot pass 0: a span that touches both edges equals the full size and has
    // already returned. For example 3..10 in a width of 10 spans 7, an odd difference, and as hi
    // is at the edge lo drops to 2.
    if (hi < full)
        ++hi;
    else
        --lo;
}

std::string rectText(int x, int y, int w, int h) {
    return "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," +
           std::to_string(h) + "}}";
}
std::string pairText(int a, int b) {
    return "{" + std::to_string(a) + "," + std::to_string(b) + "}";
}

std::string baseName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string plistText(const std::vector<PackedFrame>& frames, int format, const std::string& textureFile,
                      int sheetW, int sheetH) {
    // Sorts the entries by name as text, so a frame numbered 10 comes before 2. Of two frames with
    // the same name only the later one is written. The map holds pointers into frames, which must
    // stay unchanged while the text is built.
    std::map<std::string, const PackedFrame*> sorted;
    for (const auto& f : frames)
        sorted[f.name] = &f;
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n"
         "    <dict>\n"
         "        <key>frames</key>\n"
         "        <dict>\n";
    for (const auto& [name, f] : sorted) {
        s << "            <key>" << name << "</key>\n            <dict>\n";
        const std::string rotated = f->rotated ? "<true/>" : "<false/>";
        const std::string offset = pairText(f->offsetX(), f->offsetY());
        const std::string source = pairText(f->srcW, f->srcH);
        // Both layouts carry the same geometry under different keys, except that only the second
        // lists the trim position, as sourceColorRect. Widths and heights are those of the upright
        // frame even when it is stored on its side; the reader must swap them when the rotated
        // flag is true.
        if (format == 3) {
            s << "                <key>aliases</key>\n                <array/>\n"
              << "                <key>spriteOffset</key>\n                <string>" << offset
              << "</string>\n"
              << "                <key>spriteSize</key>\n                <string>" << pairText(f->w, f->h)
              << "</string>\n"
              << "                <key>spriteSourceSize</key>\n                <string>" << source
              << "</string>\n"
              << "                <key>textureRect</key>\n                <string>"
              << rectText(f->x, f->y, f->w, f->h) << "</string>\n"
              << "                <key>textureRotated</key>\n                " << rotated << "\n";
        } else {
            s << "                <key>frame</key>\n                <string>"
              << rectText(f->x, f->y, f->w, f->h) << "</string>\n"
              << "                <key>offset</key>\n                <string>" << offset << "</string>\n"
              << "                <key>rotated</key>\n                " << rotated << "\n"
              << "                <key>sourceColorRect</key>\n                <string>"
              << rectText(f->trimX, f->trimY, f->w, f->h) << "</string>\n"
              << "                <key>sourceSize</key>\n                <string>" << source << "</string>\n";
        }
        s << "            </dict>\n";
    }
    s << "        </dict>\n"
         "        <key>metadata</key>\n"
         "        <dict>\n"
         "            <key>format</key>\n"
         "            <integer>"
      << format << "</integer>\n";
    if (format == 3)
        s << "            <key>pixelFormat</key>\n            <string>RGBA8888</string>\n"
          << "            <key>premultiplyAlpha</key>\n            <false/>\n";
    s << "            <key>realTextureFileName</key>\n            <string>" << textureFile << "</string>\n"
      << "            <key>size</key>\n            <string>" << pairText(sheetW, sheetH) << "</string>\n"
      << "            <key>textureFileName</key>\n            <string>" << textureFile << "</string>\n"
      << "        </dict>\n    </dict>\n</plist>\n";
    return s.str();
}

} // namespace

Pixels extractFrame(const Pixels& sheet, const PackedFrame& f) {
    Pixels p;
    p.width = f.srcW;
    p.height = f.srcH;
    // Starts fully transparent, so the margin that trimming removed comes back as empty pixels
    // around the copied part.
    p.rgba.assign(static_cast<size_t>(f.srcW) * static_cast<size_t>(f.srcH) * 4, 0);
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            // Stored clockwise: the frame's top-left pixel sits at the stored rectangle's top-right.
            const int sx = f.rotated ? f.x + (f.h - 1 - y) : f.x + x;
            // For a rotated frame 2 wide and 3 high at (10, 20), pixel (0, 0) is read from (12,
            // 20) and pixel (1, 2) from (10, 21). The mapping must stay the same as in
            // AssetSet::atlas, which writes the sheet with it.
            const int sy = f.rotated ? f.y + x : f.y + y;
            const size_t from =
                (static_cast<size_t>(sy) * static_cast<size_t>(sheet.width) + static_cast<size_t>(sx)) * 4;
            const size_t to = (static_cast<size_t>(f.trimY + y) * static_cast<size_t>(f.srcW) +
                               static_cast<size_t>(f.trimX + x)) *
                              4;
            std::copy_n(&sheet.rgba[from], 4, &p.rgba[to]);
        }
    return p;
}

AssetSet::AssetSet(std::string outDir) : out(std::move(outDir)) {}

void AssetSet::beginArtSet(int artScale) {
    // Scales below 1 count as 1. Scale 1 writes to the plain names, while scale 2 puts the same
    // names under 2x/. Sounds and copied files ignore the prefix, so they need adding only once,
    // not per art set.
    scale = artScale < 1 ? 1 : artScale;
    prefix = scale == 1 ? "" : std::to_string(scale) + "x/";
    setDrawScale(scale);
}

bool AssetSet::writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = fs::path(out) / name;
    std::error_code ec;
    // The error code is not examined: if the directory could not be made, opening the file fails
    // and the stream check below reports it.
    fs::create_directories(path.parent_path(), ec);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        good = false;
        return false;
    }
    return true;
}

void AssetSet::picture(const std::string& name, const Canvas& canvas) {
    // An enlarged picture whose longer side would pass the texture limit is left out without an
    // error or manifest line. At scale 1 this check does not apply.
    if (scale > 1 && std::max(canvas.width(), canvas.height()) * canvas.scale() > kMaxTextureSide) return;
    Pixels p = canvas.pixels();
    // The ending decides the format and is matched exactly: .jpg gives JPEG and any other name
    // gives PNG.
    const bool jpeg = name.size() > 4 && name.substr(name.size() - 4) == ".jpg";
    writeFile(prefix + name, jpeg ? encodeJpeg(p, 88) : encodePng(p));
    manifest.push_back("picture " + prefix + name + " " + std::to_string(p.width) + " " +
                       std::to_string(p.height));
    // Moves the pixels away, so it has to follow the encoding and the manifest line that reads
    // their size. The label has no scale prefix.
    if (scale == 1) thumbs.push_back({name, std::move(p)});
}

void AssetSet::atlas(const std::string& plistName, const std::string& pictureName, int format,
                     const std::vector<Clip>& clips, const std::vector<Pixels>& frames, bool allowRotation) {
    std::vector<PackedFrame> packed;
    size_t index = 0;
    // Clips take the frames in order, and index runs on across them: counts of 4 and 6 use frames
    // 0..3 and 4..9. Numbering restarts at 1 within each clip. Too few frames ends the call before
    // any file is written.
    for (const auto& clip : clips)
        for (int i = 1; i <= clip.count; ++i, ++index) {
            if (index >= frames.size()) {
                std::fprintf(stderr, "assetgen: %s has fewer frames than its clips name\n",
                             plistName.c_str());
                good = false;
                return;
            }
            const Pixels& p = frames[index];
            Box b = opaqueBounds(p);
            // Must run before the trim values are stored below, since position, size and the
            // offset in the plist all come from the adjusted box.
            evenSpan(b.x0, b.x1, p.width);
            evenSpan(b.y0, b.y1, p.height);
            PackedFrame f;
            f.name = clip.prefix + std::to_string(i) + ".png";
            f.srcW = p.width;
            f.srcH = p.height;
            f.trimX = b.x0;
            f.trimY = b.y0;
            f.w = b.x1 - b.x0;
            f.h = b.y1 - b.y0;
            // Tall frames lie on their side, as a packer does to save space; this is what makes the set
            // exercise the loader's rotation path.
            f.rotated = allowRotation && f.h > f.w;
            packed.push_back(f);
        }

    constexpr int padding = 2;
    std::vector<stbrp_rect> rects(packed.size());
    long area = 0;
    for (size_t i = 0; i < packed.size(); ++i) {
        rects[i].id = static_cast<int>(i);
        // Space is reserved for the frame as stored, so a rotated one swaps its sides: 30 x 40
        // lying down needs 42 x 32 with padding. The fields w and h in the frame itself keep the
        // upright size.
        rects[i].w = (packed[i].rotated ? packed[i].h : packed[i].w) + padding;
        rects[i].h = (packed[i].rotated ? packed[i].w : packed[i].h) + padding;
        area += static_cast<long>(rects[i].w) * rects[i].h;
    }
    int sheetW = 0, sheetH = 0;
    // Smallest power-of-two sheet that holds every frame, wider before taller.
    for (int size = 32; size <= 4096 && sheetW == 0; size *= 2)
        for (int h : {size / 2, size}) {
            // Sizes are tried as 32 x 16, 32 x 32, 64 x 32, 64 x 64 and so on up to 4096 x 4096.
            // The area test skips sheets that cannot possibly hold the frames; passing it does not
            // prove they fit, so the packer decides.
            const int w = size;
            if (static_cast<long>(w) * h < area) continue;
            // One node per pixel of sheet width is what stb_rect_pack asks for to pack without
            // rounding widths.
            std::vector<stbrp_node> nodes(static_cast<size_t>(w));
            stbrp_context ctx;
            stbrp_init_target(&ctx, w, h, nodes.data(), w);
            // Packs a copy, so a failed attempt leaves rects as they were for the next size. The
            // break ends only the inner loop; the outer one stops because sheetW is no longer 0.
            auto trial = rects;
            if (stbrp_pack_rects(&ctx, trial.data(), static_cast<int>(trial.size())) == 1) {
                rects = trial;
                sheetW = w;
                sheetH = h;
                break;
            }
        }
    if (sheetW == 0 && scale > 1) return; // the next set's sheet serves
    if (sheetW == 0) {
        std::fprintf(stderr, "assetgen: %s does not fit a 4096 sheet\n", plistName.c_str());
        good = false;
        return;
    }

    Pixels sheet;
    sheet.width = sheetW;
    sheet.height = sheetH;
    sheet.rgba.assign(static_cast<size_t>(sheetW) * static_cast<size_t>(sheetH) * 4, 0);
    index = 0;
    for (auto& f : packed) {
        // The packer returns its rectangles in the order they were given, so one index matches
        // packed, rects and the input frames.
        const stbrp_rect& r = rects[index];
        // Half the padding goes before the frame and half after. That leaves 1 empty pixel round
        // each frame and at least 2 between neighbours, which keeps filtered sampling from picking
        // up the next frame.
        f.x = r.x + padding / 2;
        f.y = r.y + padding / 2;
        const Pixels& p = frames[index];
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) {
                // Turns a rotated frame clockwise: its top row becomes the right-hand column of
                // the stored rectangle. Only the trimmed part is read, hence the trim offset on
                // the source side.
                const int dx = f.rotated ? f.x + (f.h - 1 - y) : f.x + x;
                const int dy = f.rotated ? f.y + x : f.y + y;
                const size_t from = (static_cast<size_t>(f.trimY + y) * static_cast<size_t>(p.width) +
                                     static_cast<size_t>(f.trimX + x)) *
                                    4;
                const size_t to =
                    (static_cast<size_t>(dy) * static_cast<size_t>(sheetW) + static_cast<size_t>(dx)) * 4;
                std::copy_n(&p.rgba[from], 4, &sheet.rgba[to]);
            }
        ++index;
    }

    writeFile(prefix + pictureName, encodePng(sheet));
    // The plist names its texture without a directory, so a reader has to look for the picture
    // beside the plist.
    const std::string text = plistText(packed, format, baseName(pictureName), sheetW, sheetH);
    writeFile(prefix + plistName, std::vector<uint8_t>(text.begin(), text.end()));
    std::string line = "atlas " + prefix + plistName + " " + prefix + pictureName;
    for (const auto& clip : clips)
        line += " " + clip.prefix + ":" + std::to_string(clip.count);
    manifest.push_back(line);
    // The previews are cut back out of the finished sheet instead of reusing the input, so a
    // mistake in packing or rotation shows up on the contact sheet.
    if (scale == 1)
        for (const auto& f : packed)
            thumbs.push_back({f.name, extractFrame(sheet, f)});
}

void AssetSet::sound(const std::string& name, const std::vector<float>& samples, int sampleRate, int kbps) {
    std::vector<uint8_t> mp3 = encodeMp3(samples, sampleRate, kbps);
    // An empty result is the sign of a failed encoding; nothing is written or listed then.
    if (mp3.empty()) {
        std::fprintf(stderr, "assetgen: MP3 encoding failed for %s\n", name.c_str());
        good = false;
        return;
    }
    writeFile(name, mp3);
    // Records the sample count and rate given to the encoder, so the expected length can be worked
    // out: 44100 samples at 44100 give one second if there is one channel.
    manifest.push_back("sound " + name + " " + std::to_string(samples.size()) + " " +
                       std::to_string(sampleRate));
}

void AssetSet::copy(const std::string& name, const std::string& sourcePath, const std::string& kind) {
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "assetgen: cannot read %s\n", sourcePath.c_str());
        good = false;
        return;
    }
    // Reads the whole file into memory and writes it back byte for byte. The caller's kind becomes
    // the first word of the manifest line.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    writeFile(name, bytes);
    manifest.push_back(kind + " " + name);
}

// Searches scale 1 images only, by picture name or atlas frame name, and the first match wins. The
// pointer leads into thumbs, so do not hold it across a later picture or atlas call, which may
// move the elements. Returns null when nothing matches.
const Pixels* AssetSet::find(const std::string& name) const {
    for (const auto& t : thumbs)
        if (t.label == name) return &t.pixels;
    return nullptr;
}

bool AssetSet::finish() {
    std::string text = "# Every file assetgen writes: kind, name, then what the kind checks.\n";
    for (const auto& line : manifest)
        text += line + "\n";
    // The flag is read after this write, so a failure to write the manifest also makes the result
    // false. Anything added after this call is absent from the file unless finish runs again.
    writeFile("manifest.txt", std::vector<uint8_t>(text.begin(), text.end()));
    return good;
}

bool AssetSet::writeContactSheet(const std::string& path) const {
    constexpr int cellW = 132, cellH = 150, thumb = 120, columns = 14;
    // Rounds up so that a partly filled last row still gets its space: 15 thumbnails in 14 columns
    // need (15 + 13) / 14 = 2 rows.
    const int rows = (static_cast<int>(thumbs.size()) + columns - 1) / columns;
    Canvas sheet(cellW * columns, cellH * rows);
    cairo_t* cr = sheet.cr();
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.22);
    cairo_paint(cr);
    for (size_t i = 0; i < thumbs.size(); ++i) {
        const int cx = static_cast<int>(i % columns) * cellW;
        const int cy = static_cast<int>(i / columns) * cellH;
        const Pixels& p = thumbs[i].pixels;
        // Checkerboard behind each picture shows its transparent parts and its full (untrimmed) size.
        // Small pictures are enlarged (up to 3x) so their detail can be judged.
        const double zoom = std::min(3.0, static_cast<double>(thumb) / std::max(p.width, p.height));
        const double dw = p.width * zoom, dh = p.height * zoom;
        const double ox = cx + (cellW - dw) / 2, oy = cy + 4 + (thumb - dh) / 2;
        for (int ty = 0; ty < static_cast<int>(std::ceil(dh / 8)); ++ty)
            for (int tx = 0; tx < static_cast<int>(std::ceil(dw / 8)); ++tx) {
                const double v = ((tx + ty) % 2 == 0) ? 0.55 : 0.45;
                cairo_set_source_rgb(cr, v, v, v);
                // Tiles are 8 wide and the last one is cut to fit. A picture 100 wide on the sheet
                // has 13 columns, the last only 4 wide, so the board ends exactly at the picture's
                // edge.
                cairo_rectangle(cr, ox + tx * 8, oy + ty * 8, std::min(8.0, dw - tx * 8),
                                std::min(8.0, dh - ty * 8));
                cairo_fill(cr);
            }
        paintPixels(cr, p, ox, oy, zoom, zoom);
        drawText(cr, thumbs[i].label, cx + cellW / 2.0, cy + thumb + 14, 10, pal::white, FontFace::Condensed,
                 cellW - 6);
        drawText(cr, std::to_string(p.width) + "x" + std::to_string(p.height), cx + cellW / 2.0,
                 cy + thumb + 26, 9, {0.7, 0.8, 0.7}, FontFace::Condensed);
    }
    cairo_surface_flush(sheet.surface());
    // The path is used as given, not placed under the output directory. Being const, this method
    // reports failure only through its return value and leaves the result of finish alone.
    if (cairo_surface_write_to_png(sheet.surface(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace assetgen
