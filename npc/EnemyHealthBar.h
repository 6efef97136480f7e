// The small health bar over a tactical soldier on the HUD: shown for 1.5 s after each hit, its
// fill the share of hit points left, following the soldier on the screen.
#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class Camera;
class Image;

class EnemyHealthBar final : public Component {
public:
    static constexpr float kShowTime = 1.5f;

    const Template* EnemyHealthObj = nullptr;  // the panel; its first child has the fill image
    Ref<SceneObject> HealthBarPanel;
    float healthPanelOffset = 0.15f;  // not used by the bar
    Ref<Image> HealthBar;
    float TotalHealth = 100.0f;
    bool displayHealth = false;
    float disalbeHealth = kShowTime;
    Vector3 localOffset{0.0f, 2.0f, 0.0f};
    Vector3 screenOffset{0.0f, 110.0f, 0.0f};

    void ShowHealthbar(float health);
    void DestroyHealthBar();
    void SetTotalHealth(float health) { TotalHealth = health; }

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void Place();
    // The camera's view of the bar's point: the last one worked out, and what it was worked out
    // from. A soldier standing and shooting under a still camera is shown at the same place
    // frame after frame, and a crowd's bars would otherwise redo the projection for each one.
    Vector3 ViewportPoint(const Camera& camera);
    struct ViewMemo {
        Handle camera;
        std::uint64_t cameraStamp = 0, ownStamp = 0;
        float fieldOfView = 0, screenWidth = 0, screenHeight = 0;
        Vector3 offset;
        Vector3 point;
        bool valid = false;
    };
    ViewMemo view_;
};

}  // namespace sable
