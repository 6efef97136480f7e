// The level's roll of non-player soldiers: the package's own soldiers in `Npcs`, the game's
// tactical soldiers in `EnemyNPCs`. Soldiers put their controller in on enable and take it out at
// death; the level flows walk the lists, and a soldier with nothing in sight asks the registry for
// the closest target.
//
// One registry per level scene, usually on the object "NPC Manager".
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

// Which roll a soldier goes on.
enum class NPCList { Npcs, EnemyNPCs };

class NPCRegistry : public Component {
public:
    // Weak references to the soldiers' controllers, in order of registration. A destroyed
    // soldier's entry reads empty, and Unregister empties an entry in place instead of closing
    // the gap, so a walk over a list stays valid while soldiers die during it. Check every entry.
    std::vector<Ref<Component>> Npcs;
    std::vector<Ref<Component>> EnemyNPCs;
    // Game time the registry's level began (its Awake): soldiers hold fire in the first second.
    float levelStartTime = 0.0f;

    // The game's closest-target rules: given the registry, the asking soldier's object and
    // controller, its position, its sight range and its faction, may set that soldier's target.
    using ClosestTargetChoice =
        std::function<void(NPCRegistry& registry, SceneObject& npcObj, Component& npcController,
                           Vector3 myPos, float attackRange, int myFaction)>;

    // Installs the rules every registry uses (nullptr: none; the ask then changes nothing).
    // Kept across Engine::Reset: it is code, not level state.
    static void SetClosestTargetChoice(ClosestTargetChoice choice);

    // The registry of the loaded level (the first registered, else the first found), or nullptr.
    static NPCRegistry* Instance();

    // Puts `controller` on `list`; a controller already there is not added twice (soldiers
    // register on every enable). Fills the first empty entry before growing the list, so do not
    // register from inside a walk over that list.
    void Register(Component& controller, NPCList list = NPCList::Npcs);
    // Takes `controller` off both lists (empties its entries); unknown controllers are ignored.
    void Unregister(const Component& controller);
    // Takes off every controller that sits on `npcObject` or below it.
    void Unregister(const SceneObject& npcObject);
    // Goes up on every Register and Unregister: a caller may keep its own view of the rolls
    // (say, the entries cast to their class) until it changes. Entries destroyed meanwhile read
    // empty without changing it.
    std::uint64_t version() const { return version_; }
    // Whether `controller` is on `list`.
    bool IsRegistered(const Component& controller, NPCList list) const;
    // Live soldiers on `list`.
    int Count(NPCList list) const;

    // A soldier with nothing in sight asks for the closest hostile target; runs the installed
    // rules, if any, with this registry.
    void FindClosestTarget(SceneObject& npcObj, Component& npcController, Vector3 myPos,
                           float attackRange, int myFaction);

    void Awake() override;

private:
    std::uint64_t version_ = 0;
    std::vector<Ref<Component>>& ListOf(NPCList list) {
        return list == NPCList::Npcs ? Npcs : EnemyNPCs;
    }
    const std::vector<Ref<Component>>& ListOf(NPCList list) const {
        return list == NPCList::Npcs ? Npcs : EnemyNPCs;
    }
};

}  // namespace sable
