#include "app/AutoplayBot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "app/AutoplayBot_Shop.h"
#include "app/MenuPilot.h"
#include "platform/ui/camera.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace sable {
namespace {

// Names of the widgets the bot recognises, as the HUD and the screens label them.
constexpr std::string_view kTapToPlayButton = "TapToPlayButton";
constexpr std::string_view kBeginGameButton = "BeginGameButton";
constexpr std::string_view kMedikitButton = "MediKitButton";
constexpr std::string_view kArrowButton = "MoveArrowButton";
// The walk-on hint's own button: walks on and closes the hint.
constexpr std::string_view kMoveOnButton = "MoveOnButton";
constexpr std::string_view kWeaponButton = "NextWeaponButton";
constexpr std::string_view kHealthText = "HealthText";
constexpr std::string_view kMedikitText = "MediKitText";
constexpr std::string_view kSensitivitySlider = "SensitivitySlider";
constexpr std::string_view kMediPackHint = "MediPack";
constexpr std::string_view kDismissNames[] = {
    "CloseButton",  // the tutorial hints
    "GrenadeOfferCloseButton",
    "GrenadeNoVideoCloseButton",
    "GrenadeSuccessCloseButton",
    "PopUpButton",   // the pop-up's only button: "CLOSE" / "OK"
    "ResumeButton",  // the pause menu, opened only to get out of a frozen game
};
constexpr std::string_view kPauseButton = "PauseButton";
// Every name CollectWidgets looks for, beside kDismissNames.
constexpr std::string_view kWidgetNames[] = {
    kTapToPlayButton,   kBeginGameButton, kMedikitButton, kArrowButton,
    kMoveOnButton,      kWeaponButton,    kHealthText,    kMedikitText,
    kSensitivitySlider, kPauseButton,     kMediPackHint,
};
constexpr std::string_view kResultTitle = "TitleText";
constexpr std::string_view kWonTitle = "MISSION COMPLETED";
constexpr std::string_view kLostTitle = "MISSION FAILED";
constexpr std::string_view kNextButton = "NextButton";
constexpr std::string_view kReplayButton = "ReplayButton";
constexpr std::string_view kLevelListButton = "LevelListButton";
constexpr std::string_view kHomeButton = "HomeButton";
constexpr std::string_view kLauncherName = "RPGLauncher";

// A person reads an overlay before tapping it away (frames of 1/60 s).
constexpr int kReadFrames = 20;
// Frames of a standing game with nothing shown before the bot tries the pause menu.
constexpr int kFrozenFrames = 60;
// How often the widgets and the result screen are looked for again.
constexpr int kWidgetScanFrames = 120;
constexpr int kResultScanFrames = 15;
// Turning: the share of the aim error corrected per frame, and the search sweep.
constexpr float kAimGain = 0.35f;
constexpr float kSweepDegreesPerFrame = 1.5f;
constexpr int kSweepReverseFrames = 240;
// Frames without a target before the bot sweeps, reloads, or stands up / crouches.
constexpr int kHoldStillFrames = 40;
constexpr int kReloadIdleFrames = 30;
constexpr int kPostureIdleFrames = 600;
constexpr float kHeadAimDistance = 20.0f;
constexpr int kMaxLauncherTaps = 4;
// Frames after the last sight of a vehicle before the launcher is put away again.
constexpr int kForgetVehicleFrames = 600;
// A weapon change takes half a second; the bot looks at the result before it taps again.
constexpr int kWeaponCooldownFrames = 90;
constexpr int kMedikitCooldownFrames = 90;

bool KnownWidget(std::string_view name) {
    return std::find(std::begin(kWidgetNames), std::end(kWidgetNames), name) !=
               std::end(kWidgetNames) ||
           std::find(std::begin(kDismissNames), std::end(kDismissNames), name) !=
               std::end(kDismissNames);
}

bool Shown(const Component* c) {
    return c && c->isActiveAndEnabled() && !c->gameObject().IsDestroyPending();
}

bool Clickable(const Ref<Button>& button) {
    Button* b = button.Get();
    return b && !b->gameObject().IsDestroyPending() && UI::IsClickable(*b);
}

Button* ButtonOn(SceneObject& object) {
    if (Button* b = object.GetComponent<Button>()) return b;
    return object.GetComponentInChildren<Button>(true);
}

}  // namespace

