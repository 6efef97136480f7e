// The weapon store's parts of the main menu, filled by the weapon store: the "WeaponsScreen"
// and the medikit "StorePanel". The menu builder makes the two objects (with their rectangles
// and backgrounds) and hands them over to be filled; `ui` is the menu's controller, for the
// back button, the coin texts and the screen's refresh (ui.weaponsScreenRefresh).
#pragma once

namespace sable {

class MainUIController;
class SceneObject;

void BuildWeaponsScreen(SceneObject& screen, MainUIController& ui);
void BuildStorePanel(SceneObject& panel, MainUIController& ui);

}  // namespace sable
