// The squad-AI package's global controller: the level's roll of what its soldiers may fight.
//
// Whatever can be fought (the player, soldiers of every side) is put on the roll with its team;
// a squad soldier looking for something to fight asks for the targets of the other teams. When a
// level switches its soldiers off, RemoveAllTargets empties the roll so nobody fights on.
//
// One controller per level scene; currentController() finds it.
#pragma once

#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class SquadController : public Component {
public:
    // One entry of the roll. `object` reads empty once the target is destroyed.
    struct Target {
        int id = 0;      // > 0, unique for this controller's life
        int teamId = 0;  // targets of other teams are enemies
        Ref<SceneObject> object;
    };

    // The level's controller (the first claimed, else the first found), or nullptr.
    static SquadController* currentController();

    // Puts `target` on the roll for `teamId` and returns its id. A target already on the roll
    // keeps its id and takes the new team.
    int AddTarget(int teamId, SceneObject& target);
    // Takes the entry with `id` off the roll; false when there is none.
    bool RemoveTarget(int id);
    // Empties the roll and raises `targetsRemoved`. Soldiers then find nothing to fight until
    // targets are added again.
    void RemoveAllTargets();

    // Replaces the contents of `out` with the live targets whose team differs from `teamId`, in
    // the order they were added. Does not allocate once `out` has grown to the roll's size.
    void GetEnemyTargets(int teamId, std::vector<SceneObject*>& out) const;
    // Live targets on the roll (destroyed ones are not counted).
    int targetCount() const;
    // The roll as it stands; entries of destroyed targets read empty. Transient: do not store.
    const std::vector<Target>& targets() const { return targets_; }

    // Raised by RemoveAllTargets, so soldiers drop what they are fighting at once instead of at
    // their next look round.
    Event<> targetsRemoved;

    void Awake() override;

private:
    void DropDestroyed();
    std::vector<Target> targets_;
    int lastId_ = 0;
};

}  // namespace sable
