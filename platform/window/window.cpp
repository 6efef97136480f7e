/*
 * Opens an SDL window with an OpenGL context and turns SDL's events and controller state into the
 * game's own input. Open builds the window, and Poll, meant to run before the input source is
 * sampled, drains the event queue into the keyboard mapping and then reads the pads' current
 * state. WindowInput::Sample later merges both into one InputFrame. The SDL handles live in
 * SdlState, whose pad list runs index for index with input_.pads_, so code that changes one must
 * resize the other. The destructor undoes Open, including an Open that stopped halfway.
 */
#include "platform/window/window.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace sable {
namespace {

// Letters and digits are mapped by their distance from the first of their run, which relies on
// KeyCode keeping both runs in the same order as SDL: SDLK_c lies 2 past SDLK_a and becomes
// KeyCode::A + 2. Keys not listed become None.
KeyCode FromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    switch (k) {
        case SDLK_ESCAPE: return KeyCode::Escape;
        // The back key that Android devices report does the same job as Escape.
        case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        default: return KeyCode::None;
    }
}

// SDL numbers the middle button before the right one, while here right is Mouse1 and middle
// Mouse2, so the number cannot be converted by arithmetic.
KeyCode FromMouse(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return KeyCode::Mouse0;
        case SDL_BUTTON_RIGHT: return KeyCode::Mouse1;
        case SDL_BUTTON_MIDDLE: return KeyCode::Mouse2;
        default: return KeyCode::None;
    }
}

float Stick(Sint16 raw) {
    // A Sint16 reaches -32768, which divides to just below -1, hence the clamp. Triggers go
    // through here too; SDL reports them from 0 to 32767, so they come out as 0 to 1.
    return std::clamp(raw / 32767.0f, -1.0f, 1.0f);
}

// SDL and Mesa unload the drivers they opened once the window closes. Keeping every library
// loaded for the life of the process makes a window opened again quick, and keeps the drivers'
// own lifetime allocations attributable to them (the sanitizer build's leak report leaves them out).
void KeepLoadedLibraries() {
    // RTLD_NOLOAD makes dlopen act only on libraries already in memory, and RTLD_NODELETE marks
    // those so that a later dlclose leaves them mapped.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            // The main program is listed with an empty name and has nothing to pin.
            if (info->dlpi_name && *info->dlpi_name)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            // A nonzero result would end the walk before the remaining libraries are reached.
            return 0;
        },
        nullptr);
}

}  // namespace

// Holds the SDL handles so that the header needs no SDL types. The handles are raw and are
// released by ~GameWindow. Pads are keyed by instance id, which stays with a controller while it
// is connected, unlike its device index.
struct GameWindow::SdlState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::vector<std::pair<SDL_JoystickID, SDL_GameController*>> pads;
};

std::string DisplayProblem() {
    // With video already running the answer is known, and probing is skipped.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return "";
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return std::string("no display to open a window on (") + SDL_GetError() + ")";
    // SDL falls back to drawing into memory when nothing else works; that is no display for a
    // person, unless someone asked for it by name (tests, tools).
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // The probe leaves video as it found it. The driver's name was copied into a string first,
    // because it is needed after the shutdown.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // With SDL_VIDEODRIVER=dummy in the environment the dummy driver is accepted; reached as a
    // fallback, with the variable unset or empty, it counts as no display.
    if ((driver == "offscreen" || driver == "dummy" || driver == "evdev") && !(asked && *asked))
        return "no display to open a window on (set DISPLAY, or run on a desktop)";
    return "";
}

