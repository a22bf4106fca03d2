/*
 * Draws a DrawList through OpenGL ES 3 into an SDL window. create() makes the context, and init()
 * fills the function table, links a plain and a tinted program and sets the state that later calls
 * rely on. draw() sends all the vertices at once and walks the commands, uploading each picture on
 * first use. captureSnapshot() sends another list through the same drawCommands() into a texture,
 * and has to run before the draw() that samples it. Blending, filters and snapshot size are
 * mirrored in fields, which stay true only while nothing else changes them in this context.
 */
#include "platform/sdl/GlesRenderer.h"

#include "base/Log.h"
#include "platform/sdl/RunSampling.h"

// Only the types and constants: every entry point is looked up through SDL, which knows the library the
// context came from (GLX, EGL or WebGL).
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace eng {

// The OpenGL ES 3 entry points the renderer uses.
#define SQUADRUN_GLES_FUNCTIONS(X)                                                                           \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                 \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                   \
    X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)                                                       \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                       \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                             \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                     \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                             \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                                         \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                       \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                               \
    X(PFNGLCLEARPROC, Clear)                                                                                 \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                       \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                 \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                 \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                   \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                 \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                       \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                 \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                   \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                               \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                       \
    X(PFNGLDISABLEPROC, Disable)                                                                             \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                       \
    X(PFNGLENABLEPROC, Enable)                                                                               \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                             \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                   \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                       \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                             \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                     \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                             \
    X(PFNGLGETERRORPROC, GetError)                                                                           \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                     \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                         \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                   \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                           \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                     \
    X(PFNGLGETSTRINGPROC, GetString)                                                                         \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                       \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                     \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                     \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                       \
    X(PFNGLSCISSORPROC, Scissor)                                                                             \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                   \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                       \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                 \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                         \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                         \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                                                         \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                                         \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                       \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                     \
    X(PFNGLVIEWPORTPROC, Viewport)

// The function list is expanded twice, once into members and once into lookups, so a new entry
// point needs a single line there. The list's names lack the "gl" prefix: ActiveTexture becomes a
// member of that name, looked up as "glActiveTexture". load() stops at the first missing name and
// leaves the members after it null.
struct GlesFunctions {
#define SQUADRUN_GLES_MEMBER(type, name) type name = nullptr;
    SQUADRUN_GLES_FUNCTIONS(SQUADRUN_GLES_MEMBER)
#undef SQUADRUN_GLES_MEMBER

    /// Looks every entry point up in the current context; the name of the first one missing, or nullptr.
    const char* load() {
#define SQUADRUN_GLES_LOAD(type, name)                                                                       \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                        \
    if (!name) return "gl" #name;
        SQUADRUN_GLES_FUNCTIONS(SQUADRUN_GLES_LOAD)
#undef SQUADRUN_GLES_LOAD
        return nullptr;
    }
};

namespace {

// Sweep dead uploads this often, or sooner when the cache has doubled since the last sweep.
constexpr unsigned kSweepInterval = 240;

// Positions arrive in design units and are placed on the target as device pixels (x right, y down from the
// top left), then in clip space; texel coordinates are normalised (or, for the snapshot, mapped from design
// units) by uUv. TINT, when defined, multiplies the picture by the vertex colour (tint and opacity); runs
// whose every vertex is opaque white skip it, a good part of the fill cost on a CPU rasteriser.
constexpr const char* kVertexShader = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec3 uPlace;  // scale, canvas x, canvas bottom
uniform vec2 uTarget; // target size in pixels
uniform vec4 uUv;     // uv * uUv.xy + uUv.zw
out vec2 vUv;
#ifdef TINT
out vec4 vColor;
#endif
void main() {
    vec2 device = vec2(uPlace.y + aPos.x * uPlace.x, uPlace.z - aPos.y * uPlace.x);
    gl_Position = vec4(device.x * 2.0 / uTarget.x - 1.0, 1.0 - device.y * 2.0 / uTarget.y, 0.0, 1.0);
    vUv = aUv * uUv.xy + uUv.zw;
#ifdef TINT
    vColor = aColor;
#endif
}
)";

// Straight alpha out, as the pictures are.
constexpr const char* kFragmentShader = R"(
precision highp float;
uniform sampler2D uTexture;
in vec2 vUv;
#ifdef TINT
in vec4 vColor;
#endif
out vec4 outColor;
void main() {
#ifdef TINT
    outColor = texture(uTexture, vUv) * vColor;
#else
    outColor = texture(uTexture, vUv);
#endif
}
)";

