/*
 * Builds the tactical soldiers, and the objects they use, as resource templates, and adjusts
 * soldiers made from them. RegisterNpcTemplates ties each path to a builder. The soldier builders
 * put together components, child objects and hit zones, and load the health bar, dead body,
 * dropped rifle and rocket by path. ConfigureNpcSoldier works on a finished soldier and finds its
 * parts by component type, so one function serves both the EnemyAIController soldiers and the AI
 * one.
 */
#include "content/NpcTemplates.h"

#include <string>

#include "content/Builders.h"
#include "content/SoldierBody.h"
#include "enemies/Enemy_Animation.h"
#include "enemies/Enemy_Health.h"
#include "enemies/Enemy_Master.h"
#include "mission_play/InGameController.h"
#include "npc/AI.h"
#include "npc/EnemyAIAttack.h"
#include "npc/EnemyAIController.h"
#include "npc/EnemyAIDamage.h"
#include "npc/EnemyChar.h"
#include "npc/EnemyHealthBar.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/fps/CharacterDamage.h"
#include "platform/fps/LocationDamage.h"
#include "platform/fps/NPCAttack.h"
#include "platform/fps/RemoveBody.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/Rocket.h"
#include "platform/packages/WaypointPath.h"
#include "platform/packages/WeaponLauncher.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

using build::Child;

// Where the dead lie: the scripted soldiers' ragdoll layer, out of every soldier's sight and of
// the player's view of enemies.
constexpr int kDeadLayer = Enemy_Health::kRagdollLayer;

// A body part that never counts as level geometry for the navigation mesh.
Collider& NpcBodyPart(SceneObject& root, const SoldierBodyPart& p, int layer) {
    Collider& shape = AddSoldierBodyPart(root, p, layer);
    shape.navigationStatic = false;
    return shape;
}

// Hit zones: trigger colliders with the package's body-part damage. `withBodies` gives each a
// kinematic rigid body, so the soldier can fall as a ragdoll.
void BuildHitZones(SceneObject& root, bool withBodies) {
    for (const SoldierBodyPart& p : SoldierBodyParts()) {
        Collider& shape = NpcBodyPart(root, p, kNpcLayer);
        shape.isTrigger = true;
        SceneObject& part = shape.gameObject();
        // The rifle soldier alone asks for bodies, since it falls as a ragdoll itself. The other
        // two are swapped for the dead-body template, which brings its own.
        if (withBodies) {
            auto& body = part.AddComponent<Rigidbody>();
            body.mass = p.mass;
            body.isKinematic = true;
            body.useGravity = false;
            body.angularDrag = 3.0f;
            // Switched on when the soldier falls: standing, the zones move with the soldier as
            // plain colliders, and a crowd of soldiers does not keep the physics busy.
            body.SetEnabled(false);
        }
        auto& zone = part.AddComponent<LocationDamage>();
        zone.damageMultiplier = p.damageMultiplier;
        if (p.head)
            zone.onPlayerKill.Add([] {
                // The controller is looked up at the moment of the kill and not captured here, so
                // the template holds no pointer into a scene, and a scene without a controller
                // counts nothing.
                if (InGameController* game = InGameController::Instance()) ++game->TotalHeadShot;
            });
    }
}

// The soldiers' sounds (names and lengths of the clips the sound set provides).
void GiveVoice(NpcSoldier& soldier) {
    soldier.alertSnds = {AudioClip::Register("npc_alert_contact", 1.1f),
                         AudioClip::Register("npc_alert_enemy_spotted", 1.3f)};
    soldier.tauntSnds = {AudioClip::Register("npc_taunt_come_on", 0.9f),
                         AudioClip::Register("npc_taunt_suppressing", 1.2f)};
}