// The keyboard mapping writes first and the pads add to its result, so both can be used together
// and several pads share one set of names.
void WindowInput::Sample(InputFrame& frame) {
    keyboard.Sample(frame);
    auto add = [&](std::string_view name, float v) {
        // Sums stay within -1 to 1: a key giving 1 plus a stick at 0.5 stays 1, while -1 plus 0.5
        // gives -0.5. A centred stick leaves the axis untouched.
        if (v != 0.0f) frame.SetAxis(name, std::clamp(frame.Axis(name) + v, -1.0f, 1.0f));
    };
    // Values outside the radius are passed on unscaled, so with deadZone at 0.2 a tilt of 0.19
    // reads 0 and 0.2 reads 0.2.
    auto dead = [&](float v) { return std::abs(v) < deadZone ? 0.0f : v; };
    for (const Pad& p : pads_) {
        add("Horizontal", dead(p.leftX));
        // SDL's stick axis grows downward, so it is negated to make pushing forward positive.
        add("Vertical", -dead(p.leftY));
        // Look speed, not position: the stick's tilt turns the view each frame.
        frame.SetAxis("Mouse X", frame.Axis("Mouse X") + dead(p.rightX) * stickLook);
        frame.SetAxis("Mouse Y", frame.Axis("Mouse Y") - dead(p.rightY) * stickLook);
        // Triggers are analogue; past half travel they count as a pressed button.
        if (p.rightTrigger > 0.5f) frame.SetButton("Fire");
        if (p.leftTrigger > 0.5f) {
            frame.SetButton("Zoom");
            frame.SetButton("Aim");
        }
        add("Xbox L Trigger", p.leftTrigger);
        if (p.x) frame.SetButton("Reload");
        if (p.y) frame.SetButton("Select Next Weapon");
        if (p.b) frame.SetButton("Crouch");
        if (p.a) frame.SetButton("Jump");
        if (p.rightShoulder) frame.SetButton("ThrowGrenade");
        if (p.leftStick) frame.SetButton("Fire Mode");
        if (p.start || p.back) frame.SetKey(KeyCode::Escape);
    }
}

