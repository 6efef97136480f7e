/*
 * Draws one frame with OpenGL in a fixed order: scene shapes, fading effects, widgets, then the
 * minimap. The 3D stages append instances to the batch of a shared cube, sphere or cylinder, or of
 * a cached collider mesh, and a flush uploads and empties that batch. The 2D stages append
 * coloured quads in pixels to one list, so the order of appending is the order of painting. Create
 * must succeed before anything is drawn, and DrawFrame must run before DrawOverlay, which reuses
 * the frame size it stored. The end of the code reads the picture back and loads or saves it as
 * PNG.
 */
#include "platform/render/renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_truetype.h>
#include <system_error>
#include <unordered_map>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/packages/MinimapMarker.h"
#include "platform/packages/TouchControls.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "platform/ui/camera.h"

namespace sable {
namespace {

// --- colours by kind ----------------------------------------------------------------------------

constexpr glm::vec4 kKindColor[] = {
    {0, 0, 0, 0},                // Hidden
    {0.36f, 0.42f, 0.28f, 1},    // Ground: dry grass
    {0.62f, 0.58f, 0.50f, 1},    // Wall: concrete
    {0.55f, 0.42f, 0.28f, 1},    // Cover: crates and sandbags
    {0.50f, 0.50f, 0.52f, 1},    // Prop
    {0.20f, 0.35f, 0.60f, 1},    // Player
    {0.16f, 0.16f, 0.18f, 1},    // Weapon: gunmetal
    {0.80f, 0.12f, 0.10f, 1},    // Soldier: red uniform, easy to pick out
    {1.00f, 0.45f, 0.05f, 1},    // SoldierAlert: orange
    {0.30f, 0.08f, 0.07f, 1},    // SoldierDead: dark red
    {0.40f, 0.12f, 0.10f, 1},    // Limb
    {0.30f, 0.38f, 0.22f, 1},    // Vehicle: olive
    {0.18f, 0.16f, 0.14f, 1},    // Wreck: burnt
    {0.20f, 0.85f, 0.30f, 1},    // Pickup
    {0.95f, 0.80f, 0.10f, 1},    // BombSite
    {0.25f, 0.65f, 0.95f, 1},    // Hostage
    {1.00f, 0.90f, 0.40f, 1},    // Projectile
    {1.00f, 0.85f, 0.30f, 1},    // MuzzleFlash
};
// DrawFrame indexes the table with the kind's number, so a new kind needs a row at the same
// position. The assertion catches a missing or surplus row, but not two rows that changed places.
static_assert(std::size(kKindColor) == static_cast<std::size_t>(ShapeKind::Count));

// Serves both as the clear colour and as the colour the fog mixes towards, so distant shapes blend
// into the background. Changing one use alone would leave far objects standing out against the
// sky.
constexpr glm::vec3 kSky{0.55f, 0.68f, 0.82f};
// Not of unit length; DrawFrame normalizes it before upload because the fragment shader uses the
// dot product with it directly as the cosine of the light's angle.
constexpr glm::vec3 kSunDirection{0.35f, 0.85f, 0.4f};  // towards the sun, world axes

// --- shaders ------------------------------------------------------------------------------------

constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec4 vColor;
out float vDistance;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPos, 1.0);
    gl_Position = uViewProjection * world;
    vNormal = mat3(model) * aNormal;
    vColor = iColor;
    vDistance = gl_Position.w;
}
)";

// Light runs from 0.45 facing away from the sun to 1.0 facing it. Fog grows with the square of
// distance: halfway to uFogEnd it mixes in 0.5 * 0.5 * 0.6 = 15% sky, and from uFogEnd on it stays
// at 60%, so far shapes never vanish entirely. The sign of alpha is the only switch between shaded
// and glowing, so a glowing instance must carry its opacity negated.
constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
in float vDistance;
uniform vec3 uSun;
uniform vec3 uSky;
uniform float uFogEnd;
out vec4 fragColor;
void main() {
    // Alpha below 0 marks things that glow (flashes, tracers): no shading.
    if (vColor.a < 0.0) { fragColor = vec4(vColor.rgb, -vColor.a); return; }
    float light = 0.45 + 0.55 * max(dot(normalize(vNormal), uSun), 0.0);
    vec3 lit = vColor.rgb * light;
    float fog = clamp(vDistance / uFogEnd, 0.0, 1.0);
    fragColor = vec4(mix(lit, uSky, fog * fog * 0.6), vColor.a);
}
)";

// Positions arrive in window pixels with the origin at the bottom left and are mapped to -1..1: in
// a viewport 800 wide, x = 0 gives -1, 400 gives 0 and 800 gives 1.
constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uViewport;
out vec2 vUv;
out vec4 vColor;
void main() {
    gl_Position = vec4(aPos / uViewport * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
}
)";

// The atlas has one channel, read here as coverage that scales the alpha. A plain rectangle
// samples a texel of full coverage, so text and rectangles can share one program and one draw
// call.
constexpr const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// Returns the shader name even when compiling failed; failure is told only through `problem`,
// which the caller has to check. On success `problem` is left as it was, so an earlier message
// survives.
GLuint Compile(GLenum type, const char* source, std::string& problem) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        problem = std::string("a shader did not compile: ") + log;
    }
    return shader;
}

// The shaders are flagged for deletion right after linking; GL keeps them while they are attached,
// so they go away together with the program. A link failure is reported only when `problem` is
// still empty, because a shader that did not compile also breaks the link and its log says more.
GLuint Program(const char* vertex, const char* fragment, std::string& problem) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, problem);
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, problem);
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok && problem.empty()) problem = "a shader program did not link";
    return program;
}

// --- meshes -------------------------------------------------------------------------------------

struct Vertex {
    // Uploaded as raw bytes: MeshBuffer::Create describes this layout to GL through sizeof and
    // offsetof, at locations 0 and 1 of the mesh shader.
    glm::vec3 position, normal;
};

// Also uploaded raw, as five vec4 in a row: the four matrix columns for locations 2 to 5, then the
// colour for location 6. A field added or moved here needs the same change in MeshBuffer::Create
// and in the vertex shader.
struct Instance {
    glm::mat4 model;
    glm::vec4 color;
};

