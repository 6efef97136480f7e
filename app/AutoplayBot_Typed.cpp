// The bot in the typed levels: what it does about bombs, hostages and extraction points. It
// knows them as a player does, from the minimap's icons and the HUD (the "TARGET:" counter and
// the hold-to-act bar), and reaches them with the on-screen joystick.
#include <cmath>
#include <string_view>

#include "app/AutoplayBot.h"
#include "platform/input/input.h"
#include "platform/packages/MinimapMarker.h"
#include "platform/ui/camera.h"

namespace sable {
namespace {

constexpr std::string_view kHoldBar = "HostageRescue";
constexpr std::string_view kTargetText = "EnemyLeftText";
constexpr std::string_view kBombIcon = "bomb";
constexpr std::string_view kHostageIcon = "hostage";
constexpr std::string_view kExtractionIcon = "extraction";
// Frames with no enemy in sight before the bot leaves its post for an objective.
constexpr int kClearFrames = 45;
// The stick goes forward only once the objective is this close to straight ahead (degrees).
constexpr float kWalkCone = 25.0f;
// Metres from the objective's centre at which the body should be touching it.
constexpr float kReachDistance = 1.3f;
// Frames at a hostage without the bar coming up before the bot takes it as "not yet".
constexpr int kRefusedFrames = 45;
constexpr int kWidgetScanFrames = 120;

bool IsObjective(const MinimapMarker& marker) {
    return marker.icon == kBombIcon || marker.icon == kHostageIcon ||
           marker.icon == kExtractionIcon;
}

}  // namespace

void AutoplayBot::ResetObjectives() {
    holdBar_.Reset();
    targetText_.Reset();
    objectiveWidgets_.clear();
    objectiveFeed_.Reset();
    objective_.Reset();
    walking_ = false;
    wasHolding_ = false;
    nearFrames_ = 0;
    refusedAtTargets_ = -1;
}

void AutoplayBot::StopWalking() {
    ScriptedInput& input = Input::Scripted();
    input.SetAxis("Horizontal", 0.0f);
    input.SetAxis("Vertical", 0.0f);
    walking_ = false;
}

void AutoplayBot::PlayObjectives(const Camera& camera) {
    if ((!holdBar_ || !targetText_) && sceneFrames_ % kWidgetScanFrames == 1) {
        // Among the objects made since the last look, taken in scene order.
        objectiveFeed_.Follow([this] { objectiveWidgets_.clear(); },
                              [this](SceneObject& object) {
                                  if (object.name() == kHoldBar || object.name() == kTargetText)
                                      objectiveWidgets_.emplace_back(&object);
                              });
        for (const Ref<SceneObject>& widget : objectiveWidgets_) {
            if (!widget) continue;
            SceneObject& object = *widget;
            if (object.IsDestroyPending()) continue;
            if (object.name() == kHoldBar) holdBar_ = &object;
            if (object.name() == kTargetText) targetText_ = object.GetComponent<Text>();
        }
    }
    // The bar is up: whatever is under the bot is being defused or rescued; stand still.
    const bool holding = holdBar_ && holdBar_->activeInHierarchy();
    if (holding) {
        if (!wasHolding_) ++stats_.holds;
        wasHolding_ = true;
        nearFrames_ = 0;
        StopWalking();
        return;
    }
    wasHolding_ = false;

    float shownTargets = -1.0f;
    const bool counted = ShownNumber(targetText_, shownTargets);
    const int targetsLeft = counted ? static_cast<int>(shownTargets) : -1;

    // The nearest objective the minimap shows that the bot can do something about now.
    const Transform& eye = camera.transform();
    MinimapMarker* best = nullptr;
    float bestDistance = 0.0f;
    Vector2 bestPlace;
    for (const Ref<MinimapMarker>& ref : MinimapMarker::All()) {
        MinimapMarker* marker = ref.Get();
        if (!marker || !marker->shown || !IsObjective(*marker)) continue;
        // The extraction point counts once nobody is left to fight.
        if (marker->icon == kExtractionIcon && targetsLeft != 0) continue;
        if (marker->icon == kHostageIcon && refusedAtTargets_ >= 0 &&
            targetsLeft == refusedAtTargets_)
            continue;
        const Vector2 place = marker->MapPosition(eye, 1.0f);  // metres: x right, y ahead
        const float distance = place.magnitude();
        if (!best || distance < bestDistance) {
            best = marker;
            bestDistance = distance;
            bestPlace = place;
        }
    }
    if (!best || hadTargetRecently_ || idleFrames_ < kClearFrames) {
        StopWalking();
        return;
    }
    if (objective_.Get() != best) {
        objective_ = best;
        nearFrames_ = 0;
        ++stats_.objectiveWalks;
    }

    const float yawError = std::atan2(bestPlace.x, bestPlace.y) * Mathf::Rad2Deg;
    const float pitch = std::asin(Mathf::Clamp(eye.forward().y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    Aim(yawError, -pitch);
    ScriptedInput& input = Input::Scripted();
    input.SetAxis("Horizontal", 0.0f);
    input.SetAxis("Vertical", std::fabs(yawError) < kWalkCone ? 1.0f : 0.0f);
    walking_ = true;

    // Up against it and still no bar: a hostage that cannot be freed yet. Try again when the
    // counter has moved.
    if (bestDistance < kReachDistance && ++nearFrames_ > kRefusedFrames &&
        best->icon == kHostageIcon) {
        refusedAtTargets_ = targetsLeft;
        nearFrames_ = 0;
        StopWalking();
    }
}

}  // namespace sable