// Once the GameWindow object exists, a failure simply returns: dropping w runs the destructor,
// which releases whatever was made so far. The SDL error text is copied into problem before that
// happens.
std::unique_ptr<GameWindow> GameWindow::Open(const WindowSettings& settings, std::string& problem) {
    problem.clear();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        problem = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it.
    std::unique_ptr<GameWindow> w(new GameWindow());
    // Must be set before the first early return, since the destructor does nothing without it and
    // SDL would stay initialised.
    w->sdl_ = std::make_unique<SdlState>();
    w->settings_ = settings;
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // This mode keeps the desktop's resolution instead of switching the display to the requested
    // width and height.
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->sdl_->window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, settings.width, settings.height, flags);
    if (!w->sdl_->window) {
        problem = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    w->sdl_->context = SDL_GL_CreateContext(w->sdl_->window);
    if (!w->sdl_->context) {
        problem = std::string("cannot get an OpenGL 3.3 core context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->sdl_->window, w->sdl_->context);
    // Runs after the context is created, when the graphics drivers are already loaded and can be
    // found.
    KeepLoadedLibraries();
    // The swap interval belongs to the current context, so this has to follow SDL_GL_MakeCurrent.
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    w->OpenPads();
    return w;
}

// Releases in reverse order of creation: pads and context go while their subsystems and window
// still exist, and the final call balances SDL_Init in Open.
GameWindow::~GameWindow() {
    if (!sdl_) return;
    if (captured_) SDL_SetRelativeMouseMode(SDL_FALSE);
    for (auto& [id, pad] : sdl_->pads)
        SDL_GameControllerClose(pad);
    if (sdl_->context) SDL_GL_DeleteContext(sdl_->context);
    if (sdl_->window) SDL_DestroyWindow(sdl_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

// Can be called repeatedly: a controller whose instance id is already listed is skipped, so one
// that is announced after Open found it is not opened twice.
void GameWindow::OpenPads() {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (!SDL_IsGameController(i)) continue;
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        bool known = false;
        for (auto& [have, pad] : sdl_->pads)
            known = known || have == id;
        if (known) continue;
        if (SDL_GameController* pad = SDL_GameControllerOpen(i)) sdl_->pads.emplace_back(id, pad);
    }
    // Keeps both lists the same length. This also centres all pads, which Poll refills after its
    // event loop.
    input_.pads_.assign(sdl_->pads.size(), {});
}

GameWindow::Events GameWindow::Poll(bool feedInput) {
    Events events;
    KeyboardMapping& keys = input_.keyboard;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                events.quit = true;
                break;
            case SDL_WINDOWEVENT:
                // Lets go of held keys when focus leaves, so that none stays down while another
                // window has the keyboard.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) keys.ReleaseAll();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                // Auto-repeat is ignored for one-shot actions, so holding F12 asks for one
                // screenshot.
                if (down && !e.key.repeat) {
                    if (e.key.keysym.sym == SDLK_F12) events.screenshot = true;
                    if (e.key.keysym.sym == SDLK_F3) events.toggleOverlay = true;
                    if (e.key.keysym.sym == SDLK_TAB) events.toggleCursor = true;
                }
                const KeyCode key = FromSdl(e.key.keysym.sym);
                // Filled even when feedInput is false, so shortcuts do not depend on the game
                // taking input.
                if (down && !e.key.repeat && key != KeyCode::None) events.keysDown.push_back(key);
                if (feedInput) keys.SetKey(key, down);
                break;
            }
            case SDL_MOUSEMOTION:
                // Relative motion turns the view only while the pointer is held. SDL's y grows
                // downward and is negated here; the position below is flipped too, so with a
                // height() of 720 a y of 100 becomes 620.
                if (feedInput && captured_)
                    keys.MoveMouse({static_cast<float>(e.motion.xrel), static_cast<float>(-e.motion.yrel)});
                if (feedInput)
                    keys.SetMousePosition({static_cast<float>(e.motion.x),
                                           static_cast<float>(height() - e.motion.y), 0});
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const bool down = e.type == SDL_MOUSEBUTTONDOWN;
                // A free pointer taps the interface; a held one fires and aims.
                if (!captured_) {
                    if (down && e.button.button == SDL_BUTTON_LEFT)
                        events.clicks.push_back({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
                    // A release still goes through with a free pointer, so a button that went down
                    // while it was captured does not stick.
                    if (!down && feedInput) keys.SetKey(FromMouse(e.button.button), false);
                } else if (feedInput) {
                    keys.SetKey(FromMouse(e.button.button), down);
                }
                break;
            }
            case SDL_MOUSEWHEEL:
                if (feedInput) keys.Scroll(static_cast<float>(e.wheel.y));
                break;
            case SDL_CONTROLLERDEVICEADDED:
                OpenPads();
                break;
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto& pads = sdl_->pads;
                // For a removal, which holds the instance id, the key of this list. Erasing
                // invalidates the iterator, so the loop must stop right there.
                for (auto it = pads.begin(); it != pads.end(); ++it)
                    if (it->first == e.cdevice.which) {
                        SDL_GameControllerClose(it->second);
                        pads.erase(it);
                        break;
                    }
                input_.pads_.assign(pads.size(), {});
                break;
            }
            default:
                break;
        }
    }
    for (std::size_t i = 0; i < sdl_->pads.size() && i < input_.pads_.size(); ++i) {
        SDL_GameController* c = sdl_->pads[i].second;
        WindowInput::Pad& p = input_.pads_[i];
        // Resetting the pad keeps a tilted stick or held button from reaching Sample while input
        // is switched off.
        if (!feedInput) {
            p = {};
            continue;
        }
        p.leftX = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX));
        p.leftY = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
        p.rightX = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX));
        p.rightY = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
        p.leftTrigger = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
        p.rightTrigger = Stick(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
        p.a = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A);
        p.b = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_B);
        p.x = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_X);
        p.y = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_Y);
        p.rightShoulder = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
        p.leftStick = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_LEFTSTICK);
        p.start = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_START);
        p.back = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_BACK);
    }
    return events;
}

void GameWindow::CaptureMouse(bool captured) {
    // A repeated call changes nothing, so it does not let go of a mouse button being held.
    if (captured == captured_) return;
    captured_ = captured;
    SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
    // Buttons held when the pointer changes hands would otherwise stay held.
    input_.keyboard.SetKey(KeyCode::Mouse0, false);
    input_.keyboard.SetKey(KeyCode::Mouse1, false);
}

void GameWindow::Present() {
    SDL_GL_SwapWindow(sdl_->window);
}

int GameWindow::width() const {
    int w = 0, h = 0;
    // The drawable can hold more pixels than the window has units on a high-density display, so
    // this may differ from the width asked for in Open.
    SDL_GL_GetDrawableSize(sdl_->window, &w, &h);
    return w;
}

int GameWindow::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(sdl_->window, &w, &h);
    return h;
}

}  // namespace sable