// Defaults shared by all the soldiers. It must run before the caller's own settings, which replace
// some of these: the rocket soldier raises shootRange from 20 to 30 afterwards.
void BuildCommon(SceneObject& root, NpcSoldier& soldier) {
    root.SetLayer(kNpcLayer);
    GiveVoice(soldier);
    auto& agent = root.AddComponent<NavMeshAgent>();
    agent.speed = 3.0f;
    // High against the speeds: 3 / 60 = 0.05 s to reach full speed, so a soldier starts and stops
    // almost at once instead of gliding.
    agent.acceleration = 60.0f;
    agent.stoppingDistance = 0.3f;
    agent.radius = 0.35f;
    soldier.factionNum = NpcSoldier::kEnemySide;
    soldier.eyeHeight = 1.55f;
    soldier.runSpeed = 4.0f;
    soldier.walkSpeed = 1.2f;
    soldier.shootRange = 20.0f;
    soldier.attackRange = 40.0f;
    root.AddComponent<EnemyChar>();
}

// Makes the held gun and shares it between two components: the attack gets the flash, the damage
// gets the gun itself. The flash is a child of the gun, so it lies at 0.35 + 0.5 = 0.85 along the
// soldier's z, the same point as the package soldier's muzzle.
void BuildGun(SceneObject& root, EnemyAIAttack& gun, EnemyAIDamage& damage) {
    SceneObject& held = Child(root, "Gun");
    held.transform().SetLocalPosition({0.25f, 1.3f, 0.35f});
    SceneObject& flash = Child(held, "MuzzleFlash", false);
    flash.transform().SetLocalPosition({0, 0, 0.5f});
    gun.muzzleFlash = &flash;
    damage.gunObj = &held;
}

// The main soldier; `rocket` makes the rocket soldier (dead-body swap, no ragdoll).
void BuildAISoldier(SceneObject& root, bool rocket) {
    root.AddComponent<AudioSource>().playOnAwake = false;
    root.AddComponent<Enemy_Master>();
    auto& controller = root.AddComponent<EnemyAIController>();
    BuildCommon(root, controller);
    auto& gun = root.AddComponent<EnemyAIAttack>();
    auto& damage = root.AddComponent<EnemyAIDamage>();
    // raymask is a bit mask while deadLayer is a layer index. Both come from kDeadLayer and must
    // go on naming the same layer.
    damage.raymask = 1 << kDeadLayer;
    damage.deadLayer = kDeadLayer;
    damage.removeBody = true;
    damage.bodyStayTime = 15.0f;
    damage.gunStayTime = 10.0f;
    damage.dieSound = AudioClip::Register("npc_death_cry", 1.2f);
    gun.firesnd = AudioClip::Register(rocket ? "npc_rocket_launch" : "npc_rifle_shot",
                                      rocket ? 1.0f : 0.35f);
    // Added switched off because this object is still a living soldier; BuildDeadBody leaves the
    // same component on, as its object is a corpse from the start.
    root.AddComponent<RemoveBody>().SetEnabled(false);
    auto& bar = root.AddComponent<EnemyHealthBar>();
    bar.EnemyHealthObj = Resources::Load(kNpcHealthBarPath);
    bar.localOffset = {0, 2.0f, 0};

    root.AddComponent<Enemy_Animation>();
    auto& animator = Child(root, "Body").AddComponent<Animator>();
    for (const char* name : {"Forwards", "Horizontal"})
        animator.AddParameter(name, AnimatorParameterType::Float);
    for (const char* name : {"Crouching", "Engaging", "Fire", "Sprinting"})
        animator.AddParameter(name, AnimatorParameterType::Bool);
    for (const char* name : {"Reloading", "RocketFire", "hitWhileCrouch", "Hit1", "Hit2", "Hit3"})
        animator.AddParameter(name, AnimatorParameterType::Trigger);

    BuildGun(root, gun, damage);
    // From here the two kinds part. The rocket soldier gets a launcher and a deadReplacement; the
    // rifle soldier gets zones with bodies and a gunItem to drop.
    if (rocket) {
        BuildHitZones(root, false);
        damage.deadReplacement = Resources::Load(kNpcRagdollPath);
        gun.enemyType = 1;
        gun.fireRate = 4.0f;
        gun.burstShots = 0;
        auto& launcher = Child(root, "RocketLauncher").AddComponent<WeaponLauncher>();
        launcher.gameObject().transform().SetLocalPosition({0.25f, 1.5f, 0.5f});
        launcher.rocket = Resources::Load(kNpcRocketPathRocket);
        // The owner is the soldier's root, not the launcher's child object, so a rocket is
        // credited to the soldier as a whole.
        launcher.owner = &root;
        launcher.initialSpeed = 25.0f;
        gun.RocketLauncher = &launcher;
        controller.shootRange = 30.0f;
        controller.shotDuration = 1.5f;
    } else {
        BuildHitZones(root, true);
        damage.gunItem = Resources::Load(kNpcRiflePickupPath);
        gun.enemyType = 0;
        gun.burstShots = 3;
        gun.randomShots = 3;
        gun.damage = 6.0f;
        gun.fireRate = 0.12f;
        controller.shotDuration = 0.6f;
    }
}

