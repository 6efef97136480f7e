/*
 * Builds the enemy templates in code: RegisterEnemyTemplates ties each resource path to a builder,
 * which gets a root object and adds its components, children and settings. One template refers to
 * another by its path, so a soldier or vehicle holds templates of its projectile, health bar and
 * remains, not finished objects. The living soldier and its ragdoll are made from one list of body
 * parts, and the vehicle and its wreck share one wheel layout, so what is left behind matches what
 * stood there. Enemy projectiles carry masks without the enemy layer.
 */
#include "content/EnemyTemplates.h"

#include <string>

#include "content/Builders.h"
#include "content/SoldierBody.h"
#include "enemies/DestroyThis.h"
#include "enemies/Enemy_Animation.h"
#include "enemies/Enemy_Attack.h"
#include "enemies/Enemy_CollisionField.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_DamageHandler.h"
#include "enemies/Enemy_Detection.h"
#include "enemies/Enemy_Health.h"
#include "enemies/Enemy_Master.h"
#include "enemies/Enemy_NavPause.h"
#include "enemies/Enemy_RagdollActivation.h"
#include "enemies/Enemy_VahicleController.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/fps/RemoveBody.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/PathFollower.h"
#include "platform/packages/Rocket.h"
#include "platform/packages/SquadBullet.h"
#include "platform/packages/WeaponLauncher.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

using build::Child;

constexpr int kIgnoreRaycastLayer = 2;
// Enemy fire passes through every enemy: no soldier shoots a comrade in the back.
constexpr int kEnemyFireMask = Physics::DefaultRaycastLayers & ~(1 << kEnemyLayer);

// Looks a template up when a builder runs. An unregistered path gives a null pointer, which goes
// into the component's field as it is, so a path loaded here has to be one that
// RegisterEnemyTemplates covers.
const Template* Load(std::string_view path) {
    return Resources::Load(path);
}

// The body model: an animator that declares every parameter the soldiers' events set.
void BuildBodyModel(SceneObject& root) {
    auto& animator = Child(root, "Body").AddComponent<Animator>();
    for (const char* name : {"Forwards", "Horizontal"})
        animator.AddParameter(name, AnimatorParameterType::Float);
    for (const char* name : {"Crouching", "Engaging", "Fire", "Sprinting"})
        animator.AddParameter(name, AnimatorParameterType::Bool);
    for (const char* name : {"Reloading", "RocketFire", "hitWhileCrouch", "Hit1", "Hit2", "Hit3"})
        animator.AddParameter(name, AnimatorParameterType::Trigger);
}

// Living hit zones: trigger colliders on kinematic limbs, so the soldier's agent walks them
// through the world; at death the ragdoll activation makes them solid and physical.
void BuildHitZones(SceneObject& root, Enemy_Health& health) {
    for (const SoldierBodyPart& p : SoldierBodyParts()) {
        Collider& shape = AddSoldierBodyPart(root, p, kEnemyLayer);
        shape.isTrigger = true;
        SceneObject& part = shape.gameObject();
        auto& body = part.AddComponent<Rigidbody>();
        // A kinematic body ignores forces, so the mass has no effect while the soldier lives; it
        // counts once the limb is made physical.
        body.mass = p.mass;
        body.isKinematic = true;
        body.useGravity = false;
        auto& zone = part.AddComponent<Enemy_DamageHandler>();
        // The zones share the one health component on the root, so hits on different limbs draw on
        // the same hit points; the multiplier and the head flag set the zones apart.
        zone.EnemyHealth = &health;
        zone.damageMultiplier = p.damageMultiplier;
        zone.isItHeadShot = p.head;
        part.AddComponent<Enemy_RagdollActivation>();
    }
    // Heavy things that strike the soldier pause its navigation. Out of the player's rays, so
    // it never takes a shot meant for a zone.
    SceneObject& field = Child(root, "CollisionField");
    field.SetLayer(kIgnoreRaycastLayer);
    // Centred 1 above the root with a radius of 0.7, the sphere spans heights 0.3 to 1.7, clear of
    // the ground, and is twice as wide as the agent's radius of 0.35.
    field.transform().SetLocalPosition({0, 1.0f, 0});
    auto& trigger = field.AddComponent<SphereCollider>();
    trigger.radius = 0.7f;
    trigger.isTrigger = true;
    auto& fieldBody = field.AddComponent<Rigidbody>();
    fieldBody.isKinematic = true;
    fieldBody.useGravity = false;
    field.AddComponent<Enemy_CollisionField>();
}

