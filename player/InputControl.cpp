#include "player/InputControl.h"

#include <cmath>
#include <string>
#include <string_view>

#include "menus/WeaponsStoreController.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameTutorial.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/Level_Manager.h"
#include "mission_play/PrefKeys.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/VirtualInput.h"
#include "platform/services/prefs.h"

namespace sable {
namespace {

// The agent plans from where it thinks the player is; when the body has wandered this far from
// that point (it walks at its own speed, slides along walls), the plan is started again from
// the body so the steering and the remaining distance stay the player's own.
constexpr float kAgentDriftLimit = 0.25f;

constexpr float kDefaultSensitivity = 1.5f;
constexpr float kCrouchingPromptDelay = 0.5f;
constexpr float kGrenadePromptDelay = 1.0f;

// The mission whose levels the wave flow runs; the arrival hints belong to its first level.
constexpr std::string_view kWaveMission = "Mission_1";

float Clamp1(float v) {
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

float Flat(Vector3 a, Vector3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

void InputControl::Awake() {
    if (!lookController) lookController = FindObjectOfType<FPSLook>();
}

void InputControl::Start() {
    bodyController = GetComponent<FPSBodyController>();
    player = GetComponent<FPSPlayer>();
    agent = GetComponent<NavMeshAgent>();
    if (!ref_InGameUIController) ref_InGameUIController = FindObjectOfType<InGameUIController>();
    controller_ = InGameController::Instance();
    if (NavMeshAgent* a = agent.Get()) {
        // The body walks the player; the agent only plans and steers.
        a->updatePosition = false;
        a->updateRotation = false;
        a->Stop();
        a->SetEnabled(false);
    }
}

void InputControl::Update() {
    // 1. A dead (restarting) or missing player keeps the record as it is, but never fires.
    const FPSPlayer* p = player.Get();
    if (!p || p->restarting) {
        fireHold = false;
        return;
    }
    // 2.
    if (!isAgentMove) crouchHold = VirtualInput::GetButton("Crouch");
    // 3.
    if (isAgentMove) PlayerMove();
    // 4. A hidden joystick keeps the last value it gave.
    const InGameController* controller = controller_.Get();
    const SceneObject* stick = controller ? controller->JoyStick.Get() : nullptr;
    if (stick && stick->activeInHierarchy()) {
        const Vector2 v{VirtualInput::GetAxis("Horizontal"), VirtualInput::GetAxis("Vertical")};
        const float length = v.magnitude();
        if (!(length >= deadzone) || !std::isfinite(length)) {
            moveInput = Vector2{0.0f, 0.0f};
        } else {
            // Rescaled so the stick reads 0 at the dead zone's edge and 1 at full push.
            moveInput = v * ((length - deadzone) / ((1.0f - deadzone) * length));
        }
    }
    // 5.
    moveX = Clamp1(moveXButton + moveInput.x);
    moveY = Clamp1(moveYButton + moveInput.y);
    // 6. During a walk the look follows the path (PlayerMove wrote it).
    if (!isAgentMove) {
        lookX = VirtualInput::GetAxis("Mouse X") + lookInput.x;
        lookY = VirtualInput::GetAxis("Mouse Y") + lookInput.y;
        zoomHold =
            VirtualInput::GetAxisRaw("Xbox L Trigger") > 0.1f || VirtualInput::GetButton("Zoom");
    } else {
        zoomHold = false;
    }
    // 7.
    mouseWheel = Input::GetAxis("Mouse Scroll Wheel");
    // 8. Fire works during a walk: the player may shoot on the move.
    firePress = VirtualInput::GetButtonDown("Fire");
    // 9.
    if (isAgentMove) {
        zoomPress = false;
        reloadPress = false;
    } else {
        zoomPress = VirtualInput::GetButtonDown("Zoom");
        reloadPress = VirtualInput::GetButtonDown("Reload");
    }
    // 10.
    fireModePress = Input::GetButtonDown("Fire Mode");
    proneHold = Input::GetButton("Prone");
    // 11.
    jumpHold = VirtualInput::GetButton("Jump");
    jumpPress = VirtualInput::GetButtonDown("Jump");
    // 12. Pushing the stick past the dead zone always runs.
    sprintHold = moveInput.x != 0.0f || moveInput.y != 0.0f;
    // 13.
    selectNextPress = VirtualInput::GetButtonDown("Select Next Weapon");
}

Routine InputControl::SetNavMeshAgnetPos(Ref<SceneObject> targetPos) {
    // 1. A repeated request for the same position is ignored; so is one for nothing.
    if (!targetPos || targetPos == playerLastPos) co_return;
    // 2.
    playerLastPos = targetPos;
    if (NavMeshAgent* a = agent.Get()) a->SetEnabled(true);
    co_await WaitForSeconds(0.5f);
    // 3.
    SceneObject* target = targetPos.Get();
    if (!target) co_return;
    destination_ = target->transform().position();
    if (NavMeshAgent* a = agent.Get()) {
        // A walk that arrived meanwhile has switched the agent off again.
        a->SetEnabled(true);
        a->SetDestination(destination_);
    }
    co_await WaitForSeconds(1.0f);
    // 4.
    sprintHold = true;
    isAgentMove = true;
    if (NavMeshAgent* a = agent.Get()) a->Resume();
}

void InputControl::PlayerMove() {
    NavMeshAgent* a = agent.Get();
    FPSBodyController* body = bodyController.Get();
    FPSLook* look = lookController.Get();

    if (a && a->isActiveAndEnabled()) KeepAgentWithBody(*a);
    // A walk whose path could not be planned (no mesh, nothing near the target) would never
    // arrive and would leave zoom and reload ignored for good: it ends where it stands.
    const bool canWalk = a && a->isOnNavMesh() && a->pathStatus() != NavMeshPathStatus::Invalid;
    if (canWalk && a->remainingDistance() > kArrivalDistance) {
        // 1. Walk along the path, the view swinging towards where it turns.
        const Vector3 local = Quaternion::Inverse(transform().rotation()) * a->desiredVelocity();
        moveXButton = local.x;
        moveYButton = local.z;
        lookX = local.x;
        lookY = local.y;
        if (body) {
            body->sprintActive = true;
            // The walk runs, and a running body does not stay down: a walk that starts from the
            // crouch the last arrival left stands up first, so every arrival crouches again.
            body->crouched = false;
            body->prone = false;
        }
        if (look) look->sensitivity = kWalkSensitivity;
        return;
    }
    // 2. Arrived.
    if (a) {
        a->Stop();
        a->SetEnabled(false);
    }
    moveXButton = 0.0f;
    moveYButton = 0.0f;
    isAgentMove = false;
    crouchHold = true;  // one press of crouch; the button takes over again next frame
    if (look) look->sensitivity = PlayerPrefs::GetFloat(prefkeys::Sensitivity, kDefaultSensitivity);
    // 3.
    OpenArrivalPrompt();
}

void InputControl::KeepAgentWithBody(NavMeshAgent& a) {
    const Vector3 body = transform().position();
    if (Flat(a.nextPosition(), body) <= kAgentDriftLimit) return;
    if (a.Warp(body - Vector3::up() * a.baseOffset)) {
        a.SetDestination(destination_);
        a.Resume();
    }
}

void InputControl::OpenArrivalPrompt() {
    InGameController* controller = controller_.Get();
    if (!controller || controller->levelNo != 0 || controller->SelectedMission != kWaveMission)
        return;
    const auto* flow = dynamic_cast<const Level_Manager*>(controller->WaveLevelFlow());
    InGameTutorial* tutorial = controller->GameTutorail.Get();
    if (!flow || !tutorial) return;
    if (flow->CurrentWave == 0) {
        if (PlayerPrefs::HasKey(prefkeys::TutorialPanelKey(prefkeys::TutorialPanelCrouching)))
            return;
        tutorial->StopAllRoutines();
        StartRoutine(tutorial->OpenThisPanel(std::string(prefkeys::TutorialPanelCrouching),
                                             kCrouchingPromptDelay));
    } else if (flow->CurrentWave == 2) {
        if (PlayerPrefs::HasKey(prefkeys::TutorialPanelKey(prefkeys::TutorialPanelGrenade))) return;
        crouchHold = false;  // stays standing to throw
        tutorial->StopAllRoutines();
        StartRoutine(tutorial->OpenThisPanel(std::string(prefkeys::TutorialPanelGrenade),
                                             kGrenadePromptDelay));
    }
}

void InputControl::GrenadeThrow(bool throwGrenade) {
    const WeaponsStoreController* store = WeaponsStoreController::Instance();
    const bool owned = store && store->GetGrenadeCount() > 0;
    if (owned || PlayerPrefs::GetString(prefkeys::unlockedAll) == prefvalues::True) {
        grenadeHold = throwGrenade;
        return;
    }
    grenadeHold = false;
    InGameController* controller = controller_.Get();
    if (!controller) controller = InGameController::Instance();
    if (controller)
        if (InGameUIController* hud = controller->ref_InGameUIController.Get())
            hud->OpenGrenadeVideoPanel();
}

float InputControl::AccelerateInput(float input) const {
    // Headless frames are even, so the frame time is its own smoothed value.
    return input * 0.125f * (std::fabs(input) * 8.0f) * Time::deltaTime() * 60.0f;
}

}  // namespace sable