// A unit cube centred on the origin.
std::vector<Vertex> CubeVertices() {
    std::vector<Vertex> v;
    const glm::vec3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const glm::vec3& n : normals) {
        // Any axis not parallel to the normal will do to span the face; a parallel one would make
        // the cross product zero and collapse the face. For the top, n = (0,1,0) takes a =
        // (1,0,0), so b = (0,0,-1) and the first corner is (-0.5, 0.5, 0.5).
        glm::vec3 a = std::abs(n.x) > 0.5f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
        glm::vec3 b = glm::cross(n, a);
        glm::vec3 c = n * 0.5f;
        glm::vec3 p[4] = {c + (-a - b) * 0.5f, c + (a - b) * 0.5f, c + (a + b) * 0.5f,
                          c + (-a + b) * 0.5f};
        // Two triangles per face with corners repeated, since the meshes are drawn without an
        // index buffer: 6 faces give 36 vertices.
        for (int i : {0, 1, 2, 0, 2, 3})
            v.push_back({p[i], n});
    }
    return v;
}

// A sphere of radius 0.5.
std::vector<Vertex> SphereVertices(int rings = 7, int segments = 12) {
    std::vector<Vertex> v;
    // Ring 0 is the top pole and ring `rings` the bottom one; segment `segments` comes round to
    // segment 0 again, which closes the seam. On a sphere about the origin the unit normal is also
    // the direction to the point, so the position is just half of it.
    auto point = [&](int r, int s) {
        float theta = glm::pi<float>() * r / rings, phi = 2 * glm::pi<float>() * s / segments;
        glm::vec3 n{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        return Vertex{n * 0.5f, n};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // At the poles two of the four corners coincide, so one of the quad's triangles has no
            // area and draws nothing. The defaults give 7 * 12 * 6 = 504 vertices.
            Vertex a = point(r, s), b = point(r + 1, s), c = point(r + 1, s + 1), d = point(r, s + 1);
            v.insert(v.end(), {a, b, c, a, c, d});
        }
    return v;
}

// A cylinder of radius 0.5 and height 1 along y, centred, without caps (the capsule's
// spheres close it).
std::vector<Vertex> CylinderVertices(int segments = 12) {
    std::vector<Vertex> v;
    for (int s = 0; s < segments; ++s) {
        float p0 = 2 * glm::pi<float>() * s / segments, p1 = 2 * glm::pi<float>() * (s + 1) / segments;
        glm::vec3 n0{std::cos(p0), 0, std::sin(p0)}, n1{std::cos(p1), 0, std::sin(p1)};
        Vertex a{n0 * 0.5f + glm::vec3(0, -0.5f, 0), n0}, b{n1 * 0.5f + glm::vec3(0, -0.5f, 0), n1};
        Vertex c{n1 * 0.5f + glm::vec3(0, 0.5f, 0), n1}, d{n0 * 0.5f + glm::vec3(0, 0.5f, 0), n0};
        v.insert(v.end(), {a, b, c, a, c, d});
    }
    return v;
}

// One mesh on the GPU plus the instances waiting to be drawn with it. GL names are not released by
// a destructor, so the owner must call Destroy; copies of the struct would share the same names.
struct MeshBuffer {
    GLuint vao = 0, vbo = 0, instances = 0;
    GLsizei count = 0;
    std::vector<Instance> batch;

    void Create(const std::vector<Vertex>& vertices) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &instances);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, vertices.size() * sizeof(Vertex), vertices.data(),
                     GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glBindBuffer(GL_ARRAY_BUFFER, instances);
        // A mat4 attribute takes four locations of one vec4 each, and the colour follows as the
        // fifth. The divisor of 1 makes these advance once per instance instead of once per
        // vertex. The vertex array remembers which buffer each attribute reads, so Flush only has
        // to refill `instances`.
        for (int i = 0; i < 5; ++i) {
            glEnableVertexAttribArray(2 + i);
            glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(sizeof(glm::vec4) * i));
            glVertexAttribDivisor(2 + i, 1);
        }
        glBindVertexArray(0);
        count = static_cast<GLsizei>(vertices.size());
    }
    // The names are deleted but the fields keep their old values, so the buffer must be created
    // anew or dropped afterwards. GL ignores the name 0, which makes this harmless for a buffer
    // that was never created.
    void Destroy() {
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &instances);
        glDeleteVertexArrays(1, &vao);
    }
    // Draws and empties the batch; returns the draw calls made.
    int Flush() {
        // An empty batch costs no GL call and is not counted. Otherwise the caller must already
        // have set the mesh program, its uniforms and the blend and depth state, as none of them
        // is touched here.
        if (batch.empty()) return 0;
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, instances);
        glBufferData(GL_ARRAY_BUFFER, batch.size() * sizeof(Instance), batch.data(),
                     GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLES, 0, count, static_cast<GLsizei>(batch.size()));
        batch.clear();
        return 1;
    }
};

// A mesh collider's triangles, uploaded once per collider and shape.
struct MeshCache {
    // Tested before an upload is reused and again when old uploads are dropped, because the map's
    // key is a bare address that says nothing about whether the collider still exists.
    Ref<MeshCollider> owner;
    std::size_t vertexCount = 0, indexCount = 0;
    MeshBuffer buffer;
};

// --- text ---------------------------------------------------------------------------------------

constexpr int kAtlasSize = 512;
// Glyph metrics are in pixels at this height, so text of another size scales them by size / 40:
// size 20 halves each advance and offset.
constexpr float kBakedPixels = 40.0f;
// Codes 32 to 126, the printable ASCII characters; the text code puts '?' in place of the others.
constexpr int kFirstGlyph = 32, kGlyphCount = 95;

struct UiVertex {
    float x, y, u, v, r, g, b, a;
};

// Translation, then rotation, then scale, so a point is scaled first and moved last. glm's
// quaternion constructor takes w first, unlike the x, y, z, w order of the fields' names here.
glm::mat4 ToGlm(Vector3 p, Quaternion q, Vector3 s) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), {p.x, p.y, p.z});
    m *= glm::mat4_cast(glm::quat(q.w, q.x, q.y, q.z));
    return glm::scale(m, {s.x, s.y, s.z});
}

glm::vec3 V(Vector3 v) {
    return {v.x, v.y, v.z};
}

}  // namespace

struct Renderer::Impl {
    // The state starts out as zeros and -1 so that a Renderer abandoned halfway through Create can
    // be destroyed: GL ignores the name 0 when deleting.
    GLuint meshProgram = 0, uiProgram = 0;
    GLint uViewProjection = -1, uSun = -1, uSky = -1, uFogEnd = -1, uViewport = -1;
    MeshBuffer cube, sphere, cylinder;
    std::unordered_map<const MeshCollider*, MeshCache> meshes;
    GLuint uiVao = 0, uiVbo = 0, atlas = 0;
    stbtt_bakedchar glyphs[kGlyphCount] = {};
    // Quads collected since the last FlushUi, three vertices per triangle, in painting order.
    // There is no depth test for them, so a later quad covers an earlier one.
    std::vector<UiVertex> ui;
    ShapeClassifier classify;
    // Set by DrawFrame and read by FlushUi and DrawOverlay to turn pixels into clip space and to
    // find the top edge.
    int width = 0, height = 0;
    std::vector<std::uint8_t> seen;  // per object this frame: its kind + 1 (0 unknown)