AutoplayBot::AutoplayBot() : AutoplayBot(Settings{}) {}

AutoplayBot::AutoplayBot(const Settings& settings) : settings_(settings), random_(settings.seed) {}

// The standard library's distributions differ between implementations; these mappings of the
// (fully specified) generator's raw output keep a seed's run the same everywhere.
int AutoplayBot::Draw(int lo, int hi) {
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) + 1;
    return lo + static_cast<int>(random_() % span);
}

float AutoplayBot::Unit() {
    return static_cast<float>(random_() >> 40) * 0x1.0p-24f;  // [0, 1), 24 bits
}

float AutoplayBot::Gaussian(float sigma) {
    // Box–Muller; 1 - Unit() lies in (0, 1], so the logarithm is finite.
    const float u = 1.0f - Unit(), v = Unit();
    return sigma * std::sqrt(-2.0f * std::log(u)) * std::cos(6.2831853f * v);
}

void AutoplayBot::ReleaseAll() {
    Input::Scripted().Clear();
    fireDownLastThink_ = false;
}

void AutoplayBot::OnNewScene() {
    ReleaseAll();
    videoOfferTaken_ = false;
    dismissButtons_.clear();
    tapToPlay_.Reset();
    medikitButton_.Reset();
    arrowButton_.Reset();
    moveOnButton_.Reset();
    weaponButton_.Reset();
    pauseButton_.Reset();
    frozenFrames_ = 0;
    healthText_.Reset();
    medikitText_.Reset();
    sensitivity_.Reset();
    mediPackHint_.Reset();
    keptTarget_.Reset();
    hasTarget_ = false;
    shotsSinceReload_ = 0;
    idleFrames_ = 0;
    shownFrames_ = 0;
    medikitCooldown_ = 0;
    weaponCooldown_ = 0;
    launcherTaps_ = 0;
    rocketFired_ = false;
    vehicleUnseen_ = kForgetVehicleFrames;
    sceneFrames_ = 0;
    resultFrames_ = 0;
    resultPressed_ = false;
    sceneMarker_.Reset();
    shapeGroups_.clear();
    shapeFeed_.Reset();
    looksSinceWholeScene_ = 0;
    resultTitles_.clear();
    titleFeed_.Reset();
    namedWidgets_.clear();
    widgetFeed_.Reset();
    ResetObjectives();
    // A root object of the scene: the level's own, which lasts as long as the scene does.
    for (const auto& object : AllSceneObjects())
        if (!object->IsDestroyPending() && !object->transform().parent() &&
            object->sceneName() != "DontDestroyOnLoad") {
            sceneMarker_ = object.get();
            break;
        }
}

void AutoplayBot::CollectWidgets() {
    // Widgets are built with their names: the ones the bot knows are among the objects made since
    // the last look, and each look takes them in scene order as a walk over the scene would.
    widgetFeed_.Follow([this] { namedWidgets_.clear(); },
                       [this](SceneObject& object) {
                           if (KnownWidget(object.name())) namedWidgets_.emplace_back(&object);
                       });
    std::erase_if(namedWidgets_, [](const Ref<SceneObject>& widget) { return !widget; });
    dismissButtons_.clear();
    for (const Ref<SceneObject>& widget : namedWidgets_) {
        SceneObject& object = *widget;
        if (object.IsDestroyPending()) continue;
        const std::string& name = object.name();
        if (name == kTapToPlayButton) {
            tapToPlay_ = ButtonOn(object);
        } else if (name == kBeginGameButton) {
            if (Button* b = ButtonOn(object)) dismissButtons_.emplace_back(b);
        } else if (name == kMedikitButton) {
            medikitButton_ = ButtonOn(object);
        } else if (name == kArrowButton) {
            arrowButton_ = ButtonOn(object);
        } else if (name == kMoveOnButton) {
            moveOnButton_ = ButtonOn(object);
        } else if (name == kWeaponButton) {
            weaponButton_ = ButtonOn(object);
        } else if (name == kHealthText) {
            healthText_ = object.GetComponent<Text>();
        } else if (name == kMedikitText) {
            medikitText_ = object.GetComponent<Text>();
        } else if (name == kSensitivitySlider) {
            sensitivity_ = object.GetComponent<Slider>();
        } else if (name == kPauseButton) {
            pauseButton_ = ButtonOn(object);
        } else if (name == kMediPackHint) {
            mediPackHint_ = &object;
        } else if (std::find(std::begin(kDismissNames), std::end(kDismissNames), name) !=
                   std::end(kDismissNames)) {
            if (Button* b = ButtonOn(object)) dismissButtons_.emplace_back(b);
        }
    }
}