// Uses the same defaults and hit zones as the other soldiers but NPCAttack and CharacterDamage in
// place of their attack and damage components. The animator and the zones hang on the "Model"
// child and not on the root, and objectWithAnims must point to that child.
void BuildPackageAISoldier(SceneObject& root) {
    root.AddComponent<AudioSource>().playOnAwake = false;
    auto& controller = root.AddComponent<AI>();
    BuildCommon(root, controller);
    controller.shotDuration = 0.6f;
    auto& gun = root.AddComponent<NPCAttack>();
    gun.burstShots = 3;
    gun.randomShots = 2;
    gun.damage = 6.0f;
    gun.fireRate = 0.12f;
    gun.firesnd = AudioClip::Register("npc_rifle_shot", 0.35f);
    SceneObject& muzzle = Child(root, "Muzzle");
    muzzle.transform().SetLocalPosition({0.25f, 1.3f, 0.85f});
    gun.muzzle = &muzzle;
    auto& damage = root.AddComponent<CharacterDamage>();
    damage.hitPoints = 100.0f;
    damage.dieSound = AudioClip::Register("npc_death_cry", 1.2f);
    damage.deadReplacement = Resources::Load(kNpcRagdollPath);
    damage.removeBody = true;
    damage.bodyStayTime = 5.0f;
    SceneObject& model = Child(root, "Model");
    model.SetLayer(kNpcLayer);
    auto& animator = model.AddComponent<Animator>();
    animator.AddParameter("AnimState", AnimatorParameterType::Int);
    animator.AddParameter("Attack", AnimatorParameterType::Trigger);
    controller.objectWithAnims = &model;
    BuildHitZones(model, false);
}

// The body left behind: the same parts, loose, on the layer of the dead.
void BuildDeadBody(SceneObject& root) {
    root.AddComponent<RemoveBody>();
    for (const SoldierBodyPart& p : SoldierBodyParts()) {
        // Unlike in BuildHitZones, the parts are not made triggers and their bodies are neither
        // kinematic nor switched off, so they collide and fall as soon as the body appears.
        SceneObject& part = NpcBodyPart(root, p, kDeadLayer).gameObject();
        Rigidbody& body = part.AddComponent<Rigidbody>();
        body.mass = p.mass;
        body.angularDrag = 3.0f;
    }
}

void BuildRiflePickup(SceneObject& root) {
    // A dropped rifle shares the layer of the fallen and, like the body parts, is kept out of the
    // navigation mesh's geometry.
    root.SetLayer(kDeadLayer);
    auto& box = root.AddComponent<BoxCollider>();
    box.size = {0.08f, 0.2f, 0.9f};
    box.navigationStatic = false;
    root.AddComponent<Rigidbody>().mass = 3.5f;
}

// The bar starts inactive, so it stays hidden until other code activates it.
void BuildHealthBar(SceneObject& root) {
    // Covers the canvas, so that moving it by the soldier's place on the screen (in canvas
    // units) puts the bar at its centre over the soldier.
    root.SetActive(false);
    root.AddComponent<RectTransform>().Stretch();
    SceneObject& fill = Child(root, "Fill");
    fill.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {0, 0}, {80, 8});
    auto& image = fill.AddComponent<Image>();
    image.sprite = "EnemyHealthFill";
    image.color = Color::red();
    // Keeps the bar from catching touches or clicks meant for the HUD, since it moves across the
    // screen with its soldier.
    image.raycastTarget = false;
}