    bool LoadFont(std::string& problem) {
        std::ifstream in(SABLE_FONT_FILE, std::ios::binary);
        std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        if (ttf.empty()) {
            problem = std::string("cannot read the font file ") + SABLE_FONT_FILE +
                      " (install fonts-dejavu-core)";
            return false;
        }
        // The first 4 rows are kept out of the baker's reach: it gets a pointer 4 rows down and 4
        // rows less height. Its coordinates therefore start 4 rows too high, and both y0 and y1 of
        // each glyph are moved down by 4 before they are used as texture coordinates.
        std::vector<unsigned char> bitmap(kAtlasSize * kAtlasSize, 0);
        // Glyphs go below a white block in the corner, which plain rectangles sample.
        const int baked = stbtt_BakeFontBitmap(ttf.data(), 0, kBakedPixels,
                                               bitmap.data() + kAtlasSize * 4, kAtlasSize,
                                               kAtlasSize - 4, kFirstGlyph, kGlyphCount, glyphs);
        if (baked == 0) {
            problem = std::string("the font file ") + SABLE_FONT_FILE + " is not a usable font";
            return false;
        }
        for (int y = 0; y < kGlyphCount; ++y) {
            glyphs[y].y0 += 4;
            glyphs[y].y1 += 4;
        }
        // Quad's default texture coordinates hit the centre of texel (0, 0). With linear filtering
        // the neighbours may weigh in too, so a block of 4 by 4 is filled rather than the one
        // texel.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                bitmap[y * kAtlasSize + x] = 255;
        glGenTextures(1, &atlas);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     bitmap.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return true;
    }

    // --- 2D ---

    void Quad(float x0, float y0, float x1, float y1, glm::vec4 c, float u0 = 0.5f / kAtlasSize,
              float v0 = 0.5f / kAtlasSize, float u1 = 0.5f / kAtlasSize,
              float v1 = 0.5f / kAtlasSize) {
        // Atlas v runs downwards, screen y upwards.
        UiVertex a{x0, y0, u0, v1, c.r, c.g, c.b, c.a}, b{x1, y0, u1, v1, c.r, c.g, c.b, c.a};
        UiVertex d{x1, y1, u1, v0, c.r, c.g, c.b, c.a}, e{x0, y1, u0, v0, c.r, c.g, c.b, c.a};
        ui.insert(ui.end(), {a, b, d, a, d, e});
    }

    // The four strips lie inside the rectangle and overlap in the corners, so with a colour that
    // is not opaque the corners come out denser than the edges.
    void Outline(float x0, float y0, float x1, float y1, float t, glm::vec4 c) {
        Quad(x0, y0, x1, y0 + t, c);
        Quad(x0, y1 - t, x1, y1, c);
        Quad(x0, y0, x0 + t, y1, c);
        Quad(x1 - t, y0, x1, y1, c);
    }

    // Must choose and advance glyphs exactly as the drawing loop in Text does, or centred and
    // right-aligned lines would sit off their place.
    float LineWidth(std::string_view line, float scale) const {
        float w = 0;
        for (unsigned char ch : line) {
            int i = (ch >= kFirstGlyph && ch < kFirstGlyph + kGlyphCount) ? ch - kFirstGlyph : '?' - kFirstGlyph;
            w += glyphs[i].xadvance * scale;
        }
        return w;
    }

    // `text` in the pixel rectangle, `size` pixels a line, aligned as asked.
    void Text(const std::string& text, float x0, float y0, float x1, float y1, float size,
              TextAnchor align, glm::vec4 color) {
        if (text.empty() || size <= 0) return;
        const float scale = size / kBakedPixels;
        // Lines as written, each broken at spaces where it would run out of its rectangle.
        std::vector<std::string_view> lines;
        std::string_view rest = text;
        const float room = x1 - x0;
        while (true) {
            const std::size_t nl = rest.find('\n');
            std::string_view line = rest.substr(0, nl);
            // Breaks one written line until the rest fits or has no space left. `cut` starts at
            // the end and steps back from space to space until the part before it fits. For "aaa
            // bb cc" with room for "aaa bb", it goes from 9 to 6, stores "aaa bb" and goes on with
            // "cc".
            while (LineWidth(line, scale) > room && line.find(' ') != std::string_view::npos) {
                std::size_t cut = line.size();
                while (cut != std::string_view::npos && cut > 0 &&
                       LineWidth(line.substr(0, cut), scale) > room)
                    cut = line.rfind(' ', cut - 1);
                // Not even the first word fits, so the line is cut at its first space and that
                // word runs over the edge. At least one character is removed on each pass, which
                // is what ends the loop.
                if (cut == std::string_view::npos || cut == 0) cut = line.find(' ');
                lines.push_back(line.substr(0, cut));
                line.remove_prefix(std::min(cut + 1, line.size()));
            }
            // The remainder is stored even when empty, so blank lines and a trailing newline keep
            // their height in the block.
            lines.push_back(line);
            if (nl == std::string_view::npos) break;
            rest.remove_prefix(nl + 1);
        }
        const float lineHeight = size * 1.15f;
        const float block = lineHeight * lines.size();
        // The enum's number is read as row * 3 + column, with rows from the top and columns from
        // the left: 4 is row 1, column 1, centred both ways. Reordering TextAnchor would break
        // this.
        const int col = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
        // `top` is the upper edge of the first line. Centred between 0 and 100, two lines of size
        // 20 form a block of 2 * 23 = 46, so the block starts at (100 + 46) / 2 = 73 and ends at
        // 27.
        float top = row == 0 ? y1 : row == 1 ? (y0 + y1 + block) / 2 : y0 + block;
        const glm::vec4 shadow{0, 0, 0, color.a * 0.7f};
        for (std::string_view line : lines) {
            const float w = LineWidth(line, scale);
            float x = col == 0 ? x0 : col == 1 ? (x0 + x1 - w) / 2 : x1 - w;
            const float baseline = top - size * 0.85f;
            for (unsigned char ch : line) {
                int i = (ch >= kFirstGlyph && ch < kFirstGlyph + kGlyphCount) ? ch - kFirstGlyph
                                                                             : '?' - kFirstGlyph;
                const stbtt_bakedchar& g = glyphs[i];
                // stb_truetype measures yoff downwards from the baseline, while the screen's y
                // runs upwards, hence the minus signs. At scale 0.5 a yoff of -28 puts the glyph's
                // upper edge 14 pixels above the baseline.
                float gx0 = x + g.xoff * scale, gx1 = gx0 + (g.x1 - g.x0) * scale;
                float gy1 = baseline - g.yoff * scale, gy0 = gy1 - (g.y1 - g.y0) * scale;
                float u0 = g.x0 / float(kAtlasSize), u1 = g.x1 / float(kAtlasSize);
                float v0 = g.y0 / float(kAtlasSize), v1 = g.y1 / float(kAtlasSize);
                float off = std::max(1.0f, size / 24.0f);
                // The shadow goes in before its glyph so that the glyph covers it. It is shifted
                // right and down by size / 24 pixels but at least one: two pixels at size 48.
                Quad(gx0 + off, gy0 - off, gx1 + off, gy1 - off, shadow, u0, v0, u1, v1);
                Quad(gx0, gy0, gx1, gy1, color, u0, v0, u1, v1);
                x += g.xadvance * scale;
            }
            top -= lineHeight;
        }
    }