void AutoplayBot::Think() {
    if (shop_ && shop_->Think()) return;
    if (menuPilot_ && menuPilot_->Think()) return;
    // A replay reloads the scene under the same name, so the bot watches one of its objects.
    const std::string& active = SceneManager::GetActiveSceneName();
    if (active != scene_ || !sceneMarker_) {
        scene_ = active;
        OnNewScene();
    }
    if (sceneFrames_ % kWidgetScanFrames == 0) CollectWidgets();
    ++sceneFrames_;
    if (medikitCooldown_ > 0) --medikitCooldown_;
    if (weaponCooldown_ > 0) --weaponCooldown_;

    // Whatever was held for the last frame is let go unless this look decides again.
    ScriptedInput& input = Input::Scripted();
    input.SetAxis("Mouse X", 0.0f);
    input.SetAxis("Mouse Y", 0.0f);
    hasTarget_ = false;

    if (resultPressed_) return;  // the next scene is loading
    if (WatchAd()) return;
    if (PressResultButton()) return;
    if (Dismiss()) return;
    if (Time::timeScale() <= 0.0f) {
        // A game standing still with nothing to tap away: pause and resume, as a player would.
        if (++frozenFrames_ >= kFrozenFrames && Clickable(pauseButton_)) {
            if (UI::Click(*pauseButton_)) ++stats_.panelsClosed;
            frozenFrames_ = 0;
        }
        return;  // a paused game takes no aim
    }
    frozenFrames_ = 0;

    UseMedikitWhenLow();
    FollowArrow();
    if (const Camera* camera = Camera::main()) {
        Fight(*camera);
        PlayObjectives(*camera);
    }
}

bool AutoplayBot::PressResultButton() {
    if (settings_.resultChoice == ResultChoice::Stay) return false;
    if (!resultButton_) {
        if (sceneFrames_ % kResultScanFrames != 0) return false;
        // Screens are built whole, title and all: the titles are among the objects made since.
        titleFeed_.Follow([this] { resultTitles_.clear(); },
                          [this](SceneObject& object) {
                              if (object.name() == kResultTitle)
                                  resultTitles_.emplace_back(&object);
                          });
        for (const Ref<SceneObject>& shown : resultTitles_) {
            if (!shown) continue;
            SceneObject& object = *shown;
            if (!object.activeInHierarchy() || object.IsDestroyPending()) continue;
            const Text* title = object.GetComponent<Text>();
            if (!title) continue;
            const bool won = title->text == kWonTitle;
            if (!won && title->text != kLostTitle) continue;
            // The title row sits in the screen's body beside the buttons.
            Transform* row = object.transform().parent();
            Transform* body = row ? row->parent() : nullptr;
            if (!body) continue;
            const std::string_view choice =
                settings_.resultChoice == ResultChoice::ThroughMainMenu ? kHomeButton
                : settings_.resultChoice == ResultChoice::ThroughMenus  ? kLevelListButton
                : won                                                ? kNextButton
                                                                     : kReplayButton;
            if (Transform* b = body->Find(choice)) {
                resultButton_ = ButtonOn(b->gameObject());
                resultWon_ = won;
            }
            break;
        }
        if (!resultButton_) return false;
        ReleaseAll();
    }
    // The buttons pop in and become clickable one after another; the bot waits for its own.
    ++resultFrames_;
    if (!Clickable(resultButton_) || resultFrames_ < kReadFrames) return true;
    if (Transform* body = resultButton_->transform().parent(); body && TakeVideoOffer(*body))
        return true;
    if (UI::Click(*resultButton_)) {
        resultPressed_ = true;
        lossesInRow_ = resultWon_ ? 0 : lossesInRow_ + 1;
        ++(resultWon_ ? stats_.nextPresses : stats_.replayPresses);
    }
    return true;
}

