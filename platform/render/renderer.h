// Draws the scene and its interface with OpenGL 3.3 core, into whatever framebuffer is current:
// every active collider as its shape (boxes, spheres, capsules, meshes) placed by its transform,
// lit by one sun and coloured by what it is; the short-lived effects; then the interface canvas
// (images with their fill, buttons, sliders, texts with their size, colour and alignment) and
// the minimap's markers. It reads the scene and never changes it.
//
// Needs a current OpenGL 3.3 (or later) core context on the calling thread, from Create to
// destruction.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui.h"

namespace sable {

// What a shape is, which decides its colour.
enum class ShapeKind : std::uint8_t {
    Hidden,       // not drawn (triggers, helper volumes)
    Ground,
    Wall,
    Cover,
    Prop,         // anything else solid
    Player,       // the player's own body (not drawn from inside)
    Weapon,       // the weapon in the player's hands (drawn as a gun model when it has no shape)
    Soldier,      // a soldier going about its rounds
    SoldierAlert, // a soldier that knows the player is there
    SoldierDead,  // the body of a fallen soldier
    Limb,         // a loose ragdoll limb
    Vehicle,
    Wreck,
    Pickup,
    BombSite,
    Hostage,
    Projectile,   // a bullet or rocket in flight (drawn as a tracer along its heading)
    MuzzleFlash,  // a soldier's muzzle flash object, shown for the frame of a shot
    Count
};

// Tells the renderer what an object is. Called for each active object every frame; keep it
// cheap. Objects the classifier calls Hidden are skipped with their colliders.
using ShapeClassifier = std::function<ShapeKind(const SceneObject&)>;

// What the last frame cost, for the developer overlay.
struct RenderStats {
    int drawCalls = 0;
    int objectsDrawn = 0;  // shapes of the scene
    int widgetsDrawn = 0;  // images, buttons, sliders and texts
};

// An image in memory: rows from the top, four bytes (red, green, blue, alpha) a pixel.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // The pixel at column x, row y from the top; {0,0,0,0} outside.
    std::array<std::uint8_t, 4> At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

// Writes `image` as a PNG file, via a temporary file renamed into place (never half-written).
// "" on success, else what went wrong, naming the file.
std::string WritePng(const std::filesystem::path& file, const Pixels& image);

// Reads a PNG file (tests, tools); an empty image when it cannot be read.
Pixels ReadPng(const std::filesystem::path& file);

class Renderer {
public:
    // "" in `problem` and a renderer, or nullptr and what is missing (the context's version, the
    // font file).
    static std::unique_ptr<Renderer> Create(std::string& problem);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void SetClassifier(ShapeClassifier classifier);

    // One frame into the current framebuffer of `width` x `height` pixels: the scene through
    // Camera::main() (sky only without one), the effects, then the interface. Screen::width and
    // height should already match (the interface is laid out for them).
    void DrawFrame(int width, int height);
    // Text lines in the top-left corner over everything, on a dark backing (developer overlay),
    // and a graph of the last frame times (milliseconds, newest last; 33 ms is the graph's top).
    void DrawOverlay(const std::vector<std::string>& lines, const std::vector<float>& frameMs);
    // The current framebuffer's pixels.
    Pixels ReadPixels(int width, int height) const;

    const RenderStats& stats() const { return stats_; }

    struct Impl;

private:
    Renderer();
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
};

}  // namespace sable
