#include "content/PlayerTemplate.h"

#include <string>

#include "content/Builders.h"
#include "mission_play/InGameController.h"
#include "mission_play/Player_Health.h"
#include "mission_play/Player_Master.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/ui/camera.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSCameraAnimation.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/FPSSights.h"
#include "platform/fps/FPSWeaponSway.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponEffects.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/Grenade.h"
#include "platform/packages/GrenadeThrower.h"
#include "platform/packages/KitPlayerController.h"
#include "platform/packages/RaycastFirer.h"
#include "platform/packages/Rocket.h"
#include "platform/packages/WeaponSelector.h"
#include "platform/physics/physics.h"
#include "player/CameraControl.h"
#include "player/FPSWeaponShellHandle.h"
#include "player/InputControl.h"
#include "player/knife.h"

namespace sable {
namespace {

using build::Child;

// Cartridges a belt-fed gun shows on its belt: the last shots empty it visibly.
constexpr int kBeltCartridges = 8;

void BuildHandGrenade(SceneObject& root) {
    Rigidbody& body = root.AddComponent<Rigidbody>();
    body.mass = 0.4f;
    root.AddComponent<SphereCollider>().radius = 0.06f;
    root.AddComponent<Grenade>();
}

void BuildPlayerRocket(SceneObject& root) {
    Rocket& rocket = root.AddComponent<Rocket>();
    rocket.speed = 40.0f;
    rocket.blast.radius = 5.0f;
    rocket.blast.damage = 150.0f;
    rocket.blast.force = 20.0f;
    rocket.blast.upwardsModifier = 1.0f;
    // The player's own blast spares the player.
    rocket.blast.layerMask = Physics::AllLayers & ~(1 << kPlayerLayer);
    rocket.blast.fromPlayer = true;
}

// The gun whose model carries an ammunition belt.
void AddBelt(SceneObject& gun) {
    FPSWeaponShellHandle& shells = gun.AddComponent<FPSWeaponShellHandle>();
    shells.isBeltShell = true;
    SceneObject& belt = Child(gun, "Belt");
    for (int i = 0; i < kBeltCartridges; ++i)
        shells.BeltShells.emplace_back(&Child(belt, "BeltShell" + std::to_string(i)));
}

// A weapon model showing one round: the pistol's chambered cartridge, the launcher's rocket.
void AddShownRound(SceneObject& weapon, std::string name, bool rocket) {
    FPSWeaponShellHandle& shells = weapon.AddComponent<FPSWeaponShellHandle>();
    (rocket ? shells.isRocket : shells.isSingleShell) = true;
    shells.Shell = &Child(weapon, std::move(name));
}

// The kit's knife on the "Knife" weapon object, laid out as the knife expects it.
void AddKnife(SceneObject& object, SceneObject& player, Camera& main, Camera& weaponView) {
    knife& k = object.AddComponent<knife>();
    object.AddComponent<Animation>();
    k.player = &player;
    k.myAudioSource = &object.AddComponent<AudioSource>();
    k.fireAudioSource = &object.AddComponent<AudioSource>();
    k.myAudioSource->playOnAwake = false;
    k.fireAudioSource->playOnAwake = false;
    k.weaponcamera = &weaponView;
    // The knife eases the views to its own angles; these keep them as the other weapons have them.
    k.normalFOV = main.fieldOfView;
    k.weaponnormalFOV = weaponView.fieldOfView;

    SceneObject& ray = Child(object, "KnifeRay");
    RaycastFirer& firer = ray.AddComponent<RaycastFirer>();
    firer.owner = &player;
    k.rayfirer = &ray;

    SceneObject& hand = Child(object, "GrenadeHand", false);
    GrenadeThrower& thrower = hand.AddComponent<GrenadeThrower>();
    thrower.grenade = Resources::Load(kHandGrenadePath);
    thrower.throwPoint = &hand;
    thrower.owner = &player;
    hand.AddComponent<Animation>();
    k.grenadethrower = &hand;
}

// The rifles the store sells. A level hands out no ammunition, so the reserve must last a whole
// level of the campaign: the first-run gun carries twenty magazines.
struct GunStats {
    std::string_view name;
    int magazine;
    int reserve;
    float fireRate;  // seconds between shots
    float damage;    // per ray
    float spread;    // cone half-angle, degrees
};
constexpr GunStats kGuns[] = {
    {"smg-1", 30, 600, 0.10f, 20.0f, 0.5f},
    {"AK47", 30, 600, 0.12f, 28.0f, 0.8f},
    {"M4", 30, 600, 0.09f, 24.0f, 0.4f},
};
const GunStats* FindGun(std::string_view name) {
    for (const GunStats& gun : kGuns)
        if (gun.name == name) return &gun;
    return nullptr;
}

void BuildWeapon(SceneObject& weapons, std::string_view name, SceneObject& player, Camera& main,
                 Camera& weaponView) {
    SceneObject& object = Child(weapons, std::string(name));
    Weapon& weapon = object.AddComponent<Weapon>();
    if (const GunStats* gun = FindGun(name)) {
        weapon.bulletsPerMag = weapon.bulletsLeft = gun->magazine;
        weapon.ammo = gun->reserve;
        weapon.fireRate = gun->fireRate;
        weapon.damage = gun->damage;
        weapon.spread = gun->spread;
        if (name == "smg-1") AddBelt(object);
    } else if (name == "Pistol") {
        weapon.automatic = false;
        weapon.bulletsPerMag = weapon.bulletsLeft = 12;
        weapon.ammo = 48;
        weapon.fireRate = 0.25f;
        weapon.damage = 25.0f;
        AddShownRound(object, "ChamberedRound", false);
    } else if (name == "Knife") {
        weapon.weaponType = WeaponType::Melee;
        weapon.range = 1.5f;
        weapon.damage = 50.0f;
        AddKnife(object, player, main, weaponView);
    } else if (name == "Grenade") {
        weapon.weaponType = WeaponType::Grenade;
    } else if (name == "RPGLauncher") {
        // Its magazine is its supply: the level hands out rockets with the launcher.
        weapon.weaponType = WeaponType::Launcher;
        weapon.automatic = false;
        weapon.bulletsPerMag = 1;
        weapon.bulletsLeft = 0;
        weapon.ammo = 0;
        weapon.projectile = Resources::Load(kPlayerRocketPath);
        AddShownRound(object, "Rocket", true);
    } else if (name == "!Unarmed") {
        weapon.weaponType = WeaponType::Unarmed;
    }
    // Each weapon's own report (the window build synthesises it from the name).
    if (weapon.weaponType == WeaponType::Gun || weapon.weaponType == WeaponType::Launcher ||
        weapon.weaponType == WeaponType::Melee) {
        object.AddComponent<AudioSource>().playOnAwake = false;
        weapon.fireSound = AudioClip::Register(
            std::string(name) + (weapon.weaponType == WeaponType::Melee ? "_Swing" : "_Shot"),
            weapon.weaponType == WeaponType::Launcher ? 0.8f : 0.3f);
    }
}

}  // namespace

void RegisterPlayerTemplates() {
    Resources::Register(std::string(kHandGrenadePath), "HandGrenade", BuildHandGrenade);
    Resources::Register(std::string(kPlayerRocketPath), "PlayerRocket", BuildPlayerRocket);
}

// Player root (input, package player, body, agent, hubs, kit state) > camera holder (look,
// camera animation) > main camera (placement) > weapon camera, and weapons (switcher, sway).
SceneObject& BuildPlayer(InGameController& controller) {
    if (!Resources::Has(kHandGrenadePath) || !Resources::Has(kPlayerRocketPath))
        RegisterPlayerTemplates();
    // Everything is awoken together at the end, with every reference below already set.
    ConstructionScope scope;

    SceneObject& player = CreateObject("Player");
    player.SetTag("Player");
    player.SetLayer(kPlayerLayer);
    player.transform().SetPosition({0, 1, 0});
    player.AddComponent<InputControl>();
    FPSPlayer& fpsPlayer = player.AddComponent<FPSPlayer>();
    FPSBodyController& body = player.AddComponent<FPSBodyController>();
    player.AddComponent<FPSSights>();
    player.AddComponent<Player_Master>();
    player.AddComponent<Player_Health>();
    player.AddComponent<KitPlayerController>();
    // The kit throws from the game's stock through the weapon switcher, never its own.
    player.AddComponent<WeaponSelector>().grenadeCount = 0;

    // Plans the walks between firing positions; the body does the walking, so the agent never
    // places the object itself. Its origin sits half a standing body above the ground.
    NavMeshAgent& agent = player.AddComponent<NavMeshAgent>();
    agent.updatePosition = false;
    agent.updateRotation = false;
    agent.baseOffset = body.standingHeight * 0.5f;
    agent.radius = body.capsuleRadius;
    agent.height = body.standingHeight;
    // A desired velocity of 1 reads as a full push of the stick.
    agent.speed = 1.0f;
    agent.SetEnabled(false);

    SceneObject& holder = Child(player, "CameraHolder");
    holder.AddComponent<FPSLook>();
    holder.AddComponent<FPSCameraAnimation>();
    SceneObject& mainCamera = Child(holder, "MainCamera");
    mainCamera.SetTag("MainCamera");
    Camera& main = mainCamera.AddComponent<Camera>();
    // Draws the weapons over the world, so its far clip is short.
    Camera& weaponView = Child(mainCamera, "WeaponCamera").AddComponent<Camera>();
    weaponView.depth = 1.0f;
    weaponView.farClipPlane = 10.0f;

    SceneObject& weapons = Child(mainCamera, "Weapons");
    WeaponSwitcher& switcher = weapons.AddComponent<WeaponSwitcher>();
    switcher.grenadeTemplate = Resources::Load(kHandGrenadePath);
    weapons.AddComponent<FPSWeaponSway>();
    // Shows the soldiers' tracers and bullet strikes.
    weapons.AddComponent<WeaponEffects>();
    for (std::string_view name : kLevelWeaponNames)
        BuildWeapon(weapons, name, player, main, weaponView);
    fpsPlayer.weaponObj = &weapons;

    CameraControl& camera = mainCamera.AddComponent<CameraControl>();
    camera.playerObj = &player;
    camera.weaponObj = &weapons;

    controller.Player = &player;
    controller.PlayerCameras = {&main, &weaponView};
    controller.ref_PlayerWeapon = &switcher;
    return player;
}

}  // namespace sable