// The soldier both variants share; `rocket` makes the rocket-launcher soldier.
void BuildSoldier(SceneObject& root, bool rocket) {
    // Order matters below: the health component has to exist before BuildHitZones points the zones
    // at it, and the zones before the search for "Head".
    root.SetLayer(kEnemyLayer);
    root.AddComponent<Enemy_Master>();
    auto& agent = root.AddComponent<NavMeshAgent>();
    agent.speed = 1.0f;
    agent.acceleration = 8.0f;
    agent.stoppingDistance = 0.3f;
    agent.radius = 0.35f;
    root.AddComponent<AudioSource>().playOnAwake = false;

    auto& controller = root.AddComponent<Enemy_Controller>();
    controller.loopType = LoopType::AI;
    controller.WalkSpeed = 1.0f;
    controller.RunningSpeed = 4.0f;
    controller.PausedTime = {1.0f, 3.0f};
    controller.AttackDelay = {1.0f, 2.0f};
    controller.FireDelay = {2.0f, 4.0f};
    controller.Hide_And_Fire = {TacticCode::DuckAndFire, TacticCode::DuckAndWait,
                                TacticCode::MoveOn};
    controller.AlertTime = 0.5f;

    auto& health = root.AddComponent<Enemy_Health>();
    health.enemyHealth = 100.0f;
    health.EnemyHealthObj = Load(kEnemyHealthBarPath);
    health.deadReplacement = Load(kSoldierRagdollPath);
    health.removeBody = true;
    health.localOffset = {0, 2.0f, 0};

    root.AddComponent<Enemy_Animation>();
    BuildBodyModel(root);
    BuildHitZones(root, health);

    SceneObject& muzzle = Child(root, "BulletSpawn");
    muzzle.transform().SetLocalPosition({0.25f, 1.4f, 0.5f});
    // Built hidden, and under the muzzle so that it moves with it. The controller and, at the end
    // of this method, Enemy_Attack both get this same object.
    SceneObject& flash = Child(muzzle, "MuzzleFlash", false);
    controller.bulletSpawn = &muzzle;
    controller.BulletMuzzle = &flash;

    if (rocket) {
        // The launcher has an object of its own but fires from the muzzle both variants share. The
        // rifle settings of the other branch are not made for this soldier, which leaves fields
        // such as bulletObject at their defaults.
        auto& launcher = Child(root, "RocketLauncher").AddComponent<WeaponLauncher>();
        launcher.rocket = Load(kEnemyRocketPath);
        launcher.muzzle = &muzzle;
        // The soldier fires: its rockets leave its own body behind and name it in their blast.
        launcher.owner = &root;
        launcher.initialSpeed = 25.0f;
        controller.isRocketLauncher = true;
        controller.RocketLauncher = &launcher;
        controller.onStartFiring = false;
    } else {
        controller.bulletObject = Load(kEnemyBulletPath);
        controller.FireSound = AudioClip::Register("SoldierRifle_Shot", 0.3f);
        controller.FireRate = 0.15f;
        controller.fireClip = 20;
        controller.CanReload = true;
        controller.ReloadDelay = 1.5f;
        controller.Damage = 4.0f;
        controller.inaccuracy = 2.0f;
    }

    // Looks among the limbs that BuildHitZones has added. Without a child named "Head" the pointer
    // stays null, and the detection gets null.
    SceneObject* head = nullptr;
    if (Transform* t = root.transform().Find("Head")) head = &t->gameObject();
    auto& detection = root.AddComponent<Enemy_Detection>();
    detection.head = head;
    // Layers are numbers while a mask holds one bit per layer, hence the shift; sightLayer below
    // joins two such bits.
    detection.playerLayer = LayerMask(1 << kEnemyTargetLayer);
    // Walls on the default layer hide the player; the soldiers' own zones never do.
    detection.sightLayer = LayerMask((1 << 0) | (1 << kEnemyTargetLayer));
    root.AddComponent<Enemy_NavPause>();
    root.AddComponent<Enemy_Attack>().muzzleFlash = &flash;
}

constexpr float kRagdollAngularDrag = 3.0f;

