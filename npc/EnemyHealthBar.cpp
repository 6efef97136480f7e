#include "npc/EnemyHealthBar.h"

#include <bit>
#include <cstdint>

#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "platform/core/engine.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"

namespace sable {

void EnemyHealthBar::Start() {
    if (!EnemyHealthObj) return;
    Transform* hud = nullptr;
    if (InGameController* controller = InGameController::Instance())
        if (InGameUIController* ui = controller->ref_InGameUIController.Get())
            hud = &ui->transform();
    HealthBarPanel = &Instantiate(*EnemyHealthObj, hud, false);
    if (Transform* first = HealthBarPanel->transform().GetChild(0))
        HealthBar = first->gameObject().GetComponent<Image>();
    if (Image* fill = HealthBar.Get()) fill->SetFillAmount(1.0f);
}

void EnemyHealthBar::ShowHealthbar(float health) {
    if (health > 0.0f) {
        disalbeHealth = kShowTime;
        displayHealth = true;
        if (Image* fill = HealthBar.Get()) fill->SetFillAmount(health / TotalHealth);
    } else if (Image* fill = HealthBar.Get()) {
        fill->SetFillAmount(0.0f);
    }
}

void EnemyHealthBar::LateUpdate() {
    // After every soldier's rays of the frame: moving the panel between two rays would make the
    // physics world look over every body again for the second one.
    if (!displayHealth) return;
    disalbeHealth -= Time::deltaTime();
    SceneObject* panel = HealthBarPanel.Get();
    if (panel) {
        panel->SetActive(true);
        Place();
    }
    if (disalbeHealth <= 0.0f) {
        disalbeHealth = kShowTime;
        if (panel) panel->SetActive(false);
        displayHealth = false;
    }
}

void EnemyHealthBar::Place() {
    const Camera* camera = Camera::main();
    SceneObject* panel = HealthBarPanel.Get();
    if (!camera || !panel) return;
    const Vector3 v = ViewportPoint(*camera);
    const Rect own = UI::RectOf(*panel);
    const Vector3 place{(v.x - 0.5f) * own.width + screenOffset.x,
                        (v.y - 0.5f) * own.height + screenOffset.y, screenOffset.z};
    panel->transform().SetLocalPosition(place);
    // The panel covers the canvas: moving its rectangle by the same amount draws the bar there.
    if (auto* rect = panel->GetComponent<RectTransform>()) rect->anchoredPosition = {place.x, place.y};
}

namespace {
bool SameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}
bool SameBits(Vector3 a, Vector3 b) {
    return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
}  // namespace

Vector3 EnemyHealthBar::ViewportPoint(const Camera& camera) {
    // Everything the projection reads: the camera (which one, where it is, its view angle), the
    // screen's shape, and where the bar's point is in the world.
    const std::uint64_t cameraStamp = camera.transform().worldStamp();
    const std::uint64_t ownStamp = transform().worldStamp();
    ViewMemo& m = view_;
    if (m.valid && m.camera == camera.GetHandle() && m.cameraStamp == cameraStamp &&
        m.ownStamp == ownStamp && SameBits(m.fieldOfView, camera.fieldOfView) &&
        SameBits(m.screenWidth, Screen::width) && SameBits(m.screenHeight, Screen::height) &&
        SameBits(m.offset, localOffset))
        return m.point;
    m.point = camera.WorldToViewportPoint(transform().TransformPoint(localOffset));
    m.camera = camera.GetHandle();
    m.cameraStamp = cameraStamp;
    m.ownStamp = ownStamp;
    m.fieldOfView = camera.fieldOfView;
    m.screenWidth = Screen::width;
    m.screenHeight = Screen::height;
    m.offset = localOffset;
    m.valid = true;
    return m.point;
}

void EnemyHealthBar::DestroyHealthBar() {
    displayHealth = false;
    if (SceneObject* panel = HealthBarPanel.Get()) Destroy(panel);
    HealthBarPanel.Reset();
    HealthBar.Reset();
    SetEnabled(false);
}

void EnemyHealthBar::OnDestroy() {
    // The panel lives under the HUD, not under the soldier.
    if (SceneObject* panel = HealthBarPanel.Get()) Destroy(panel);
}

}  // namespace sable