void BuildRocket(SceneObject& root) {
    auto& rocket = root.AddComponent<Rocket>();
    rocket.blast.radius = 4.0f;
    rocket.blast.damage = 30.0f;
    rocket.blast.force = 10.0f;
    // Marks the blast as not the player's. The player's rocket sets this to true and also takes
    // the player's layer out of its mask, which this one leaves alone.
    rocket.blast.fromPlayer = false;
}

}  // namespace

void ConfigureNpcSoldier(SceneObject& soldier, const NpcSoldierSetup& setup) {
    auto* controller = soldier.GetComponent<NpcSoldier>();
    // Both soldier controllers derive from NpcSoldier, so this one lookup finds either, and an
    // object without one is left untouched.
    if (!controller) return;
    if (setup.faction) controller->factionNum = *setup.faction;
    // The plain fields are written on every call, unlike the optional ones. A second call with a
    // default setup therefore ends hunting and watch and clears the patrol.
    controller->huntPlayer = setup.huntPlayer;
    controller->standWatch = setup.standWatch;
    controller->waypointGroup = setup.patrol;
    controller->patrolOnce = setup.patrolOnce;
    // Changes the sight range alone; shootRange keeps the template's 20, or 30 for the rocket
    // soldier.
    if (setup.attackRange) controller->attackRange = *setup.attackRange;
    if (setup.runSpeed) controller->runSpeed = *setup.runSpeed;
    if (auto* damage = soldier.GetComponent<EnemyAIDamage>()) {
        // Both values move together, so a soldier given 150 points starts at 150 of 150 and not at
        // 150 of the template's total.
        if (setup.hitPoints) damage->hitPoints = damage->initialHitPoints = *setup.hitPoints;
        // Must follow the line above to pass on the new health. It also runs when no hit points
        // were given, which sets the bar to the template's own value.
        if (auto* bar = soldier.GetComponent<EnemyHealthBar>()) bar->SetTotalHealth(damage->hitPoints);
        damage->isSpecialEnemy = setup.isSpecialEnemy;
        damage->removeBody = setup.removeBody;
    }
    // The package soldier's damage component. isSpecialEnemy is not passed on here, so it has no
    // effect on that soldier.
    if (auto* damage = soldier.GetComponent<CharacterDamage>()) {
        if (setup.hitPoints) damage->hitPoints = *setup.hitPoints;
        damage->removeBody = setup.removeBody;
    }
    // The rocket soldier has this component too, so a burstShots value replaces its 0. Nothing
    // here touches its launcher or the rocket's blast, which are set in their own builders.
    if (auto* gun = soldier.GetComponent<EnemyAIAttack>()) {
        if (setup.damage) gun->damage = *setup.damage;
        if (setup.inaccuracy) gun->inaccuracy = *setup.inaccuracy;
        if (setup.burstShots) gun->burstShots = *setup.burstShots;
    }
    if (auto* gun = soldier.GetComponent<NPCAttack>()) {
        if (setup.damage) gun->damage = *setup.damage;
        if (setup.inaccuracy) gun->inaccuracy = *setup.inaccuracy;
        if (setup.burstShots) gun->burstShots = *setup.burstShots;
    }
}

void RegisterNpcTemplates() {
    LayerMask::SetLayerName(kNpcLayer, "NPC");
    // The parts are registered before the soldiers whose builders load them by path, so those
    // loads can be resolved whenever a builder runs.
    Resources::Register(std::string(kNpcHealthBarPath), "NpcHealthBar", BuildHealthBar);
    Resources::Register(std::string(kNpcRagdollPath), "Soldier_DeadBody", BuildDeadBody);
    Resources::Register(std::string(kNpcRiflePickupPath), "RiflePickup", BuildRiflePickup);
    Resources::Register(std::string(kNpcRocketPathRocket), "NpcRocket", BuildRocket);
    // One builder makes both kinds; the lambdas fix its flag, because a registered builder is
    // given the root alone.
    Resources::Register(std::string(kNpcRiflePath), "Soldier_AI_Rifle",
                        [](SceneObject& root) { BuildAISoldier(root, false); });
    Resources::Register(std::string(kNpcRocketPath), "Soldier_AI_Rocket",
                        [](SceneObject& root) { BuildAISoldier(root, true); });
    Resources::Register(std::string(kNpcPackagePath), "Soldier_PackageAI",
                        BuildPackageAISoldier);
}

}  // namespace sable
