/*
 * Keeps a HUD text in step with the player's health by polling it each frame.
 */
#include "content/PlayerHealthText.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/math.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/ui/ui.h"

namespace sable {

void PlayerHealthText::Awake() {
    if (!healthText) healthText = GetComponent<Text>();
}

void PlayerHealthText::Update() {
    const FPSPlayer* p = player.Get();
    Text* text = healthText.Get();
    if (!p || !text) return;
    const int hitPoints = Mathf::ToIntSaturated(std::round(std::max(p->hitPoints, 0.0f)));
    // shown_ starts at -1, which the clamp to 0 rules out, so the first value is written even when
    // it is 0.
    if (hitPoints == shown_) return;
    shown_ = hitPoints;
    text->text = std::to_string(hitPoints);
}

}  // namespace sable
