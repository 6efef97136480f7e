// What the autoplay bot adds for the levels with tactical soldiers (survival, bonus, typed
// levels that place them): they look like soldiers to a player, so the bot counts their shapes
// as enemies beside those of the "Enemy" layer. The fallen lie on another layer and are not
// fought.
#pragma once

namespace sable {

// The layer mask of the tactical soldiers' shapes ("NPC"); 0 when no layer has that name.
int TacticalSoldierLayerMask();

}  // namespace sable
