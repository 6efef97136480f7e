// The player's weapon switcher: an ordered list of weapon objects (a weapon's position in it is
// its switcher index), the weapon shown at spawn, the timed switch between weapons, and
// grenade throwing from the stock kept in the preferences store.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

class Weapon;

class WeaponSwitcher : public Component {
public:
    // Preferences key of the grenade stock, and the key whose value "true" lets grenades be
    // thrown without taking from it.
    static constexpr std::string_view kGrenadeCountKey = "totalGrenades";
    static constexpr std::string_view kUnlockedAllKey = "unlockedAll";

    // --- settings ---
    // The weapon objects in switcher order. Left empty, it is filled at Awake with the direct
    // children that carry a Weapon, in child order (CollectWeapons).
    std::vector<Ref<SceneObject>> weaponOrder;
    // Switcher index of the weapon shown when the player spawns (read at Start); an index
    // outside the list shows the first weapon.
    int firstWeapon = 0;
    // Game seconds between hiding one weapon and showing the next.
    float switchTime = 0.5f;
    // What a thrown grenade is: instantiated in front of the main camera, its rigid body (if
    // any) sent along the view at grenadeThrowSpeed (world units per second).
    const Template* grenadeTemplate = nullptr;
    float grenadeThrowSpeed = 15.0f;
    // When set, throws the grenade instead (from a point in front of the view, along it): the
    // weapon kit's thrower does, naming the player as the thrower.
    std::function<void(WeaponSwitcher&, Vector3 origin, Vector3 direction)> launchGrenade;
    // Game seconds that must pass between two throws.
    float grenadeInterval = 1.0f;
    // The component carrying the input record; found on the player at Start when unset.
    Ref<Component> inputSource;

    // --- state ---
    // Switcher index of the weapon in hand (-1 before the first is shown). During a switch it
    // still names the weapon being put away.
    int currentWeapon = -1;
    // A switch is under way: no weapon is shown.
    bool switching = false;
    // Game time of the last throw; long ago before the first.
    float lastGrenadeTime = -1000.0f;

    // --- hooks ---
    // After a grenade is thrown, with the stock left (the HUD refreshes its count).
    Event<int> onGrenadeCountChanged;
    // After a switch ends, with the new switcher index.
    Event<int> onWeaponSelected;

    // Fills weaponOrder from the children when it is empty. Safe to call more than once (a
    // caller that reads the list at creation, before this Awake, may call it first).
    void CollectWeapons();
    // The Weapon of the weapon at `index`, or nullptr (no such index, destroyed, none on it).
    Weapon* WeaponAt(int index) const;
    // The Weapon in hand, or nullptr (during a switch, or none).
    Weapon* CurrentWeapon() const;
    // Switcher index of the first weapon object of that name, or -1.
    int IndexOf(std::string_view weaponName) const;

    // The timed switch to `index`: every shown weapon of the list is hidden, `switchTime` game
    // seconds pass, then the weapon at `index` is shown and becomes currentWeapon. Run it on the
    // switcher or on the caller (StartRoutine(switcher.SelectWeapon(i))). An index outside the
    // list or naming a destroyed object ends it at once and changes nothing; asking for the
    // weapon already in hand only makes sure it is shown.
    Routine SelectWeapon(int index);
    // Shows the weapon at `index` at once (hiding the others), as the spawn does.
    void ShowWeaponNow(int index);

    // Throws one grenade when the stock allows it (more than 0 left, or "unlockedAll" is
    // "true", which throws without taking one) and grenadeInterval has passed; true when
    // thrown. Takes one from the stock and raises onGrenadeCountChanged.
    bool ThrowGrenade();

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    bool grenadeWasHeld_ = false;
};

}  // namespace sable