// True when every vertex of the run is opaque white: the picture is drawn as it is.
bool untinted(const Vertex* vertices, size_t count) {
    // One vertex of another colour or opacity is enough to make the whole run tinted, since a run
    // is drawn with one program.
    for (size_t i = 0; i < count; ++i)
        if (!(vertices[i].color == Color4B{255, 255, 255, 255})) return false;
    return true;
}

// Makes a driver's log fit a one-line message: "a\nb\n" becomes "a b".
std::string oneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

// Null means the caller has no renderer and `why` says the reason. The SDL attributes are global
// and would shape the next context made, so both failure paths put them back to their defaults.
// `refused` is written only when `refuse` turned the device down, which lets the caller tell that
// case from a technical failure.
std::unique_ptr<GlesRenderer> GlesRenderer::create(SDL_Window* window, bool vsync, std::string& why,
                                                   const char* (*refuse)(const std::string&),
                                                   const char** refused) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0); // 2D in painter's order: no depth or stencil buffer
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    std::unique_ptr<GlesRenderer> r(new GlesRenderer());
    r->window = window;
    // SDL also makes the new context current, which the lookups and GL calls in init() need.
    r->context = SDL_GL_CreateContext(window);
    if (!r->context) {
        why = std::string("no OpenGL ES 3 context: ") + SDL_GetError();
        SDL_GL_ResetAttributes();
        return nullptr;
    }
    if (!r->init(why, refuse, refused)) {
        r.reset(); // deletes the context
        SDL_GL_ResetAttributes();
        return nullptr;
    }
    // Vsync when the driver offers it; without, frames go out as fast as they are drawn.
    if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0 && vsync) SDL_GL_SetSwapInterval(0);
    return r;
}

// Builds one of the two programs from the shared shader sources; `tint` only adds a #define. The
// uniform locations are stored for each program because they may differ between the two. On a
// failed link out.id stays set, and the destructor deletes that program with the others.
bool GlesRenderer::link(Program& out, bool tint, std::string& why) {
    const std::string head = std::string("#version 300 es\n") + (tint ? "#define TINT\n" : "");
    auto compile = [&](GLenum kind, const char* body, const char* what) -> GLuint {
        // GLSL ES takes #version only on the very first line, and the shader texts begin with a
        // line break, so the head has to come before the body.
        const std::string text = head + body;
        const char* source = text.c_str();
        GLuint shader = gl->CreateShader(kind);
        gl->ShaderSource(shader, 1, &source, nullptr);
        gl->CompileShader(shader);
        GLint ok = 0;
        gl->GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[512] = {};
            gl->GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
            why = std::string("the ") + what + " shader does not compile: " + oneLine(log);
            gl->DeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader, "vertex");
    if (!vs) return false;
    const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader, "fragment");
    if (!fs) {
        gl->DeleteShader(vs);
        return false;
    }
    out.id = gl->CreateProgram();
    gl->AttachShader(out.id, vs);
    gl->AttachShader(out.id, fs);
    gl->LinkProgram(out.id);
    // Attached shaders are only marked for deletion here; GL frees them together with the program.
    gl->DeleteShader(vs);
    gl->DeleteShader(fs);
    GLint linked = 0;
    gl->GetProgramiv(out.id, GL_LINK_STATUS, &linked);
    if (!linked) {
        char log[512] = {};
        gl->GetProgramInfoLog(out.id, sizeof log - 1, nullptr, log);
        why = "the shader does not link: " + oneLine(log);
        return false;
    }
    // Uniform1i writes to the program in use, so this one has to be selected first. The sampler is
    // set to unit 0 once and for good, the unit init() makes active.
    gl->UseProgram(out.id);
    out.place = gl->GetUniformLocation(out.id, "uPlace");
    out.target = gl->GetUniformLocation(out.id, "uTarget");
    out.uv = gl->GetUniformLocation(out.id, "uUv");
    gl->Uniform1i(gl->GetUniformLocation(out.id, "uTexture"), 0);
    return true;
}

