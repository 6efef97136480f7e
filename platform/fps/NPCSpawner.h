// Brings soldiers into a level from object templates over time: at most `maxActiveNpcs` alive at
// once, `totalNpcsToSpawn` in all. A soldier that dies calls UnregisterSpawnedNPC so another can
// take its place; one that is destroyed frees its place by itself.
//
// The soldier's components learn that a spawner made them before they awake: every component of
// the new object tree that implements NPCSpawnReceiver gets OnSpawnedBy (the controllers set
// their `spawned` flag and remember the spawner there).
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

class NPCSpawner;

// Implemented by a soldier's components that need to know the spawner that created them.
class NPCSpawnReceiver {
public:
    virtual ~NPCSpawnReceiver() = default;
    // Called once, after the template's builder ran and before Awake.
    virtual void OnSpawnedBy(NPCSpawner& spawner) = 0;
    // Called once the new soldier has awoken and been enabled at its spawn point: it may start
    // its own behaviour now (its fields may still be set by the spawner's caller this frame).
    virtual void OnSpawnComplete() {}
};

class NPCSpawner : public Component {
public:
    // Settings (editor values).
    std::vector<const Template*> npcPrefabs;  // used in turn; null entries are skipped
    // Where soldiers appear, used in turn; none: the spawner's own place.
    std::vector<Ref<SceneObject>> spawnPoints;
    int maxActiveNpcs = 4;     // alive at once
    int totalNpcsToSpawn = 0;  // in all; 0 or less: no limit
    float spawnDelay = 5.0f;   // game seconds between two spawns
    bool spawnOnStart = true;  // run the spawn cycle from Start; otherwise only SpawnNPC spawns

    // State.
    // The soldiers this spawner made that are still counted (empty entries: freed places).
    std::vector<Ref<SceneObject>> spawnedNpcs;
    int spawnCount = 0;  // soldiers made so far

    // Makes one soldier now at the next spawn point, whatever the limits; nullptr when there is
    // no template. Counts towards spawnCount.
    SceneObject* SpawnNPC();
    // Frees the place of the soldier `npcObject` (or the soldier that `npcObject` is part of).
    // Unknown objects are ignored.
    void UnregisterSpawnedNPC(const SceneObject& npcObject);
    // The same for the soldier whose controller is `controller`.
    void UnregisterSpawnedNPC(const Component& controller) {
        UnregisterSpawnedNPC(controller.gameObject());
    }
    // Soldiers alive and counted.
    int ActiveCount() const;
    // Whether the cycle may spawn another soldier now (below both limits).
    bool CanSpawn() const;

    void Start() override;

private:
    Routine SpawnCycle();
    int nextPrefab_ = 0;
    int nextPoint_ = 0;
};

}  // namespace sable
