/*
 * Keeps a flat list of entries that refer to their objects through Ref, so an entry can outlast
 * its object. AddTarget sweeps out the emptied entries, while the queries merely skip objects that
 * are gone or about to be destroyed. Ids come from a counter that clearing the list does not
 * reset, so an old id never matches a newer entry.
 */
#include "platform/packages/SquadController.h"

#include <algorithm>

#include "platform/core/single_service.h"

namespace sable {
namespace {
using Service = SingleService<SquadController, ServiceLifetime::PerScene>;
}

SquadController* SquadController::currentController() {
    return Service::Instance();
}

void SquadController::Awake() {
    Service::Claim(this);
}

int SquadController::AddTarget(int teamId, SceneObject& target) {
    DropDestroyed();
    for (Target& t : targets_) {
        // Matching on the object keeps one entry per target, and a change of team leaves its place
        // in the order alone.
        if (t.object.Get() == &target) {
            t.teamId = teamId;
            return t.id;
        }
    }
    targets_.push_back({++lastId_, teamId, Ref<SceneObject>(&target)});
    return lastId_;
}

bool SquadController::RemoveTarget(int id) {
    auto it = std::find_if(targets_.begin(), targets_.end(),
                           [id](const Target& t) { return t.id == id; });
    if (it == targets_.end()) return false;
    targets_.erase(it);
    return true;
}

void SquadController::RemoveAllTargets() {
    // Cleared before the event, so a listener that queries the roll finds it empty and a target it
    // adds stays.
    targets_.clear();
    targetsRemoved.Invoke();
}

void SquadController::GetEnemyTargets(int teamId, std::vector<SceneObject*>& out) const {
    out.clear();
    for (const Target& t : targets_) {
        SceneObject* o = t.object.Get();
        if (o && !o->IsDestroyPending() && t.teamId != teamId) out.push_back(o);
    }
}

int SquadController::targetCount() const {
    int n = 0;
    for (const Target& t : targets_) {
        SceneObject* o = t.object.Get();
        n += (o && !o->IsDestroyPending()) ? 1 : 0;
    }
    return n;
}

// Destroyed targets are swept out only when the roll changes, so reading it costs nothing extra.
void SquadController::DropDestroyed() {
    std::erase_if(targets_, [](const Target& t) { return !t.object; });
}

}  // namespace sable
