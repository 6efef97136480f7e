// The desktop window: an SDL2 window with an OpenGL 3.3 core context, its events turned into the
// game's named input (keyboard and mouse through KeyboardMapping, game controllers through the
// same names), and the clicks a person makes on the interface.
//
// Everything here is optional: the game runs the same without a window, and nothing in the game
// knows whether one is open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input.h"
#include "platform/input/keyboard_mapping.h"

namespace sable {

struct WindowSettings {
    int width = 1280, height = 720;  // pixels, windowed; a fullscreen window takes the desktop's
    bool fullscreen = false;
    bool vsync = true;
    std::string title = "Sable Ops";
};

// "" when a window can be opened here, else why not (no display, no video driver).
std::string DisplayProblem();

// Keyboard, mouse and game controllers, as one input source.
class WindowInput final : public InputSource {
public:
    KeyboardMapping keyboard;
    // Stick look speed: axis units a frame at full tilt (the mouse's units: about a degree).
    float stickLook = 2.5f;
    // Sticks inside this radius read as centred.
    float deadZone = 0.2f;

    void Sample(InputFrame& frame) override;

private:
    friend class GameWindow;
    struct Pad {
        float leftX = 0, leftY = 0, rightX = 0, rightY = 0, leftTrigger = 0, rightTrigger = 0;
        bool a = false, b = false, x = false, y = false, rightShoulder = false, start = false,
             back = false, leftStick = false;
    };
    std::vector<Pad> pads_;
};

class GameWindow {
public:
    // Opens the window and makes its context current. nullptr and the reason on failure.
    static std::unique_ptr<GameWindow> Open(const WindowSettings& settings, std::string& problem);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // What happened since the last poll, besides the input the source will sample.
    struct Events {
        bool quit = false;           // the window was closed
        bool screenshot = false;     // F12
        bool toggleOverlay = false;  // F3
        bool toggleCursor = false;   // Tab: free the pointer to click the interface, or take it back
        std::vector<Vector2> clicks;  // left clicks on the free pointer, screen pixels (top-left origin)
        std::vector<KeyCode> keysDown;  // keys that went down (for the front end's shortcuts)
    };
    // Reads every pending event. With `feedInput` false (the bot plays), keys, mouse and pads
    // reach no input source; the window still closes, and F3/F12 still work.
    Events Poll(bool feedInput);
    // Relative mouse mode: the pointer is hidden and held, its motion looks around.
    void CaptureMouse(bool captured);
    bool mouseCaptured() const { return captured_; }
    void Present();
    // The drawable size in pixels.
    int width() const;
    int height() const;
    bool fullscreen() const { return settings_.fullscreen; }
    WindowInput& input() { return input_; }

private:
    GameWindow() = default;
    void OpenPads();
    struct SdlState;
    std::unique_ptr<SdlState> sdl_;
    WindowSettings settings_;
    WindowInput input_;
    bool captured_ = false;
};

}  // namespace sable
