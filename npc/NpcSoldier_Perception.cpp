// Sight, hearing and the registry's closest-target choice of the tactical soldiers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "npc/NpcSoldier.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"

namespace sable {
namespace {

// The registry's roll as the closest-target choice searches it: the soldiers with their
// positions, bucketed on a grid of the ground and made once per frame (and again when the roll
// changes). Every soldier asks every 0.3 s; a crowd scanning the whole roll for each ask would
// cost the square of its size. Positions stay put during the frame's routines (agents move
// later in the frame), and raw pointers stay valid within it (destruction waits for its end).
constexpr float kCell = 16.0f;  // metres of a grid cell's side
// Beyond this many cells to look at, a plain walk over the roll is cheaper.
constexpr int kMostCells = 49;

struct RollEntry {
    std::int64_t cell;
    int order;  // place on the roll: the first registered wins a tie
    NpcSoldier* soldier;
    Vector3 position;
};

std::int64_t CellOf(int x, int z) {
    return (static_cast<std::int64_t>(x) << 32) ^ static_cast<std::uint32_t>(z);
}
int CellCoord(float v) {
    return static_cast<int>(std::floor(v / kCell));
}

struct RollView {
    Handle registry;
    std::uint64_t version = ~std::uint64_t{0};
    std::uint64_t frame = ~std::uint64_t{0};
    std::vector<RollEntry> byCell;   // sorted by cell, then order
    std::vector<RollEntry> byOrder;  // the roll's order
};

const RollView& ViewOf(const NPCRegistry& registry, NPCList list) {
    static RollView views[2];
    RollView& view = views[list == NPCList::EnemyNPCs ? 1 : 0];
    if (view.registry == registry.GetHandle() && view.version == registry.version() &&
        view.frame == Time::frameCount())
        return view;
    view.registry = registry.GetHandle();
    view.version = registry.version();
    view.frame = Time::frameCount();
    view.byOrder.clear();
    const auto& roll = list == NPCList::EnemyNPCs ? registry.EnemyNPCs : registry.Npcs;
    for (std::size_t i = 0; i < roll.size(); ++i) {
        auto* soldier = dynamic_cast<NpcSoldier*>(roll[i].Get());
        if (!soldier || !soldier->isActiveAndEnabled()) continue;
        const Vector3 p = soldier->transform().position();
        view.byOrder.push_back(
            {CellOf(CellCoord(p.x), CellCoord(p.z)), static_cast<int>(i), soldier, p});
    }
    view.byCell = view.byOrder;
    std::sort(view.byCell.begin(), view.byCell.end(), [](const RollEntry& a, const RollEntry& b) {
        return a.cell != b.cell ? a.cell < b.cell : a.order < b.order;
    });
    return view;
}

bool IsUnder(const Collider& c, const SceneObject* object) {
    return object && c.transform().IsChildOf(object->transform());
}

}  // namespace

void NpcSoldier::CanSeeTarget() {
    const float now = Time::time();
    // 1. Just spawned: still finding its feet.
    if (now < spawnTime + 1.0f) return;

    // 2. A dead or switched-off target is dropped.
    const NpcSoldier* other = TargetAIComponent.Get();
    const SceneObject* current = target.Get();
    if ((other && !other->enabled()) || (current && !current->activeInHierarchy())) {
        TargetAIComponent.Reset();
        target.Reset();
        targetVisible = heardTarget = false;
        return;
    }

    // 3. Player awareness.
    FPSBodyController* body = FPSWalker.Get();
    const CharacterController* capsule = body ? body->controller() : nullptr;
    if ((factionNum != kPlayerSide || playerAttacked) && capsule) {
        const Vector3 playerPoint =
            body->transform().position() + upVec * (0.25f * capsule->height);
        const float d = Vector3::Distance(EyePoint(), playerPoint);
        if (huntPlayer) {
            AimAtPlayer();
        } else if (!heardPlayer) {
            const Weapon* weapon = nullptr;
            if (const WeaponSwitcher* switcher = PlayerWeaponsComponent.Get())
                weapon = switcher->CurrentWeapon();
            const bool targetOpen = !target || TargetIsPlayerBody() || TargetIsLeanPoint();
            if (now > body->dropTime + 2.5f && d < listenRange && targetOpen && weapon &&
                now < weapon->lastShotTime + 2.0f && !weapon->silentShots) {
                if (TargetIsLeanPoint()) {
                    targetEyeHeight = 0.0f;
                    pursueTarget = true;
                } else {
                    AimAtPlayer();
                }
                heardPlayer = true;
                timeout = now + 6.0f;
                return;
            }
        }
        if (d < attackRangeAmt) {
            if (d > 2.0f && std::fabs(body->leanAmount) > 0.1f && TargetIsPlayerBody() &&
                (attackedTime + 6.0f > now || heardPlayer) && body->leanPoint) {
                target = body->leanPoint.Get();
                targetEyeHeight = 0.0f;
            }
            if ((d < 2.0f || std::fabs(body->leanAmount) < 0.1f) && TargetIsLeanPoint())
                AimAtPlayer();
        }
    }

    // 4. Sight.
    if (!(TargetIsPlayerBody() || TargetIsLeanPoint() || TargetIsLiveSoldier())) {
        targetVisible = false;
        return;
    }
    SceneObject& t = *target.Get();
    const Vector3 eye = EyePoint();
    targetPos = t.transform().position() + t.transform().up() * targetEyeHeight;
    const Vector3 toTarget = targetPos - eye;
    targetDistance = toTarget.magnitude();
    targetDirection = targetDistance > 0.0f ? toTarget / targetDistance : transform().forward();
    if (targetDistance > attackRangeAmt) {
        targetVisible = false;
        sightBlocked = true;
        return;
    }
    Physics::RaycastNonAlloc(eye, targetDirection, hits, targetDistance, searchMask);
    sightBlocked = false;

    if (TargetIsPlayerBody()) {
        const bool alerted = huntPlayer || timeout >= now || attackedTime + 6.0f >= now ||
                             heardPlayer || (body && body->sprintActive);
        if (!alerted && Vector3::Dot(targetDirection, transform().forward()) < -0.45f) {
            sightBlocked = playerIsBehind = true;
            targetVisible = false;
            return;
        }
    }
    playerIsBehind = false;
    attackHit = false;
    const SceneObject* self = &gameObject();
    const bool friendlyToPlayer = factionNum == kPlayerSide && !playerAttacked;
    for (const RaycastHit& hit : hits) {
        const Collider& c = *hit.collider;
        if (IsUnder(c, &t)) {
            attackHit = true;
            break;
        }
        if (IsUnder(c, self)) continue;
        if (friendlyToPlayer && body &&
            (&c == body->controller() || &c == body->leanCollider.Get())) {
            sightBlocked = true;
            break;
        }
        sightBlocked = true;
        break;
    }
    if (!sightBlocked) {
        targetVisible = true;
        pursueTarget = TargetIsLeanPoint();
        return;
    }
    if (const NpcSoldier* soldier = TargetAIComponent.Get();
        soldier && !huntPlayer && soldier->attackTime > now && targetDistance < listenRange) {
        heardTarget = true;
        timeout = now + 6.0f;
    }
    targetVisible = false;
}

void NpcSoldier::ClosestTargetChoice(NPCRegistry& registry, SceneObject& /*npcObj*/,
                                     Component& npcController, Vector3 myPos, float range,
                                     int myFaction) {
    auto* me = dynamic_cast<NpcSoldier*>(&npcController);
    if (!me) return;
    float nearest = range;
    float playerDistance = std::numeric_limits<float>::infinity();
    float noticeRange = range;
    if (const FPSBodyController* body = me->FPSWalker.Get()) {
        playerDistance = Vector3::Distance(body->transform().position(), myPos);
        if (me->heardPlayer)
            noticeRange = range;
        else if (body->prone)
            noticeRange = me->sneakRangeMod * 0.75f * range;
        else if (body->crouched)
            noticeRange = me->sneakRangeMod * range;
    }

    // A hunter always goes for the player, whoever else is around.
    if (me->huntPlayer) {
        me->AimAtPlayer();
        me->TargetAIComponent.Reset();
        return;
    }
    NpcSoldier* best = nullptr;
    int bestOrder = 0;
    auto consider = [&](const RollEntry& e) {
        NpcSoldier* other = e.soldier;
        if (other == me || !other->isActiveAndEnabled() || other->factionNum == myFaction) return;
        const float d = Vector3::Distance(e.position, myPos);
        if (d < range && (d < nearest || (best && d == nearest && e.order < bestOrder))) {
            nearest = d;
            best = other;
            bestOrder = e.order;
        }
    };
    const RollView& view = ViewOf(registry, me->RegistryList());
    const int x0 = CellCoord(myPos.x - range), x1 = CellCoord(myPos.x + range);
    const int z0 = CellCoord(myPos.z - range), z1 = CellCoord(myPos.z + range);
    if (static_cast<std::int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) > kMostCells) {
        for (const RollEntry& e : view.byOrder)
            consider(e);
    } else {
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z) {
                const std::int64_t cell = CellOf(x, z);
                auto it = std::lower_bound(
                    view.byCell.begin(), view.byCell.end(), cell,
                    [](const RollEntry& e, std::int64_t c) { return e.cell < c; });
                for (; it != view.byCell.end() && it->cell == cell; ++it)
                    consider(*it);
            }
    }
    if (myFaction != kPlayerSide && playerDistance < noticeRange && playerDistance < nearest) {
        me->AimAtPlayer();
        me->TargetAIComponent.Reset();
        return;
    }
    if (!best) return;
    me->TargetAIComponent = best;
    me->targetEyeHeight = best->eyeHeight;
    me->target = &best->gameObject();
    me->lastVisibleTargetPosition =
        best->transform().position() + best->transform().up() * best->eyeHeight;
}

}  // namespace sable