// The checks go from cheap to costly: entry points, version, device, and only then shaders and
// buffers. A refused device therefore has no GL objects to clean up. After a failure the object is
// of no use, and create() destroys it.
bool GlesRenderer::init(std::string& why, const char* (*refuse)(const std::string&), const char** refused) {
    gl = std::make_unique<GlesFunctions>();
    if (const char* missing = gl->load()) {
        why = std::string("the OpenGL ES 3 library has no ") + missing;
        return false;
    }
    // The prefix is ten characters long, so version[10] is the major digit. "OpenGL ES 2.0" is
    // turned away by its '2', and "OpenGL ES-CM 1.1" already fails the prefix.
    const auto* version = reinterpret_cast<const char*>(gl->GetString(GL_VERSION));
    // "OpenGL ES 3.2 Mesa ...", "OpenGL ES 3.0 (WebGL 2.0)": an older context would not run the shader.
    if (!version || std::strncmp(version, "OpenGL ES ", 10) != 0 || version[10] < '3') {
        why = std::string("the context is not OpenGL ES 3 (") + (version ? version : "no version") + ")";
        return false;
    }
    if (const auto* name = reinterpret_cast<const char*>(gl->GetString(GL_RENDERER))) device = name;
    if (refuse && refused) {
        if (const char* no = refuse(device)) {
            *refused = no;
            why = "its device is refused (" + device + ")";
            return false;
        }
    }

    // The index is the tint flag: programs[0] is plain and programs[1] tinted, and drawCommands()
    // picks them by that.
    for (int tint = 0; tint < 2; ++tint)
        if (!link(programs[tint], tint == 1, why)) return false;
    gl->ActiveTexture(GL_TEXTURE0);

    // The vertices as DrawList holds them: position, texel coordinate, colour (normalised bytes).
    gl->GenVertexArrays(1, &vertexArray);
    // The vertex array keeps the attribute layout and the buffer it reads from. It stays bound
    // from here on, so drawCommands() never sets the attributes again. The attribute numbers 0, 1
    // and 2 are the locations written in the vertex shader.
    gl->BindVertexArray(vertexArray);
    gl->GenBuffers(1, &vertexBuffer);
    gl->BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    gl->EnableVertexAttribArray(0);
    gl->VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, pos)));
    gl->EnableVertexAttribArray(1);
    gl->VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    gl->EnableVertexAttribArray(2);
    // GL_TRUE scales the bytes to the range 0 to 1, so 255 reaches the shader as 1.0 and leaves
    // the picture unchanged.
    gl->VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<void*>(offsetof(Vertex, color)));

    // Straight alpha, as SDL_BLENDMODE_BLEND: colour over by source alpha, alpha accumulated.
    gl->BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The starting point for setBlending(), which skips calls that match its own flag; the flag
    // and this state have to agree.
    gl->Disable(GL_BLEND);
    gl->Disable(GL_DEPTH_TEST);
    gl->Disable(GL_CULL_FACE); // flipped sprites wind the other way
    gl->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl->PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl->GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSide);

    // With one white texel, runs without a picture can use the textured shader: white times the
    // vertex colour is that colour, whatever the texel coordinates are.
    const uint8_t whiteTexel[4] = {255, 255, 255, 255};
    gl->GenTextures(1, &white);
    gl->BindTexture(GL_TEXTURE_2D, white);
    gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, whiteTexel);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // GL keeps an error until it is asked for, so this one check covers the calls above.
    if (GLenum error = gl->GetError(); error != GL_NO_ERROR) {
        why = "OpenGL ES error " + std::to_string(error) + " while setting up";
        return false;
    }
    return true;
}

// Also runs on an object whose init() failed halfway, so each name is tested before it is deleted.
// When an entry point is missing, init() has not made any GL object yet, so null functions further
// down the list are not reached. The context is made current first, because names belong to a
// context, and it is deleted last.
GlesRenderer::~GlesRenderer() {
    if (context && gl && gl->DeleteTextures) {
        SDL_GL_MakeCurrent(window, context);
        for (auto& [id, upload] : uploads)
            if (upload.texture) gl->DeleteTextures(1, &upload.texture);
        if (white) gl->DeleteTextures(1, &white);
        if (snapshotTexture) gl->DeleteTextures(1, &snapshotTexture);
        if (snapshotFramebuffer) gl->DeleteFramebuffers(1, &snapshotFramebuffer);
        if (vertexBuffer) gl->DeleteBuffers(1, &vertexBuffer);
        if (vertexArray) gl->DeleteVertexArrays(1, &vertexArray);
        for (const Program& p : programs)
            if (p.id) gl->DeleteProgram(p.id);
    }
    if (context) SDL_GL_DeleteContext(context);
}

