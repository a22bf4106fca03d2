#include "platform/DrawList.h"

#include <algorithm>

#include <atomic>

namespace eng {

bool Texture::allOpaque(const std::vector<uint8_t>& pixels) {
    // An empty buffer counts as not opaque.
    bool opaque = !pixels.empty();
    for (size_t i = 3; i < pixels.size() && opaque; i += 4)
        opaque = pixels[i] == 255;
    return opaque;
}

void Texture::releasePixels() const {
    // Every Texture is made (non-const) by make(); a TexturePtr only promises its users it will not change
    // what they see, and nothing but the backend that uploaded it looks at the pixels.
    std::vector<uint8_t>().swap(const_cast<Texture*>(this)->pixels);
}

std::shared_ptr<Texture> Texture::make(std::string name, int width, int height, std::vector<uint8_t> pixels) {
    // Scanned before the call below: inside its argument list the scan might run after pixels had
    // been moved out.
    const bool opaque = allOpaque(pixels);
    return make(std::move(name), width, height, std::move(pixels), opaque);
}

std::shared_ptr<Texture> Texture::make(std::string name, int width, int height, std::vector<uint8_t> pixels,
                                       bool opaque) {
    // Atomic, so textures made on different threads still get distinct ids.
    static std::atomic<uint64_t> nextId{1};
    auto t = std::make_shared<Texture>();
    t->id = nextId++;
    t->name = std::move(name);
    t->width = width;
    t->height = height;
    t->pixels = std::move(pixels);
    t->opaque = opaque;
    return t;
}

void DrawList::addTriangles(const TexturePtr& texture, const Vertex* verts, size_t count) {
    if (count == 0) return;
    if (commands.empty() || commands.back().kind != DrawCommand::Kind::Triangles ||
        commands.back().texture != texture) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Triangles;
        c.texture = texture;
        c.firstVertex = static_cast<uint32_t>(vertices.size());
        commands.push_back(std::move(c));
    }
    // Vertex by vertex into reserved room: a range insert of a few vertices calls memmove, which under
    // WebAssembly is a loop of its own rather than an instruction.
    if (vertices.capacity() - vertices.size() < count)
        vertices.reserve(std::max(vertices.size() + count, 2 * vertices.capacity()));
    for (size_t i = 0; i < count; ++i)
        vertices.push_back(verts[i]);
    commands.back().vertexCount += static_cast<uint32_t>(count);
}

void DrawList::addQuad(const TexturePtr& texture, const Vec2 pos[4], const Vec2 uv[4], Color4B color) {
    // The triangles share the diagonal from bl to tr: corners 0, 1, 2 and 0, 2, 3.
    const Vertex v[6] = {{pos[0], uv[0], color}, {pos[1], uv[1], color}, {pos[2], uv[2], color},
                         {pos[0], uv[0], color}, {pos[2], uv[2], color}, {pos[3], uv[3], color}};
    addTriangles(texture, v, 6);
}

} // namespace eng