    // Draws the collected quads in one call and empties the list. The caller sets blending and
    // switches the depth test off. The scale to clip space comes from the size DrawFrame stored,
    // so that must match the viewport.
    int FlushUi() {
        if (ui.empty()) return 0;
        glUseProgram(uiProgram);
        glUniform2f(uViewport, float(width), float(height));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, atlas);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glBufferData(GL_ARRAY_BUFFER, ui.size() * sizeof(UiVertex), ui.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(ui.size()));
        ui.clear();
        return 1;
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

// Deletes GL objects, so the context they were made in must still be current. It also runs when
// Create gives up early, when some of these names are still 0 and are ignored.
Renderer::~Renderer() {
    Impl& m = *impl_;
    m.cube.Destroy();
    m.sphere.Destroy();
    m.cylinder.Destroy();
    for (auto& [key, cache] : m.meshes)
        cache.buffer.Destroy();
    glDeleteBuffers(1, &m.uiVbo);
    glDeleteVertexArrays(1, &m.uiVao);
    glDeleteTextures(1, &m.atlas);
    glDeleteProgram(m.meshProgram);
    glDeleteProgram(m.uiProgram);
}

// Needs a current GL context. On failure it returns null with the reason in `problem`, and the
// half-built renderer cleans up after itself through its destructor.
std::unique_ptr<Renderer> Renderer::Create(std::string& problem) {
    problem.clear();
    // epoxy encodes the version as major * 10 + minor, so 3.3 is 33; dividing by 10 and taking the
    // remainder splits it again for the message.
    if (epoxy_gl_version() < 33) {
        problem = "OpenGL 3.3 is needed, the display offers " +
                  std::to_string(epoxy_gl_version() / 10) + "." +
                  std::to_string(epoxy_gl_version() % 10);
        return nullptr;
    }
    std::unique_ptr<Renderer> r(new Renderer());
    Impl& m = *r->impl_;
    if (!m.LoadFont(problem)) return nullptr;
    m.meshProgram = Program(kMeshVertex, kMeshFragment, problem);
    m.uiProgram = Program(kUiVertex, kUiFragment, problem);
    // Both programs are built before this single check, which works because neither Compile nor
    // Program clears an earlier message.
    if (!problem.empty()) return nullptr;
    m.uViewProjection = glGetUniformLocation(m.meshProgram, "uViewProjection");
    m.uSun = glGetUniformLocation(m.meshProgram, "uSun");
    m.uSky = glGetUniformLocation(m.meshProgram, "uSky");
    m.uFogEnd = glGetUniformLocation(m.meshProgram, "uFogEnd");
    m.uViewport = glGetUniformLocation(m.uiProgram, "uViewport");
    // glUniform acts on the program in use, so the program is bound first. Sampler value 0 means
    // texture unit 0, the unit FlushUi binds the atlas to.
    glUseProgram(m.uiProgram);
    glUniform1i(glGetUniformLocation(m.uiProgram, "uAtlas"), 0);
    m.cube.Create(CubeVertices());
    m.sphere.Create(SphereVertices());
    m.cylinder.Create(CylinderVertices());
    glGenVertexArrays(1, &m.uiVao);
    glGenBuffers(1, &m.uiVbo);
    glBindVertexArray(m.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, r)));
    glBindVertexArray(0);
    return r;
}

// Without a classifier, or with an empty one, DrawFrame treats each object as a Prop, so hidden
// helpers and the player's own body would be drawn as well.
void Renderer::SetClassifier(ShapeClassifier classifier) {
    impl_->classify = std::move(classifier);
}

namespace {

// Whether a shape of this kind belongs in the frame (the player's own body is not seen from
// inside it).
bool Drawn(ShapeKind kind) {
    return kind != ShapeKind::Hidden && kind != ShapeKind::Player;
}

// The weapon in hand, down and to the right of the view, shaped after the weapon's name.
void DrawWeaponModel(Renderer::Impl& m, const glm::mat4& eye, const std::string& name, glm::vec4 color) {
    // The offset is applied before the 0.75 scale and so stays in full units, while the parts
    // below shrink: a part placed at z = 0.6 sits 0.45 beyond the hand. DrawFrame passes the
    // weapon object's position and rotation without its scale.
    const glm::mat4 hand = glm::scale(glm::translate(eye, {0.2f, -0.19f, 0.62f}), glm::vec3(0.75f));
    auto box = [&](glm::vec3 at, glm::vec3 size, glm::vec4 c) {
        m.cube.batch.push_back({glm::scale(glm::translate(hand, at), size), c});
    };
    const glm::vec4 wood{0.36f, 0.24f, 0.14f, 1}, steel{0.55f, 0.56f, 0.6f, 1}, olive{0.3f, 0.36f, 0.2f, 1};
    // The first matching word decides, and the match is case-sensitive. A name with none of these
    // words falls through to the rifle shape, except "!Unarmed", which draws nothing.
    if (name.find("Knife") != std::string::npos) {
        box({0, 0, 0}, {0.03f, 0.04f, 0.12f}, {0.1f, 0.1f, 0.1f, 1});
        box({0, 0.01f, 0.14f}, {0.01f, 0.03f, 0.18f}, steel);
    } else if (name.find("Grenade") != std::string::npos) {
        m.sphere.batch.push_back({glm::scale(glm::translate(hand, {0, 0, 0.05f}), glm::vec3(0.08f)), olive});
    } else if (name.find("RPG") != std::string::npos || name.find("Launcher") != std::string::npos) {
        box({0, 0.03f, 0.1f}, {0.09f, 0.09f, 0.9f}, olive);
        box({0, 0.03f, 0.6f}, {0.13f, 0.13f, 0.2f}, {0.2f, 0.25f, 0.15f, 1});
        box({0, -0.07f, 0.0f}, {0.04f, 0.1f, 0.05f}, wood);
    } else if (name.find("Pistol") != std::string::npos) {
        box({0, 0, 0.06f}, {0.04f, 0.06f, 0.18f}, color);
        box({0, -0.07f, 0.0f}, {0.035f, 0.1f, 0.05f}, {0.1f, 0.1f, 0.1f, 1});
    } else if (name != "!Unarmed") {
        // Rifles: a longer barrel and body the bigger the gun's name says it is.
        const float length = 0.45f + 0.1f * static_cast<float>(std::hash<std::string>{}(name) % 4);
        // `length` takes one of 0.45, 0.55, 0.65 or 0.75, picked by a hash of the name, so a gun
        // keeps its shape from frame to frame. At 0.45 the body is 0.27 long and the barrel 0.225,
        // centred at z = 0.325.
        box({0, 0, 0.1f}, {0.06f, 0.09f, length * 0.6f}, color);
        // Darkening multiplies alpha as well, so 0.4 is added back to bring it to 0.6 + 0.4 = 1.
        box({0, 0.015f, 0.1f + length * 0.5f}, {0.025f, 0.025f, length * 0.5f}, steel * 0.6f + glm::vec4(0, 0, 0, 0.4f));
        box({0, -0.08f, 0.02f}, {0.04f, 0.11f, 0.05f}, color);
        box({0, -0.02f, -0.22f}, {0.05f, 0.08f, 0.2f}, wood);
    }
}

}  // namespace