// In pixels, which on a high-density display can be more than the window's size in screen units.
void GlesRenderer::drawableSize(int& w, int& h) const {
    SDL_GL_GetDrawableSize(window, &w, &h);
}

// Fills the cache ahead of drawing, so the upload does not fall into the first frame that shows
// the picture. A null texture is ignored.
void GlesRenderer::prepare(const TexturePtr& texture) {
    Upload* upload = nullptr;
    if (texture) textureFor(texture, upload);
}

// Returns the GL name for a picture, uploading it on first use, and points `upload` at its cache
// entry so the caller can update the filter kept there. The texture must not be null. A picture
// that cannot be uploaded is stored as well, with name 0: drawCommands() skips it, and it is not
// tried again in every frame.
unsigned int GlesRenderer::textureFor(const TexturePtr& texture, Upload*& upload) {
    auto it = uploads.find(texture->id);
    if (it != uploads.end()) {
        upload = &it->second;
        return it->second.texture;
    }
    Upload up;
    up.source = texture;
    const size_t expected = static_cast<size_t>(texture->width) * static_cast<size_t>(texture->height) * 4;
    if (texture->width <= 0 || texture->height <= 0 || texture->pixels.size() != expected) {
        logOnce("GLES: picture '" + texture->name + "' has no usable pixels; it is not drawn");
    } else if (texture->width > maxTextureSide || texture->height > maxTextureSide) {
        logOnce("GLES: picture '" + texture->name + "' is larger than this GPU's textures (" +
                std::to_string(maxTextureSide) + " on a side); it is not drawn");
    } else {
        gl->GetError(); // only this upload's errors count below
        gl->GenTextures(1, &up.texture);
        gl->BindTexture(GL_TEXTURE_2D, up.texture);
        gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width, texture->height, 0, GL_RGBA,
                       GL_UNSIGNED_BYTE, texture->pixels.data());
        // GL's default minifying filter wants mipmaps, and a texture without them would be
        // incomplete, so the filter has to be set. Linear is only the start: drawCommands()
        // changes it to suit each run.
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (GLenum error = gl->GetError(); error != GL_NO_ERROR) {
            logOnce("GLES: cannot upload picture '" + texture->name + "': error " + std::to_string(error));
            gl->DeleteTextures(1, &up.texture);
            up.texture = 0;
        } else if (releasePixels) {
            // The GPU copy is enough from here on. The cache entry goes only when the picture
            // itself is gone, so the emptied pixels are not needed for a second upload.
            texture->releasePixels();
        }
    }
    auto& stored = uploads.emplace(texture->id, up).first->second;
    upload = &stored;
    return stored.texture;
}

// The cache watches its pictures without owning them, so textures of dead pictures stay until a
// sweep finds them. After a sweep that left 20 entries, the next comes at 240 frames or at 56
// entries, whichever is first. The extra 16 keeps a small cache from being swept in nearly every
// frame.
void GlesRenderer::sweepUploads() {
    ++framesSinceSweep;
    if (framesSinceSweep < kSweepInterval && uploads.size() < 2 * uploadsAtSweep + 16) return;
    framesSinceSweep = 0;
    for (auto it = uploads.begin(); it != uploads.end();) {
        if (it->second.source.expired()) {
            if (it->second.texture) gl->DeleteTextures(1, &it->second.texture);
            it = uploads.erase(it);
        } else {
            ++it;
        }
    }
    uploadsAtSweep = uploads.size();
}

// The flag saves a GL call when neighbouring runs agree. Any other code that switched GL_BLEND
// would leave it wrong.
void GlesRenderer::setBlending(bool on) {
    if (on == blending) return;
    if (on)
        gl->Enable(GL_BLEND);
    else
        gl->Disable(GL_BLEND);
    blending = on;
}

