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
    // The roll's entries cast to soldiers (nullptr for other classes), by the handle they were
    // cast from: kept while the roll's version holds, and cast again where an entry changed.
    struct Cast {
        Handle handle;
        NpcSoldier* soldier = nullptr;
    };
    std::vector<Cast> cast;
    std::vector<RollEntry> byCell;  // sorted by cell, then order
    // Cells with a soldier in them, as the grid's bounds.
    int minX = 0, maxX = -1, minZ = 0, maxZ = -1;
};

const RollView& ViewOf(const NPCRegistry& registry, NPCList list) {
    static RollView views[2];
    RollView& view = views[list == NPCList::EnemyNPCs ? 1 : 0];
    const auto& roll = list == NPCList::EnemyNPCs ? registry.EnemyNPCs : registry.Npcs;
    if (view.registry != registry.GetHandle() || view.version != registry.version()) {
        view.registry = registry.GetHandle();
        view.version = registry.version();
        view.frame = ~std::uint64_t{0};
        view.cast.clear();
    } else if (view.frame == Time::frameCount()) {
        return view;
    }
    view.frame = Time::frameCount();
    view.byCell.clear();
    view.minX = view.minZ = std::numeric_limits<int>::max();
    view.maxX = view.maxZ = std::numeric_limits<int>::min();
    view.cast.resize(roll.size());
    for (std::size_t i = 0; i < roll.size(); ++i) {
        Component* entry = roll[i].Get();
        if (!entry) continue;
        RollView::Cast& cast = view.cast[i];
        if (cast.handle != roll[i].GetHandle()) {
            cast.handle = roll[i].GetHandle();
            cast.soldier = dynamic_cast<NpcSoldier*>(entry);
        }
        NpcSoldier* soldier = cast.soldier;
        if (!soldier || !soldier->isActiveAndEnabled()) continue;
        const Vector3 p = soldier->transform().position();
        const int x = CellCoord(p.x), z = CellCoord(p.z);
        view.minX = std::min(view.minX, x);
        view.maxX = std::max(view.maxX, x);
        view.minZ = std::min(view.minZ, z);
        view.maxZ = std::max(view.maxZ, z);
        view.byCell.push_back({CellOf(x, z), static_cast<int>(i), soldier, p});
    }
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
    // The closest hostile under `range`, the first on the roll among equally close ones. The
    // distance is looked at first: it needs only the view, while the other soldier's own flags
    // sit elsewhere in memory.
    NpcSoldier* best = nullptr;
    int bestOrder = 0;
    auto consider = [&](const RollEntry& e) {
        const float d = Vector3::Distance(e.position, myPos);
        if (!(d < range && (d < nearest || (best && d == nearest && e.order < bestOrder)))) return;
        NpcSoldier* other = e.soldier;
        if (other == me || !other->isActiveAndEnabled() || other->factionNum == myFaction) return;
        nearest = d;
        best = other;
        bestOrder = e.order;
    };
    auto cellRun = [&](const RollView& view, int x, int z) {
        const std::int64_t cell = CellOf(x, z);
        auto it = std::lower_bound(view.byCell.begin(), view.byCell.end(), cell,
                                   [](const RollEntry& e, std::int64_t c) { return e.cell < c; });
        for (; it != view.byCell.end() && it->cell == cell; ++it)
            consider(*it);
    };
    // Rings of cells round the asker's own, nearest first, until a ring lies wholly beyond the
    // closest found: a sight range of a hundred metres and more (after a hit) would otherwise
    // look at most of a big battle for every ask.
    const RollView& view = ViewOf(registry, me->RegistryList());
    if (!view.byCell.empty()) {
        const int cx = CellCoord(myPos.x), cz = CellCoord(myPos.z);
        const int x0 = std::max(CellCoord(myPos.x - range), view.minX);
        const int x1 = std::min(CellCoord(myPos.x + range), view.maxX);
        const int z0 = std::max(CellCoord(myPos.z - range), view.minZ);
        const int z1 = std::min(CellCoord(myPos.z + range), view.maxZ);
        const int rings = std::max({cx - x0, x1 - cx, cz - z0, z1 - cz});
        for (int k = 0; k <= rings; ++k) {
            // Every point of ring k lies at least k - 1 whole cells away across the ground; the
            // margin keeps a rounding of the distances from ending the search a ring early.
            if (k >= 2 && static_cast<float>(k - 1) * kCell > nearest * 1.001f + 0.01f) break;
            for (int x = std::max(cx - k, x0); x <= std::min(cx + k, x1); ++x) {
                const bool edgeColumn = x == cx - k || x == cx + k;
                if (edgeColumn) {
                    for (int z = std::max(cz - k, z0); z <= std::min(cz + k, z1); ++z)
                        cellRun(view, x, z);
                } else {
                    if (cz - k >= z0) cellRun(view, x, cz - k);
                    if (k > 0 && cz + k <= z1) cellRun(view, x, cz + k);
                }
            }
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
