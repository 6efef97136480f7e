// Sight, hearing and the registry's closest-target choice of the tactical soldiers.
#include <cmath>
#include <limits>

#include "npc/NpcSoldier.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"

namespace sable {
namespace {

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
    const auto& roll = me->RegistryList() == NPCList::EnemyNPCs ? registry.EnemyNPCs : registry.Npcs;
    for (const Ref<Component>& entry : roll) {
        auto* other = dynamic_cast<NpcSoldier*>(entry.Get());
        if (!other || other == me || !other->isActiveAndEnabled() || other->factionNum == myFaction)
            continue;
        const float d = Vector3::Distance(other->transform().position(), myPos);
        if (d < range && d < nearest) {
            nearest = d;
            best = other;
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