// The body left behind: the same parts, loose, on the ragdoll layer the death push looks for.
void BuildSoldierRagdoll(SceneObject& root) {
    // Unlike BuildHitZones, this sets neither isTrigger nor isKinematic, so the limbs fall and
    // come to lie on the ground.
    root.AddComponent<RemoveBody>();
    for (const SoldierBodyPart& p : SoldierBodyParts()) {
        SceneObject& part = AddSoldierBodyPart(root, p, Enemy_Health::kRagdollLayer).gameObject();
        Rigidbody& body = part.AddComponent<Rigidbody>();
        body.mass = p.mass;
        // The limbs are loose (no joints hold them), so a head or an arm would roll on and on;
        // damping lets a body come to rest and sleep.
        body.angularDrag = kRagdollAngularDrag;
    }
}

// The fill is added before the frame, so the frame lies over it. build::Fill stretches an image
// over the whole bar and has no link to the child called "Fill".
void BuildEnemyHealthBar(SceneObject& root) {
    // Hidden until the soldier's first hit shows it.
    root.SetActive(false);
    build::Place(root, {0.5f, 0.5f}, {0, 0}, {90, 10});
    Image& fill = Child(root, "Fill").AddComponent<Image>();
    fill.sprite = "EnemyHealthFill";
    fill.color = {0.9f, 0.15f, 0.1f, 1.0f};
    // The bar only shows a value; with raycastTarget off it does not take taps meant for the
    // controls.
    fill.raycastTarget = false;
    build::Fill(fill.gameObject());
    Image& frame = Child(root, "Frame").AddComponent<Image>();
    frame.sprite = "EnemyHealthFrame";
    frame.raycastTarget = false;
    build::Fill(frame.gameObject());
}

// Here the background comes first, as it would otherwise cover the fill.
void BuildVehicleHealthBar(SceneObject& root) {
    root.SetActive(false);
    build::Place(root, {0.5f, 0.5f}, {0, 0}, {140, 14});
    Image& back = Child(root, "Background").AddComponent<Image>();
    back.sprite = "VehicleHealthBack";
    back.color = {0.1f, 0.1f, 0.1f, 0.8f};
    back.raycastTarget = false;
    build::Fill(back.gameObject());
    Image& fill = Child(root, "Fill").AddComponent<Image>();
    fill.sprite = "VehicleHealthFill";
    fill.color = {0.95f, 0.55f, 0.1f, 1.0f};
    fill.raycastTarget = false;
    build::Fill(fill.gameObject());
}

void BuildEnemyBullet(SceneObject& root) {
    auto& bullet = root.AddComponent<SquadBullet>();
    // At 80 units a second for 2 seconds, a bullet flies at most 160 units.
    bullet.speed = 80.0f;
    bullet.lifeTime = 2.0f;
    bullet.hitMask = kEnemyFireMask;
}

void BuildEnemyRocket(SceneObject& root) {
    auto& rocket = root.AddComponent<Rocket>();
    rocket.hitMask = kEnemyFireMask;
    rocket.blast.radius = 4.0f;
    rocket.blast.damage = 35.0f;
    rocket.blast.force = 10.0f;
    // The blast starts from AllLayers but the flight mask above from DefaultRaycastLayers, so an
    // explosion can reach layers that do not stop the rocket itself. Both clear the enemy bit, 1
    // << 12.
    rocket.blast.layerMask = Physics::AllLayers & ~(1 << kEnemyLayer);
    rocket.blast.fromPlayer = false;
}

// Names and positions go together by index, and both the vehicle and its wreck read them, so the
// wreck's wheels start where the vehicle's were. Another number of wheels also means changing the
// loops that count to 4.
const char* const kWheelNames[] = {"Wheel_FL", "Wheel_FR", "Wheel_RL", "Wheel_RR"};
const Vector3 kWheelPositions[] = {
    {-1.1f, 0.45f, 1.6f}, {1.1f, 0.45f, 1.6f}, {-1.1f, 0.45f, -1.6f}, {1.1f, 0.45f, -1.6f}};

