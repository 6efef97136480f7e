/*
 * Keeps weak references to soldiers' controllers in two lists and hands closest-target requests to
 * one replaceable rule. Registering reuses an emptied slot where there is one, and unregistering
 * empties slots in place, so the lists never shrink here. Both raise a version number that callers
 * can compare with the one they cached. The rule lives outside the registries, so it can be
 * installed before a level's registry exists.
 */
#include "platform/fps/NPCRegistry.h"

#include <utility>

#include "platform/core/engine.h"
#include "platform/core/single_service.h"

namespace sable {
namespace {

using Service = SingleService<NPCRegistry, ServiceLifetime::PerScene>;

// A function-local static is built on first use, so the rule can be set however early the caller
// runs.
NPCRegistry::ClosestTargetChoice& Choice() {
    static NPCRegistry::ClosestTargetChoice choice;
    return choice;
}

// True when `c` sits on `object` or on one of its descendants.
bool IsUnder(const Component& c, const SceneObject& object) {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (&t->gameObject() == &object) return true;
    return false;
}

}  // namespace

void NPCRegistry::SetClosestTargetChoice(ClosestTargetChoice choice) {
    Choice() = std::move(choice);
}

NPCRegistry* NPCRegistry::Instance() {
    return Service::Instance();
}

void NPCRegistry::Awake() {
    Service::Claim(this);
    levelStartTime = Time::time();
}

void NPCRegistry::Register(Component& controller, NPCList list) {
    // Raised before the duplicate check, so a call that changes nothing still makes cached views
    // refresh.
    ++version_;
    auto& entries = ListOf(list);
    Ref<Component>* freeSlot = nullptr;
    for (Ref<Component>& entry : entries) {
        Component* c = entry.Get();
        if (c == &controller) return;
        // Only remembered, because the controller may sit further on: with [empty, A], registering
        // A again must reach A and leave the gap alone.
        if (!c && !freeSlot) freeSlot = &entry;
    }
    if (freeSlot)
        *freeSlot = &controller;
    else
        entries.emplace_back(&controller);
}

void NPCRegistry::Unregister(const Component& controller) {
    ++version_;
    for (auto* entries : {&Npcs, &EnemyNPCs})
        for (Ref<Component>& entry : *entries)
            if (entry.Get() == &controller) entry.Reset();
}

void NPCRegistry::Unregister(const SceneObject& npcObject) {
    ++version_;
    for (auto* entries : {&Npcs, &EnemyNPCs})
        for (Ref<Component>& entry : *entries)
            if (Component* c = entry.Get(); c && IsUnder(*c, npcObject)) entry.Reset();
}

bool NPCRegistry::IsRegistered(const Component& controller, NPCList list) const {
    for (const Ref<Component>& entry : ListOf(list))
        if (entry.Get() == &controller) return true;
    return false;
}

int NPCRegistry::Count(NPCList list) const {
    int n = 0;
    for (const Ref<Component>& entry : ListOf(list))
        if (entry) ++n;
    return n;
}

void NPCRegistry::FindClosestTarget(SceneObject& npcObj, Component& npcController, Vector3 myPos,
                                    float attackRange, int myFaction) {
    if (const ClosestTargetChoice& choice = Choice())
        choice(*this, npcObj, npcController, myPos, attackRange, myFaction);
}

}  // namespace sable
