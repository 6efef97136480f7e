// A view into the scene: its lens settings, and which one is the main camera.
//
// Nothing is rendered headless; the game reads and eases these values (zoom, the begin panel's
// short far clip) and finds the main camera through Camera::main().
#pragma once

#include "platform/core/scene.h"

namespace sable {

// The screen the interface is laid out on. Headless there is none to measure: the game's
// reference size stands in, and the window front end sets the real one.
struct Screen {
    static inline float width = 1280.0f;
    static inline float height = 720.0f;
};

class Camera : public Component {
public:
    // Vertical view angle, degrees.
    float fieldOfView = 60.0f;
    // Near and far clipping distances, world units.
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    // Drawing order among cameras (higher draws later, on top).
    float depth = 0.0f;

    // The first enabled Camera, in scene order, on an object active in the hierarchy and tagged
    // "MainCamera"; nullptr when there is none. Never a disabled, inactive or destroyed one.
    // Transient: hold it as a Ref across frames. The answer is cached while it stays valid;
    // a camera that becomes enabled re-opens the search.
    static Camera* main();

    // `world` seen through this camera: x and y from 0 to 1 across the view (0.5 at its
    // middle), z metres in front of it (negative behind).
    Vector3 WorldToViewportPoint(Vector3 world) const;
    // As WorldToViewportPoint, x and y in screen units from the bottom-left corner.
    Vector3 WorldToScreenPoint(Vector3 world) const;

    // Lifecycle: keep the main-camera answer fresh.
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace sable