bool AutoplayBot::Dismiss() {
    Button* shown = nullptr;
    bool overlay = false, walk = false;
    if (Clickable(tapToPlay_)) {
        shown = tapToPlay_.Get();
        overlay = true;
    } else if (Clickable(moveOnButton_)) {
        shown = moveOnButton_.Get();  // rather than merely closing the hint
        walk = true;
    } else {
        for (const Ref<Button>& b : dismissButtons_)
            if (Clickable(b)) {
                shown = b.Get();
                break;
            }
    }
    if (!shown) {
        shownFrames_ = 0;
        return false;
    }
    ReleaseAll();
    // The hint that health is low is the game's own nudge towards the medikit.
    if (mediPackHint_ && mediPackHint_->activeInHierarchy() && Clickable(medikitButton_) &&
        medikitCooldown_ == 0) {
        if (UI::Click(*medikitButton_)) ++stats_.medikitTaps;
        medikitCooldown_ = kMedikitCooldownFrames;
    }
    if (++shownFrames_ < kReadFrames) return true;
    if (UI::Click(*shown)) {
        if (walk)
            ++stats_.arrowTaps;
        else if (overlay || shown->name() == kBeginGameButton)
            ++stats_.overlayTaps;
        else
            ++stats_.panelsClosed;
        shownFrames_ = 0;
    }
    return true;
}