// Draws one list into the framebuffer that is bound; the caller has bound, sized and cleared it.
// Commands are drawn strictly in list order, since there is no depth buffer and later ones cover
// earlier ones. `allowSnapshot` is false while the snapshot itself is being drawn, as a texture
// cannot be sampled while it is the target.
void GlesRenderer::drawCommands(const DrawList& list, float scale, int targetWidth, int targetHeight,
                                bool allowSnapshot) {
    const CanvasPlacement place = placeCanvas(list, targetWidth, targetHeight);
    const float ox = place.ox, bottom = place.bottom;
    if (place.clip) {
        // The scissor counts rows from the bottom of the target.
        gl->Enable(GL_SCISSOR_TEST);
        // In a target 960 high, a canvas 40 from the top and 800 high starts at row 120.
        gl->Scissor(place.x, targetHeight - place.y - place.height, place.width, place.height);
    }
    const auto tw = static_cast<float>(targetWidth), th = static_cast<float>(targetHeight);
    // Uniforms belong to a program, so both get the placement now and use() can switch freely.
    // With scale 2, ox 10 and bottom 960, design point (5, 100) lands on pixel (20, 760).
    for (Program& p : programs) {
        gl->UseProgram(p.id);
        gl->Uniform3f(p.place, scale, ox, bottom);
        gl->Uniform2f(p.target, tw, th);
    }
    // The loop above left programs[1] in use; `current` has to start out matching that.
    Program* current = &programs[1];
    auto use = [&](bool tint) {
        Program* p = &programs[tint ? 1 : 0];
        if (p == current) return;
        gl->UseProgram(p->id);
        current = p;
    };
    // All vertices go up in one piece, and the commands then refer to them by index. BufferData
    // gives the buffer new contents each time, so drawing a snapshot and then the frame through
    // the same buffer does not disturb the snapshot's draws. The attribute layout stays valid, as
    // the buffer's name does not change.
    gl->BindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    gl->BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(Vertex)),
                   list.vertices.data(), GL_STREAM_DRAW);
    GLuint bound = 0;
    for (Program& p : programs)
        std::fill(std::begin(p.uvHeld), std::end(p.uvHeld), -1.0f);
    // Skips the uniform call when the program already holds these values. They are remembered for
    // each program, so use() has to come before setUv(), or the values go to the wrong one.
    auto setUv = [&](float a, float b, float c, float d) {
        float* held = current->uvHeld;
        if (held[0] == a && held[1] == b && held[2] == c && held[3] == d) return;
        gl->Uniform4f(current->uv, a, b, c, d);
        held[0] = a, held[1] = b, held[2] = c, held[3] = d;
    };
    for (const DrawCommand& c : list.commands) {
        if (c.kind == DrawCommand::Kind::CaptureSnapshot) continue; // captured before drawing starts
        if (c.vertexCount < 3) continue;
        // Tested with the full count, before it is rounded down to whole triangles. A run past the
        // end would make the GPU read outside the buffer.
        if (static_cast<size_t>(c.firstVertex) + c.vertexCount > list.vertices.size()) {
            logOnce("GLES: a draw command reaches past its vertices; it is skipped");
            continue;
        }
        const Vertex* src = list.vertices.data() + c.firstVertex;
        // A leftover vertex or two is dropped: 8 vertices draw as 6.
        const GLsizei count = static_cast<GLsizei>(c.vertexCount - c.vertexCount % 3);
        GLuint tex = 0;
        if (c.kind == DrawCommand::Kind::SnapshotTriangles) {
            if (!allowSnapshot || !snapshotTexture) continue;
            tex = snapshotTexture;
            // The snapshot is a whole frame with the canvas where this frame has it; its rows run bottom up.
            const auto sw = static_cast<float>(snapshotWidth), sh = static_cast<float>(snapshotHeight);
            use(true);
            // Turns design units into snapshot texels. With scale 2, ox 10, bottom 900 and a
            // snapshot of 660 by 960, the point (5, 100) gives u = 20/660 and v = (60 + 200)/960,
            // which is pixel row 700 from the top, counted from below.
            setUv(scale / sw, scale / sh, ox / sw, (sh - bottom) / sh);
            setBlending(true);
        } else if (c.texture) {
            Upload* upload = nullptr;
            tex = textureFor(c.texture, upload);
            if (!tex) continue;
            const Texture& t = *c.texture;
            use(!untinted(src, static_cast<size_t>(count)));
            // Picture coordinates arrive in texels: in a picture 64 wide, 32 becomes 0.5.
            setUv(1.0f / static_cast<float>(t.width), 1.0f / static_cast<float>(t.height), 0, 0);
            setBlending(runNeedsBlending(t, src, static_cast<size_t>(count)));
            const bool nearest = runIsTexelExact(src, static_cast<size_t>(count), ox, bottom, scale);
            // The filter is part of the texture, not of the draw, so it lasts from frame to frame
            // and is touched only when this run wants the other one. Draws already issued keep the
            // filter they were issued with, so one picture can appear with both in a frame.
            if (nearest != upload->nearest) {
                gl->BindTexture(GL_TEXTURE_2D, tex);
                bound = tex;
                const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
                gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
                gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
                upload->nearest = nearest;
            }
        } else {
            // The texel coordinates are left as the last run set them, because every point of the
            // white texture gives the same colour.
            tex = white; // untextured: the vertex colours alone
            use(true);
            setBlending(true);
        }
        if (tex != bound) {
            gl->BindTexture(GL_TEXTURE_2D, tex);
            bound = tex;
        }
        gl->DrawArrays(GL_TRIANGLES, static_cast<GLint>(c.firstVertex), count);
    }
    if (place.clip) gl->Disable(GL_SCISSOR_TEST);
}