// Redraws the whole frame and resets the statistics. Without a camera the 3D part and the minimap
// are skipped, but the widgets still appear, so a menu works in a scene with no camera.
void Renderer::DrawFrame(int width, int height) {
    Impl& m = *impl_;
    m.width = width;
    m.height = height;
    stats_ = {};
    glViewport(0, 0, width, height);
    glClearColor(kSky.r, kSky.g, kSky.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const Camera* camera = Camera::main();
    if (camera && width > 0 && height > 0) {
        const Transform& eye = camera->transform();
        // Built with a scale of one, so that scaling the camera's object does not stretch the
        // whole view when the matrix is inverted.
        glm::mat4 cameraWorld = ToGlm(eye.position(), eye.rotation(), Vector3::one());
        // The scene's axes are left-handed (z ahead); OpenGL looks down its -z.
        glm::mat4 view = glm::scale(glm::mat4(1.0f), {1, 1, -1}) * glm::inverse(cameraWorld);
        // Keeps the projection finite whatever the camera holds: near stays above zero, far stays
        // beyond near, and the field of view below is held between 1 and 179 degrees. Equal planes
        // would divide by zero.
        const float nearClip = std::max(camera->nearClipPlane, 0.01f);
        const float farClip = std::max(camera->farClipPlane, nearClip + 0.1f);
        glm::mat4 projection =
            glm::perspective(glm::radians(std::clamp(camera->fieldOfView, 1.0f, 179.0f)),
                             float(width) / float(height), nearClip, farClip);
        const glm::mat4 viewProjection = projection * view;

        auto kindOf = [&](const SceneObject& o) {
            return m.classify ? m.classify(o) : ShapeKind::Prop;
        };
        for (const auto& object : AllSceneObjects()) {
            const SceneObject& o = *object;
            // The list is flat, so the state of the parents must be asked for too; the widget walk
            // further down gets by with activeSelf because it never enters an inactive parent.
            if (o.IsDestroyPending() || !o.activeInHierarchy()) continue;
            const ShapeKind kind = kindOf(o);
            if (!Drawn(kind)) continue;
            const glm::vec4 color = kKindColor[static_cast<int>(kind)];
            const Transform& t = o.transform();
            const Vector3 position = t.position();
            const Quaternion rotation = t.rotation();
            const Vector3 scale = t.lossyScale();
            // Becomes true once a collider passes the tests below. The built-in shapes for
            // projectiles, flashes and weapons are then left out, so an object is not drawn twice.
            bool shaped = false;
            for (const auto& c : o.components()) {
                const auto* collider = dynamic_cast<const Collider*>(c.get());
                if (!collider || !collider->enabled() || collider->IsDestroyPending()) continue;
                if (collider->isTrigger && kind != ShapeKind::Pickup && kind != ShapeKind::BombSite &&
                    kind != ShapeKind::Hostage && kind != ShapeKind::Soldier &&
                    kind != ShapeKind::SoldierAlert)
                    continue;  // helper volumes
                // Each accepted collider adds its own shape, so an object with several is drawn as
                // all of them together while still counting once in the statistics.
                shaped = true;
                const glm::mat4 base = ToGlm(position, rotation, scale);
                if (const auto* box = dynamic_cast<const BoxCollider*>(collider)) {
                    m.cube.batch.push_back(
                        {glm::scale(glm::translate(base, V(box->center)), V(box->size)), color});
                } else if (const auto* ball = dynamic_cast<const SphereCollider*>(collider)) {
                    m.sphere.batch.push_back(
                        {glm::scale(glm::translate(base, V(ball->center)), glm::vec3(ball->radius * 2)),
                         color});
                } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(collider)) {
                    const float r = capsule->radius;
                    // The height includes both round ends: height 2 with radius 0.5 leaves a
                    // cylinder of 1 with spheres at -0.5 and 0.5. When the height is below the
                    // diameter the body is 0 and both spheres meet at the centre.
                    const float body = std::max(capsule->height - 2 * r, 0.0f);
                    glm::mat4 axis = glm::translate(base, V(capsule->center));
                    // The cylinder mesh stands along y. Direction 0 turns it onto x and 2 onto z;
                    // other values leave it upright. The spheres are placed through the same
                    // matrix and so follow the turn.
                    if (capsule->direction == 0)
                        axis = glm::rotate(axis, glm::half_pi<float>(), {0, 0, 1});
                    else if (capsule->direction == 2)
                        axis = glm::rotate(axis, glm::half_pi<float>(), {1, 0, 0});
                    m.cylinder.batch.push_back({glm::scale(axis, {2 * r, body, 2 * r}), color});
                    for (float end : {-0.5f * body, 0.5f * body})
                        m.sphere.batch.push_back(
                            {glm::scale(glm::translate(axis, {0, end, 0}), glm::vec3(2 * r)), color});
                } else if (const auto* mesh = dynamic_cast<const MeshCollider*>(collider)) {
                    // Creates an empty entry on first sight; its unset owner then leads into the
                    // upload. Later frames compare only the two counts to decide whether the shape
                    // has changed.
                    MeshCache& cache = m.meshes[mesh];
                    if (!cache.owner || cache.vertexCount != mesh->vertices.size() ||
                        cache.indexCount != mesh->indices.size()) {
                        if (cache.buffer.vao) cache.buffer.Destroy();
                        std::vector<Vertex> tris;
                        // Indices left over after the last full triple are ignored, and a triangle
                        // with an index out of range is dropped while the rest are kept.
                        for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
                            glm::vec3 p[3];
                            bool valid = true;
                            for (int k = 0; k < 3; ++k) {
                                const int index = mesh->indices[i + k];
                                if (index < 0 || std::size_t(index) >= mesh->vertices.size()) valid = false;
                                else p[k] = V(mesh->vertices[index]);
                            }
                            if (!valid) continue;
                            // One flat normal per triangle, so its corners are not shared with
                            // neighbours. A triangle without area has a zero cross product, which
                            // cannot be normalized, and gets an upward normal instead.
                            glm::vec3 n = glm::cross(p[1] - p[0], p[2] - p[0]);
                            n = glm::length(n) > 0 ? glm::normalize(n) : glm::vec3(0, 1, 0);
                            for (const glm::vec3& q : p)
                                tris.push_back({q, n});
                        }
                        cache.buffer.Create(tris);
                        cache.owner = Ref<MeshCollider>(const_cast<MeshCollider*>(mesh));
                        // Records the collider's own counts, not the number of vertices uploaded.
                        // These differ as soon as a triangle is dropped, and comparing with the
                        // upload would then rebuild the mesh every frame.
                        cache.vertexCount = mesh->vertices.size();
                        cache.indexCount = mesh->indices.size();
                    }
                    cache.buffer.batch.push_back({base, color});
                } else if (const auto* character = dynamic_cast<const CharacterController*>(collider)) {
                    (void)character;  // the player's capsule: not seen from inside
                }
            }
            // Things the game shows without a shape of their own.
            if (!shaped) {
                // The object's scale is left out here, so the sizes below are in world units
                // however the object is scaled.
                const glm::mat4 base = ToGlm(position, rotation, Vector3::one());
                if (kind == ShapeKind::Projectile) {
                    // The streak is 1.2 long and centred 0.6 behind the object, so its front end
                    // is at the object's position and it trails back along local -z.
                    m.cube.batch.push_back(
                        {glm::scale(glm::translate(base, {0, 0, -0.6f}), {0.06f, 0.06f, 1.2f}),
                         {color.r, color.g, color.b, -1.0f}});
                } else if (kind == ShapeKind::MuzzleFlash) {
                    m.sphere.batch.push_back({glm::scale(base, glm::vec3(0.35f)), {1, 0.85f, 0.3f, -1}});
                } else if (kind == ShapeKind::Weapon) {
                    DrawWeaponModel(m, base, o.name(), color);
                } else {
                    // Leaves this object and goes on with the next, so things without any shape
                    // are not counted as drawn.
                    continue;
                }
            }
            ++stats_.objectsDrawn;
        }
        // Drop uploads of mesh colliders that are gone.
        for (auto it = m.meshes.begin(); it != m.meshes.end();) {
            // Done before the flushes so that no deleted buffer is drawn. erase returns the next
            // entry, which is why the iterator advances only in the other branch.
            if (!it->second.owner) {
                it->second.buffer.Destroy();
                it = m.meshes.erase(it);
            } else {
                ++it;
            }
        }

        // Set on every frame because the widget stage of the previous one ended with the depth
        // test off and blending on.
        glEnable(GL_DEPTH_TEST);
        // Both sides of a triangle are drawn. The z flip in the view matrix is a mirror and
        // reverses the winding, so culling back faces would remove the wrong ones, and the open
        // cylinder can show its inside.
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(m.meshProgram);
        glUniformMatrix4fv(m.uViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        glUniform3fv(m.uSun, 1, glm::value_ptr(glm::normalize(kSunDirection)));
        glUniform3fv(m.uSky, 1, glm::value_ptr(kSky));
        // Fog reaches its full strength at the far plane or at 250, whichever is nearer: a far
        // plane of 1000 gives 250, one of 100 gives 100.
        glUniform1f(m.uFogEnd, std::min(farClip, 250.0f));
        stats_.drawCalls += m.cube.Flush() + m.sphere.Flush() + m.cylinder.Flush();
        for (auto& [key, cache] : m.meshes)
            stats_.drawCalls += cache.buffer.Flush();

        // Effects glow and fade over the scene.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Effects are still hidden by nearer scene shapes, but write no depth themselves, so
        // overlapping ones blend instead of cutting holes in each other.
        glDepthMask(GL_FALSE);
        const double now = Time::realtimeAsDouble();
        for (const VisualEffect& e : VisualEffects::Live(now)) {
            // Runs from 0 at the start to 1 at the end, as Live has already removed what lies
            // outside that span. A length of 0 counts as finished, which avoids dividing by zero.
            const float age = e.length > 0 ? float((now - e.start) / e.length) : 1.0f;
            if (e.kind == VisualEffect::Kind::Tracer) {
                glm::vec3 a = V(e.from), b = V(e.to);
                float len = glm::length(b - a);
                // Too short to give a direction; the division by len below needs this check.
                if (len < 1e-3f) continue;
                Quaternion q = Quaternion::LookRotation((e.to - e.from) / len);
                glm::mat4 base = ToGlm(e.from, q, Vector3::one());
                // LookRotation turns z along the shot, and the cube is centred on its origin, so
                // it is moved forward by half its length to reach from start to end. The opacity
                // falls from 1 to 0, negated to mark it as glowing.
                m.cube.batch.push_back({glm::scale(glm::translate(base, {0, 0, len / 2}), {0.012f, 0.012f, len}),
                                        {1.0f, 0.92f, 0.55f, -(1.0f - age)}});
            } else if (e.kind == VisualEffect::Kind::MuzzleFlash) {
                m.sphere.batch.push_back({glm::scale(glm::translate(glm::mat4(1), V(e.from)), glm::vec3(0.07f)),
                                          {1.0f, 0.85f, 0.35f, -(1.0f - age)}});
            } else if (e.kind == VisualEffect::Kind::Impact) {
                // A puff that swells and fades; a hard surface flashes a spark at its heart.
                const bool flesh = e.surface == VisualEffect::Surface::Flesh;
                const glm::vec3 at = V(e.from + e.normal * 0.05f);
                // The diameter grows from 0.1 to 0.4 while the opacity falls from 0.8 to 0. The
                // centre is lifted 0.05 off the surface so that less of the puff is buried in it.
                const float size = 0.1f + 0.3f * age;
                const glm::vec3 puff = flesh ? glm::vec3(0.65f, 0.05f, 0.04f) : glm::vec3(0.78f, 0.74f, 0.64f);
                m.sphere.batch.push_back({glm::scale(glm::translate(glm::mat4(1), at), glm::vec3(size)),
                                          {puff.r, puff.g, puff.b, -(0.8f * (1.0f - age))}});
                // Shows for the first 30% of the life, about 0.1 of the 0.35 seconds. It is pushed
                // after the puff into the same batch, and instances draw in order, so it blends
                // over the puff.
                if (!flesh && age < 0.3f)
                    m.sphere.batch.push_back({glm::scale(glm::translate(glm::mat4(1), at), glm::vec3(0.06f)),
                                              {1.0f, 0.9f, 0.5f, -1.0f}});
            } else if (e.kind == VisualEffect::Kind::Mark) {
                // A dark hole flat on the surface, gone in the last fifth of its time.
                Quaternion q = Quaternion::LookRotation(e.normal);
                // Raised by 0.01 and 0.01 thick, the plate spans 0.005 to 0.015 above the surface,
                // which keeps it from flickering against the wall at equal depth.
                glm::mat4 base = ToGlm(e.from + e.normal * 0.01f, q, Vector3::one());
                // Stays at 0.9 until age 0.8, then falls in a straight line: at age 0.9 the factor
                // is 0.5 and the alpha 0.45.
                const float alpha = 0.9f * std::min(1.0f, (1.0f - age) * 5.0f);
                m.cube.batch.push_back({glm::scale(base, {0.16f, 0.16f, 0.01f}), {0.06f, 0.05f, 0.05f, -alpha}});
            } else {
                // Explosions, the one kind not tested above. The sphere starts at 30% of its full
                // diameter: a radius of 5 grows from 3 to 10 across. Radii below 0.5 are drawn as
                // 0.5, so a tiny blast still shows.
                const float size = std::max(e.radius, 0.5f) * 2 * (0.3f + 0.7f * age);
                m.sphere.batch.push_back({glm::scale(glm::translate(glm::mat4(1), V(e.from)), glm::vec3(size)),
                                          {1.0f, 0.5f * (1 - age) + 0.2f, 0.1f, -(0.85f * (1.0f - age))}});
            }
        }
        // Effects use the cube and the sphere only. One that used the cylinder would need a flush
        // here too, or its instances would wait and be drawn with the next frame's scene.
        stats_.drawCalls += m.cube.Flush() + m.sphere.Flush();
        // glClear obeys the depth mask, so leaving it off would keep the next frame from clearing
        // its depth buffer.
        glDepthMask(GL_TRUE);
    }

    // --- the interface, in scene order (later on top) ---
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Pixels per canvas unit. Rectangles and font sizes from the UI are in canvas units and are
    // multiplied by it before they reach Quad or Text.
    const float s = UI::CanvasScale();
    struct Walk {
        Impl& m;
        RenderStats& stats;
        float s;
        // Goes depth first with parents painted before children, so a child lies on top. `alpha`
        // is passed by value: nested groups of 0.5 and 0.5 give 0.25 inside them without affecting
        // siblings.
        void Visit(const SceneObject& o, float alpha) {
            if (o.IsDestroyPending() || !o.activeSelf()) return;
            for (const auto& c : o.components())
                if (const auto* group = dynamic_cast<const CanvasGroup*>(c.get()); group && group->enabled())
                    alpha *= group->alpha();
            if (alpha > 0.0f) Draw(o, alpha);
            const Transform& t = o.transform();
            for (std::size_t i = 0; i < t.childCount(); ++i)
                Visit(t.GetChild(i)->gameObject(), alpha);
        }
        void Draw(const SceneObject& o, float alpha) {
            const Image* image = nullptr;
            const Button* button = nullptr;
            const Slider* slider = nullptr;
            const sable::Text* text = nullptr;
            bool touch = false;
            // Gathers the object's enabled widgets first, because what is drawn depends on the
            // combination: a button with an image gets no plate. Of two widgets of one kind the
            // later one is used.
            for (const auto& c : o.components()) {
                if (!c->enabled() || c->IsDestroyPending()) continue;
                if (auto* i = dynamic_cast<const Image*>(c.get())) image = i;
                else if (auto* b = dynamic_cast<const Button*>(c.get())) button = b;
                else if (dynamic_cast<const TouchButton*>(c.get())) touch = true;
                else if (auto* sl = dynamic_cast<const Slider*>(c.get())) slider = sl;
                else if (auto* tx = dynamic_cast<const sable::Text*>(c.get())) text = tx;
            }
            if (!image && !button && !slider && !text && !touch) return;
            const Rect r = UI::RectOf(o);
            const float x0 = r.x * s, y0 = r.y * s, x1 = (r.x + r.width) * s, y1 = (r.y + r.height) * s;
            if (image) {
                glm::vec4 c{image->color.r, image->color.g, image->color.b, image->color.a * alpha};
                // A sprite with "Frame" in its name becomes a dark border instead of a filled
                // area, taking neither the image's colour nor its fill amount.
                if (image->sprite.find("Frame") != std::string::npos) {
                    m.Outline(x0, y0, x1, y1, std::max(1.0f, s), {0.05f, 0.05f, 0.05f, alpha});
                } else {
                    // The fill grows from the left edge: an amount of 0.25 on an image 200 pixels
                    // wide draws 50 of them.
                    m.Quad(x0, y0, x0 + (x1 - x0) * image->fillAmount(), y1, c);
                }
            } else if (button || touch) {
                // No picture of its own: a plate, greyed while it takes no taps.
                const bool live = !button || button->interactable;
                m.Quad(x0, y0, x1, y1, live ? glm::vec4{0.12f, 0.16f, 0.2f, 0.8f * alpha}
                                            : glm::vec4{0.3f, 0.3f, 0.3f, 0.5f * alpha});
                m.Outline(x0, y0, x1, y1, std::max(2.0f, 2 * s),
                          live ? glm::vec4{0.9f, 0.75f, 0.3f, alpha} : glm::vec4{0.5f, 0.5f, 0.5f, alpha});
            }
            if (slider) {
                // `half` is a quarter of the height, so the track takes the middle half of the
                // rectangle: 20 of 40 pixels. At least 2 keeps a very flat slider visible.
                const float mid = (y0 + y1) / 2, half = std::max((y1 - y0) * 0.25f, 2.0f);
                m.Quad(x0, mid - half, x1, mid + half, {0.1f, 0.1f, 0.1f, 0.7f * alpha});
                const float fx = x0 + (x1 - x0) * slider->normalizedValue();
                m.Quad(x0, mid - half, fx, mid + half, {1.0f, 0.75f, 0.2f, alpha});
                // The handle spans the full height and is centred on the end of the fill. Leaving
                // it out shows a plain progress bar when the slider cannot be moved.
                if (slider->interactable)
                    m.Quad(fx - half, y0, fx + half, y1, {0.95f, 0.95f, 0.95f, alpha});
            }
            // Comes last, so a label lies over its object's own image, plate or slider.
            if (text) {
                glm::vec4 c{text->color.r, text->color.g, text->color.b, text->color.a * alpha};
                m.Text(text->text, x0 + 4 * s, y0, x1 - 4 * s, y1, text->fontSize * s, text->alignment, c);
            }
            ++stats.widgetsDrawn;
        }
    } walk{m, stats_, s};
    // Only roots start a walk, since Visit reaches the children; starting at each object would
    // paint children once per ancestor and without the fading of their groups.
    for (const auto& object : AllSceneObjects())
        if (!object->transform().parent()) walk.Visit(*object, 1.0f);

    // The minimap: markers around the viewer, in the top-right corner under the pause button.
    const auto& markers = MinimapMarker::All();
    if (camera && !markers.empty()) {
        const float size = 160 * s, margin = 20 * s;
        // At scale 1 in a window of 1280 by 720 the centre is at x = 1280 - 20 - 80 = 1180 and y =
        // 720 - 120 - 80 = 520.
        const float cx = width - margin - size / 2, cy = height - 120 * s - size / 2;
        m.Quad(cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2, {0, 0, 0, 0.45f});
        m.Outline(cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2, std::max(1.0f, s),
                  {0.8f, 0.8f, 0.8f, 0.8f});
        m.Quad(cx - 4 * s, cy - 4 * s, cx + 4 * s, cy + 4 * s, {1, 1, 1, 1});
        for (const Ref<MinimapMarker>& ref : markers) {
            const MinimapMarker* marker = ref.Get();
            if (!marker || !marker->shown) continue;
            Vector2 p = marker->MapPosition(camera->transform(), 60.0f);
            // Markers beyond the map's reach are pulled back onto its rim and still show their
            // direction: (3, 4) has length 5 and becomes (0.6, 0.8), which at scale 1 is 48 right
            // and 64 up from the centre.
            if (const float len = p.magnitude(); len > 1.0f) p = p * (1.0f / len);
            const float px = cx + p.x * size / 2, py = cy + p.y * size / 2, d = 5 * s;
            m.Quad(px - d, py - d, px + d, py + d,
                   {marker->color.r, marker->color.g, marker->color.b, marker->color.a});
        }
    }
    stats_.drawCalls += m.FlushUi();
}