void BuildVehicle(SceneObject& root) {
    root.SetLayer(kEnemyLayer);
    auto& hull = root.AddComponent<BoxCollider>();
    hull.center = {0, 1.0f, 0};
    hull.size = {2.5f, 2.0f, 5.0f};
    // Moved by its path follower, never by physics, and kept out of the navigation mesh.
    auto& body = root.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    body.mass = 3000.0f;

    auto& follower = root.AddComponent<PathFollower>();
    follower.speed = 6.0f;
    follower.orientToPath = true;
    follower.moveToPath = true;

    SceneObject& turret = Child(root, "Turret");
    turret.transform().SetLocalPosition({0, 2.1f, 0});
    SceneObject& firePoint = Child(turret, "FirePoint");
    // Relative to the turret, so rockets leave at height 2.1 + 0.3 = 2.4, above the hull's top at
    // 2, and the point swings round as the turret turns.
    firePoint.transform().SetLocalPosition({0, 0.3f, 2.0f});
    auto& launcher = firePoint.AddComponent<WeaponLauncher>();
    launcher.rocket = Load(kEnemyRocketPath);
    launcher.muzzle = &firePoint;
    launcher.owner = &root;
    launcher.initialSpeed = 25.0f;

    for (int i = 0; i < 4; ++i)
        Child(root, kWheelNames[i]).transform().SetLocalPosition(kWheelPositions[i]);

    auto& vehicle = root.AddComponent<Enemy_VahicleController>();
    vehicle.Explosion = Load(kVehicleExplosionPath);
    vehicle.DeadVahicle = Load(kVehicleWreckPath);
    vehicle.EnemyHealthObj = Load(kVehicleHealthBarPath);
    // Health and fireDelay are defaults that PlaceEnemyVehicle replaces when the level data gives
    // them; it also sets AlertDelay to 0 and takes the follower's speed from the data.
    vehicle.enemyHealth = 300.0f;
    vehicle.WeaponLauncher = &launcher;
    vehicle.Turret = &turret;
    vehicle.AlertDelay = 2.0f;
    vehicle.fireDelay = 3.0f;
}

// Same hull as BuildVehicle, but the body is not kinematic, so physics moves the wreck.
void BuildVehicleWreck(SceneObject& root) {
    auto& hull = root.AddComponent<BoxCollider>();
    hull.center = {0, 1.0f, 0};
    hull.size = {2.5f, 2.0f, 5.0f};
    auto& body = root.AddComponent<Rigidbody>();
    body.mass = 3000.0f;
    auto& wreck = root.AddComponent<DestroyThis>();
    for (int i = 0; i < 4; ++i) {
        SceneObject& wheel = Child(root, kWheelNames[i]);
        wheel.transform().SetLocalPosition(kWheelPositions[i]);
        auto& tyre = wheel.AddComponent<CapsuleCollider>();
        tyre.radius = 0.45f;
        // Twice the radius, which leaves the capsule no straight part: the tyre is in effect a
        // ball of radius 0.45, and at height 0.45 it just touches the ground.
        tyre.height = 0.9f;
        tyre.direction = 0;
        // A body of its own lets each wheel move apart from the hull, and the Wheels list gives
        // DestroyThis a hold on them.
        wheel.AddComponent<Rigidbody>().mass = 40.0f;
        wreck.Wheels.emplace_back(&wheel);
    }
}

// The flash and bang of a destroyed vehicle: an effect that clears itself away.
void BuildVehicleExplosion(SceneObject& root) {
    root.AddComponent<AudioSource>();
    root.AddComponent<DestroyThis>().DestoryTime = 3.0f;
}

}  // namespace

// Each template comes after the ones its builder loads: health bar, bullet, rocket and ragdoll
// before the soldiers, and the vehicle last. Keep to that order when adding one.
void RegisterEnemyTemplates() {
    LayerMask::SetLayerName(kEnemyLayer, "Enemy");
    Resources::Register(std::string(kEnemyHealthBarPath), "EnemyHealthBar", BuildEnemyHealthBar);
    Resources::Register(std::string(kEnemyBulletPath), "EnemyBullet", BuildEnemyBullet);
    Resources::Register(std::string(kEnemyRocketPath), "EnemyRocket", BuildEnemyRocket);
    Resources::Register(std::string(kSoldierRagdollPath), "Soldier_Ragdoll", BuildSoldierRagdoll);
    // A registered builder takes only the root, so both soldier variants wrap BuildSoldier to fix
    // its rocket argument.
    Resources::Register(std::string(kRifleSoldierPath), "Soldier_Rifle",
                        [](SceneObject& root) { BuildSoldier(root, false); });
    Resources::Register(std::string(kRocketSoldierPath), "Soldier_RocketLauncher",
                        [](SceneObject& root) { BuildSoldier(root, true); });
    Resources::Register(std::string(kVehicleHealthBarPath), "VehicleHealthBar",
                        BuildVehicleHealthBar);
    Resources::Register(std::string(kVehicleWreckPath), "EnemyVehicle_Wreck", BuildVehicleWreck);
    Resources::Register(std::string(kVehicleExplosionPath), "VehicleExplosion",
                        BuildVehicleExplosion);
    Resources::Register(std::string(kEnemyVehiclePath), "EnemyVehicle", BuildVehicle);
}

}  // namespace sable
