// The small health bar over a tactical soldier on the HUD: shown for 1.5 s after each hit, its
// fill the share of hit points left, following the soldier on the screen.
#pragma once

#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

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
};

}  // namespace sable
