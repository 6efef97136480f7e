/*
 * Creates soldiers from templates, placing them at spawn points in turn and recording them in weak
 * slots. SpawnNPC does the work and ignores the limits; SpawnCycle asks CanSpawn first and then
 * waits between attempts. Freeing a slot lowers the active count but not spawnCount, so dead
 * soldiers still use up the total.
 */
#include "platform/fps/NPCSpawner.h"

#include "platform/core/log.h"

namespace sable {

SceneObject* NPCSpawner::SpawnNPC() {
    const Template* tmpl = nullptr;
    // Tries each entry once at most. With {null, A} and nextPrefab_ 0, the first try yields null
    // and moves to 1, the second takes A and wraps back to 0, so an all-null list still ends.
    for (std::size_t tries = 0; tries < npcPrefabs.size() && !tmpl; ++tries) {
        tmpl = npcPrefabs[static_cast<std::size_t>(nextPrefab_) % npcPrefabs.size()];
        nextPrefab_ = (nextPrefab_ + 1) % static_cast<int>(npcPrefabs.size());
    }
    if (!tmpl) {
        Log::Warning("NPCSpawner on '" + name() + "': no soldier template to spawn");
        return nullptr;
    }

    Vector3 position = transform().position();
    Quaternion rotation = transform().rotation();
    if (!spawnPoints.empty()) {
        const Ref<SceneObject>& point =
            spawnPoints[static_cast<std::size_t>(nextPoint_) % spawnPoints.size()];
        nextPoint_ = (nextPoint_ + 1) % static_cast<int>(spawnPoints.size());
        // A point that has been destroyed uses up its turn, and the soldier appears at the
        // spawner's own place.
        if (point) {
            position = point->transform().position();
            rotation = point->transform().rotation();
        }
    }

    SceneObject* npc = nullptr;
    {
        // The soldier must know it was spawned before its controller's OnEnable decides whether
        // to start on its own, so the receivers are told inside the construction scope.
        ConstructionScope scope;
        npc = &Instantiate(*tmpl, position, rotation);
        for (auto* receiver : npc->GetComponentsInChildren<NPCSpawnReceiver>(true))
            receiver->OnSpawnedBy(*this);
    }
    for (auto* receiver : npc->GetComponentsInChildren<NPCSpawnReceiver>(true))
        receiver->OnSpawnComplete();
    ++spawnCount;

    Ref<SceneObject>* freeSlot = nullptr;
    for (Ref<SceneObject>& entry : spawnedNpcs)
        if (!entry) {
            freeSlot = &entry;
            break;
        }
    if (freeSlot)
        *freeSlot = npc;
    else
        spawnedNpcs.emplace_back(npc);
    return npc;
}

void NPCSpawner::UnregisterSpawnedNPC(const SceneObject& npcObject) {
    for (Ref<SceneObject>& entry : spawnedNpcs) {
        SceneObject* spawned = entry.Get();
        if (spawned && npcObject.transform().IsChildOf(spawned->transform())) entry.Reset();
    }
}

int NPCSpawner::ActiveCount() const {
    int n = 0;
    // An object already marked for destruction gives up its place at once, before its reference
    // reads empty.
    for (const Ref<SceneObject>& entry : spawnedNpcs)
        if (SceneObject* o = entry.Get(); o && !o->IsDestroyPending()) ++n;
    return n;
}

bool NPCSpawner::CanSpawn() const {
    if (totalNpcsToSpawn > 0 && spawnCount >= totalNpcsToSpawn) return false;
    return ActiveCount() < maxActiveNpcs;
}

void NPCSpawner::Start() {
    if (spawnOnStart) StartRoutine(SpawnCycle());
}

Routine NPCSpawner::SpawnCycle() {
    // Being at the active limit only skips a turn; the cycle ends once the total is reached or no
    // template is found.
    while (totalNpcsToSpawn <= 0 || spawnCount < totalNpcsToSpawn) {
        if (CanSpawn() && !SpawnNPC()) co_return;  // nothing to spawn: stop asking
        co_await WaitForSeconds(spawnDelay);
    }
}

}  // namespace sable