// Meant to follow DrawFrame, whose stored size it uses. Its measures are raw pixels, not canvas
// units, so the panel does not grow with the interface. Three lines make it 3 * 18 + 60 + 20 = 134
// high.
void Renderer::DrawOverlay(const std::vector<std::string>& lines, const std::vector<float>& frameMs) {
    Impl& m = *impl_;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const float line = 18.0f, w = 420.0f;
    const float top = m.height - 10.0f;
    const float graphH = 60.0f;
    const float h = line * lines.size() + graphH + 20.0f;
    m.Quad(10, top - h, 10 + w, top, {0, 0, 0, 0.7f});
    float y = top - 5;
    for (const std::string& text : lines) {
        m.Text(text, 18, y - line, 10 + w, y, 15.0f, TextAnchor::MiddleLeft, {0.8f, 1.0f, 0.8f, 1});
        y -= line;
    }
    const float gy = top - h + 10, bar = w / 120.0f;
    // A reference line for 16.7 ms, about halfway up, since the full graph height stands for 33.3
    // ms.
    m.Quad(18, gy + graphH * (16.7f / 33.3f), 10 + w - 8, gy + graphH * (16.7f / 33.3f) + 1, {1, 1, 1, 0.4f});
    // Shows the latest 120 values with the newest on the right: of 300 values it starts at index
    // 180. With fewer, the bars begin at the left and the rest stays empty.
    const std::size_t n = std::min<std::size_t>(frameMs.size(), 120);
    for (std::size_t i = 0; i < n; ++i) {
        const float ms = frameMs[frameMs.size() - n + i];
        // Slow frames are capped at the graph's height, so a single long one cannot reach into the
        // text above.
        const float hh = std::min(ms / 33.3f, 1.0f) * graphH;
        m.Quad(18 + i * bar, gy, 18 + (i + 1) * bar - 1, gy + hh,
               ms > 17.5f ? glm::vec4{1, 0.4f, 0.2f, 1} : glm::vec4{0.3f, 1, 0.4f, 1});
    }
    m.FlushUi();
}

