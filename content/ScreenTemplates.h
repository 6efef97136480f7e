// The in-level screens loaded from resources by the HUD — "PrefabUI/PausePanel",
// "PrefabUI/MissionFailed", "PrefabUI/MissionCompleted" — and the pop-up that brings its own
// canvas, "PrefabUI/GenericPopUp".
#pragma once

namespace sable {

// Registers the four templates at their resource paths (replacing any registered before).
void RegisterScreenTemplates();

}  // namespace sable