bool AutoplayBot::ShownNumber(const Ref<Text>& text, float& value) const {
    const Text* t = text.Get();
    if (!Shown(t)) return false;
    // The first number in the label ("HP 57", "57", "x2").
    const std::string& s = t->text;
    const auto digit =
        std::find_if(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (digit == s.end()) return false;
    const char* first = s.data() + (digit - s.begin());
    if (digit != s.begin() && *(first - 1) == '-') --first;
    return std::from_chars(first, s.data() + s.size(), value).ec == std::errc();
}

float AutoplayBot::ShownSensitivity() const {
    const Slider* slider = sensitivity_.Get();
    if (slider && slider->value() > 0.0f) return slider->value();
    return 1.5f;  // the game's first-run setting
}

void AutoplayBot::UseMedikitWhenLow() {
    float health = 0.0f;
    if (medikitCooldown_ > 0 || !ShownNumber(healthText_, health)) return;
    if (health > settings_.lowHealth || health <= 0.0f) return;
    float medikits = 1.0f;
    if (ShownNumber(medikitText_, medikits) && medikits < 1.0f) return;
    if (!Clickable(medikitButton_)) return;
    if (UI::Click(*medikitButton_)) ++stats_.medikitTaps;
    medikitCooldown_ = kMedikitCooldownFrames;
}

void AutoplayBot::FollowArrow() {
    if (!Clickable(arrowButton_)) {
        arrowFrames_ = 0;
        return;
    }
    // Not in the middle of a fight: the arrow waits until the sights are clear.
    if (hadTargetRecently_ || ++arrowFrames_ < kReadFrames) return;
    if (UI::Click(*arrowButton_)) ++stats_.arrowTaps;
    arrowFrames_ = 0;
}

void AutoplayBot::TapWeaponButton() {
    if (weaponCooldown_ > 0) return;
    weaponCooldown_ = kWeaponCooldownFrames;
    if (Clickable(weaponButton_)) {
        if (UI::Click(*weaponButton_)) ++stats_.weaponSwitches;
    } else {
        Input::Scripted().Tap("Select Next Weapon");
        ++stats_.weaponSwitches;
    }
}

bool AutoplayBot::HoldsLauncher(const Camera& camera) const {
    // The weapon in hand is the model shown in front of the camera.
    Transform* launcher = camera.transform().Find(kLauncherName);
    if (!launcher) {
        // Weapons may hang a level deeper (a "Weapons" holder).
        for (std::size_t i = 0; i < camera.transform().childCount() && !launcher; ++i)
            launcher = camera.transform().GetChild(i)->Find(kLauncherName);
    }
    return launcher && launcher->gameObject().activeInHierarchy();
}

void AutoplayBot::Aim(float yawError, float pitchError) {
    const float sensitivity = ShownSensitivity();
    const float turn = settings_.maxTurnPerFrame;
    ScriptedInput& input = Input::Scripted();
    input.SetAxis("Mouse X", Mathf::Clamp(yawError * kAimGain, -turn, turn) / sensitivity);
    input.SetAxis("Mouse Y", Mathf::Clamp(pitchError * kAimGain, -turn, turn) / sensitivity);
}

void AutoplayBot::Search(const Camera& camera) {
    ++idleFrames_;
    ScriptedInput& input = Input::Scripted();
    if (idleFrames_ == kReloadIdleFrames && shotsSinceReload_ >= settings_.reloadAfterShots) {
        input.Tap("Reload");
        ++stats_.reloads;
        shotsSinceReload_ = 0;
    }
    if (idleFrames_ % kPostureIdleFrames == 0) input.Tap("Crouch");
    if (idleFrames_ < kHoldStillFrames) return;  // it may step out again where it was lost
    // Look round at eye level.
    const float pitch =
        std::asin(Mathf::Clamp(camera.transform().forward().y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    if ((idleFrames_ - kHoldStillFrames) % kSweepReverseFrames == kSweepReverseFrames - 1)
        searchDir_ = -searchDir_;
    Aim(static_cast<float>(searchDir_) * kSweepDegreesPerFrame / kAimGain, -pitch);
}

void AutoplayBot::Fight(const Camera& camera) {
    Sighting target;
    const bool seen = Look(camera, target);
    const bool launcher = HoldsLauncher(camera);
    if (seen && target.vehicle)
        vehicleUnseen_ = 0;
    else if (vehicleUnseen_ < kForgetVehicleFrames)
        ++vehicleUnseen_;

    if (!seen) {
        keptTarget_.Reset();
        hadTargetRecently_ = idleFrames_ < kHoldStillFrames;
        fireDownLastThink_ = false;
        Search(camera);
        return;
    }
    hasTarget_ = true;
    hadTargetRecently_ = true;
    ++stats_.framesWithTarget;
    idleFrames_ = 0;

    if (keptTarget_.Get() != target.body.Get()) {
        // A fresh enemy: a moment to react, a new wobble, and maybe a go at the head.
        keptTarget_ = target.body;
        reactionLeft_ = Draw(settings_.minReactionFrames, settings_.maxReactionFrames);
        const float wobbleX = Gaussian(0.06f);
        aimWobble_ = {wobbleX, Gaussian(0.06f)};
        aimHead_ = target.distance < kHeadAimDistance && Unit() < 0.3f;
    }

    // A vehicle in sight: cycle round to the launcher, once per level (its rocket is handed
    // out once).
    if (target.vehicle && !launcher && !rocketFired_ && launcherTaps_ < kMaxLauncherTaps &&
        weaponCooldown_ == 0) {
        TapWeaponButton();
        ++launcherTaps_;
    }

    // Aim a little off where a human thumb would; the offset scales with distance.
    const Vector3 offset =
        camera.transform().right() * aimWobble_.x + camera.transform().up() * aimWobble_.y;
    const Vector3 v = camera.WorldToViewportPoint(target.point + offset);
    const float tanHalf = std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad);
    const float aspect = Screen::width / Screen::height;
    const float yawError = std::atan((v.x - 0.5f) * 2.0f * tanHalf * aspect) * Mathf::Rad2Deg;
    const float pitchError = std::atan((v.y - 0.5f) * 2.0f * tanHalf) * Mathf::Rad2Deg;
    targetPoint_ = target.point;
    Aim(yawError, pitchError);

    if (reactionLeft_ > 0) {
        --reactionLeft_;
        return;
    }
    const float size = std::atan(target.radius / std::max(target.distance, 0.1f)) * Mathf::Rad2Deg;
    const float limit = std::max(size, settings_.fireCone);
    const bool onTarget = std::sqrt(yawError * yawError + pitchError * pitchError) < limit;
    // The rocket is kept for a vehicle seen lately; else it goes at a soldier, and the game
    // hands the gun back after the last rocket.
    if (launcher && !target.vehicle && vehicleUnseen_ < kForgetVehicleFrames) return;
    if (onTarget && !fireDownLastThink_) {
        Input::Scripted().Tap("Fire");
        ++stats_.triggerPulls;
        ++shotsSinceReload_;
        if (launcher) rocketFired_ = true;
        fireDownLastThink_ = true;
    } else {
        fireDownLastThink_ = false;
    }
}

}  // namespace sable