// Reads the framebuffer currently bound for reading, so it has to run after drawing and before the
// window swaps its buffers, when the back buffer's content becomes undefined.
Pixels Renderer::ReadPixels(int width, int height) const {
    Pixels p;
    p.width = width;
    p.height = height;
    p.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    std::vector<std::uint8_t> upside(p.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upside.data());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    // GL delivers the bottom row first, while image files start at the top, so rows are copied in
    // reverse: with a height of 3, output row 0 comes from row 2.
    for (int y = 0; y < height; ++y)
        std::copy_n(upside.data() + (height - 1 - y) * row, row, p.rgba.data() + y * row);
    return p;
}

Pixels ReadPng(const std::filesystem::path& file) {
    Pixels p;
    int channels = 0;
    // The final 4 asks stb_image for RGBA whatever the file holds, so the size is width * height *
    // 4; `channels` only receives the file's own count and is not used.
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 4);
    // A file that cannot be read or decoded gives an empty Pixels, which the caller has to check
    // for.
    if (!data) return {};
    p.rgba.assign(data, data + static_cast<std::size_t>(p.width) * p.height * 4);
    stbi_image_free(data);
    return p;
}

// Returns an empty string on success and a message otherwise. `image` must hold width * height * 4
// bytes, top row first, as ReadPixels delivers them.
std::string WritePng(const std::filesystem::path& file, const Pixels& image) {
    if (image.width <= 0 || image.height <= 0) return "nothing to write to " + file.string();
    std::filesystem::path temporary = file;
    // Written beside the target, as in "shot.png.part", and renamed when complete, so a reader
    // watching for the final name does not find a half-written picture. Staying in the same
    // directory keeps the rename within one file system.
    temporary += ".part";
    if (!stbi_write_png(temporary.c_str(), image.width, image.height, 4, image.rgba.data(),
                        image.width * 4)) {
        // An error while removing the leftover is dropped on purpose, so that the caller hears
        // about the failed write itself.
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return "cannot write the screenshot " + file.string();
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) return "cannot write the screenshot " + file.string() + ": " + ec.message();
    return "";
}

}  // namespace sable