// Draws the old screen into a texture that later SnapshotTriangles commands sample. The texture is
// kept between calls and given new storage only when the frame size changes. It leaves the
// window's framebuffer bound, but the viewport and clear colour are its own, which is why draw()
// sets them again.
void GlesRenderer::captureSnapshot(const DrawList& snapshot, float scale, int frameWidth, int frameHeight) {
    if (!snapshotFramebuffer || snapshotWidth != frameWidth || snapshotHeight != frameHeight) {
        if (!snapshotTexture) gl->GenTextures(1, &snapshotTexture);
        if (!snapshotFramebuffer) gl->GenFramebuffers(1, &snapshotFramebuffer);
        gl->BindTexture(GL_TEXTURE_2D, snapshotTexture);
        gl->TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, frameWidth, frameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       nullptr);
        // Sampled one to one where the old screen was: nearest, as SDL's target textures are.
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->BindFramebuffer(GL_FRAMEBUFFER, snapshotFramebuffer);
        gl->FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, snapshotTexture, 0);
        snapshotWidth = frameWidth;
        snapshotHeight = frameHeight;
        // On failure both names go back to 0. drawCommands() then leaves the snapshot runs out,
        // and the next capture tries again from the start, since the missing framebuffer alone
        // brings it back into this branch.
        if (gl->CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            logOnce("GLES: cannot make the snapshot target");
            gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
            gl->DeleteFramebuffers(1, &snapshotFramebuffer);
            gl->DeleteTextures(1, &snapshotTexture);
            snapshotFramebuffer = snapshotTexture = 0;
            return;
        }
    }
    // Needed when the target is reused, as the branch above binds it only while setting it up.
    gl->BindFramebuffer(GL_FRAMEBUFFER, snapshotFramebuffer);
    gl->Viewport(0, 0, frameWidth, frameHeight);
    gl->ClearColor(0, 0, 0, 1);
    gl->Clear(GL_COLOR_BUFFER_BIT);
    // The old screen's own snapshot (a transition interrupted by another) is not nested: it is being
    // replaced.
    drawCommands(snapshot, scale, frameWidth, frameHeight, false);
    gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The clear covers the whole window, also outside the canvas, because drawCommands() always leaves
// the scissor test off. What the canvas does not cover therefore stays black. The sweep comes
// last, once per frame, when no cache entry is in use any more.
void GlesRenderer::draw(const DrawList& list, float scale, int frameWidth, int frameHeight) {
    gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->Viewport(0, 0, frameWidth, frameHeight);
    gl->ClearColor(0, 0, 0, 1);
    gl->Clear(GL_COLOR_BUFFER_BIT);
    drawCommands(list, scale, frameWidth, frameHeight, true);
    sweepUploads();
}

void GlesRenderer::present() {
    SDL_GL_SwapWindow(window);
}

// Reads the back buffer, so it belongs after draw() and before present(): a swap leaves the back
// buffer's contents undefined. The result is tightly packed RGBA with the top row first.
bool GlesRenderer::readPixels(std::vector<uint8_t>& rgba, int width, int height) {
    const size_t row = static_cast<size_t>(width) * 4;
    rgba.assign(row * static_cast<size_t>(height), 0);
    // Takes an error left by an earlier call, so that it is not blamed on the read.
    gl->GetError();
    gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (GLenum error = gl->GetError(); error != GL_NO_ERROR) {
        log("GLES: cannot read the frame back: error %u", static_cast<unsigned>(error));
        return false;
    }
    // GL's rows run bottom up.
    std::vector<uint8_t> swap(row);
    // Swaps rows from the outside in. With 5 rows, 0 and 4 change places, then 1 and 3, and the
    // middle one stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return true;
}

} // namespace eng
