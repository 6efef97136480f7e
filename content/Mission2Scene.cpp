/*
 * Builds the campaign's scene and its level objects from the typed data, through closures that
 * share one read-only copy of it. BuildScene settles the endless round and the selected level,
 * then makes the skeleton, geometry, begin panel lines and round counter. BuildLevelObject makes
 * what belongs to one level: it fills a _LevelManager's currentLevel and hangs waves, bombs and
 * hostages under the level's root. It finds the player and canvas through InGameController and
 * carries on without them if there is none. Small components watch the running level for hits on
 * targets, rescued hostages, arrival at the extraction point and a won endless level.
 */
#include "content/Mission2Scene.h"

#include <memory>
#include <utility>
#include <vector>

#include "content/Arena.h"
#include "content/Builders.h"
#include "content/EnemyVehicleSetup.h"
#include "content/EnemyTemplates.h"
#include "content/LevelScene.h"
#include "content/LevelStartCall.h"
#include "content/NpcTemplates.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Health.h"
#include "enemies/Enemy_VahicleController.h"
#include "mission_play/BombController.h"
#include "mission_play/EndlessRounds.h"
#include "mission_play/HostageController.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/_LevelManager.h"
#include "platform/animation/animation.h"
#include "platform/core/engine.h"
#include "platform/fps/ExplosiveObject.h"
#include "platform/packages/MinimapMarker.h"
#include "platform/packages/PathFollower.h"
#include "platform/packages/SquadController.h"
#include "platform/packages/WaypointPath.h"
#include "platform/packages/WeaponLauncher.h"
#include "platform/physics/damage.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

using build::Child;
using build::Label;

constexpr std::string_view kHostageTag = "Hostage";
// The player's capsule centre above its feet when the level object is built without a player.
constexpr float kDefaultStandHeight = 1.0f;
// Endless rounds' extra soldiers stand this far beside the one they copy.
constexpr float kExtraSoldierSpacing = 1.4f;
// Serves as the collider's size and, by half its height, as the lift that rests the bomb on its
// position.
const Vector3 kBombSize = {0.8f, 0.8f, 0.8f};

Quaternion Yaw(float degrees) {
    return Quaternion::Euler(0.0f, degrees, 0.0f);
}

// The player's bullets reach a marked target through this: its health is the character's own.
class TargetDamage final : public Component, public DamageReceiver {
public:
    void TakeDamage(const DamageInfo& info) override {
        HostageController* character = GetComponent<HostageController>();
        // A hit on a target already dead is dropped, so its colliders are switched off once, by
        // the fatal hit. isDead is read again after GetDamage because this very hit may have set
        // it.
        if (!character || character->isDead) return;
        character->GetDamage(info.amount);
        // A fallen target is no longer in anyone's sights.
        if (character->isDead)
            for (Collider* c : gameObject().GetComponentsInChildren<Collider>(true))
                c->SetEnabled(false);
    }
};

// A hostage's minimap icon goes once the hostage is safe or dead; the character itself stays a
// while longer.
class HostageMarkerWatch final : public Component {
public:
    // Both components are looked up at each update rather than stored, so the order in which
    // AddHostage adds them does not matter.
    void Update() override {
        const HostageController* character = GetComponent<HostageController>();
        MinimapMarker* marker = GetComponent<MinimapMarker>();
        if (character && marker && (character->HostageRescue || character->isDead))
            marker->shown = false;
    }
};

// Reaching the extraction point with every enemy dead wins a level that has one.
class ExtractionPointReach final : public Component {
public:
    float radius = 2.0f;
    void Update() override {
        InGameController* controller = InGameController::Instance();
        // Once the mission is complete or lost the test stops here, so a player who stays on the
        // point does not win again.
        if (!controller || controller->isMissionComplete || controller->isGameOver) return;
        if (controller->TotalEnemyLeft > 0) return;
        SceneObject* player = controller->Player.Get();
        if (!player || !player->activeInHierarchy()) return;
        Vector3 offset = player->transform().position() - transform().position();
        // Height is left out because the player's position is its capsule's centre, not its feet.
        // From 1.9 metres away and 1 metre up the distance counts as 1.9 and is within a radius of
        // 2; with height it would be about 2.15 and miss.
        offset.y = 0.0f;
        if (offset.magnitude() <= radius) controller->MissionComplete();
    }
};

// Shows the endless round on the HUD and moves the round on when the level is won.
class EndlessRoundWatch final : public Component {
public:
    // Round 0 means the campaign itself. BuildScene fills these fields after adding the component,
    // so Start has to run later than that.
    int playingRound = 0;
    int totalLevels = 0;
    Ref<Text> roundText;
    // In the campaign the label is emptied and its object switched off, so the HUD shows no round.
    void Start() override {
        if (Text* text = roundText.Get()) {
            text->text = playingRound > 0 ? "ROUND " + std::to_string(playingRound) : "";
            text->gameObject().SetActive(playingRound > 0);
        }
    }
    void Update() override {
        const InGameController* controller = InGameController::Instance();
        // isMissionComplete remains set on later updates, so without counted_ the same win would
        // be reported again and again and move the round on each time.
        if (counted_ || !controller || !controller->isMissionComplete) return;
        if (controller->SelectedMission != EndlessRounds::kMission) return;
        counted_ = true;
        EndlessRounds::LevelWon(controller->levelNo, totalLevels, playingRound);
    }

private:
    bool counted_ = false;
};

// What the helpers share while BuildLevelObject builds one level. It holds references to the data
// and to scene objects, so it must not be kept beyond that call. player and canvas may be null;
// strength is a copy and stays the same for the whole level.
struct Builder {
    const Mission2Level& data;
    EndlessRound strength;
    SceneObject& root;
    SceneObject& paths;
    SceneObject* player;
    SceneObject* canvas;
    float standHeight;
};

// Adds the points in order, each moved by shift, under the common paths object. They are not
// children of the soldier, who would otherwise carry his own waypoints along as he walks. Callers
// store the address of the returned component.
WaypointPath& AddPath(Builder& b, std::string name, const std::vector<Vector3>& points,
                      Vector3 shift = {}) {
    SceneObject& object = Child(b.paths, std::move(name));
    auto& path = object.AddComponent<WaypointPath>();
    for (const Vector3& p : points)
        path.AddWaypoint(p + shift);
    return path;
}

// Starts from a template, replaces the values the level file gives, then applies the endless
// round's strength. shift moves the spawn and both paths together, so a reinforcement runs beside
// the soldier it copies instead of crowding onto the same points.
void AddSoldier(Builder& b, SceneObject& group, const Mission1Soldier& data,
                const std::string& name, Vector3 shift) {
    const Template* tmpl = Resources::Load(
        data.kind == Mission1Soldier::Kind::rocket ? kRocketSoldierPath : kRifleSoldierPath);
    if (!tmpl) return;
    SceneObject& soldier =
        Instantiate(*tmpl, data.spawn.position + shift, Yaw(data.spawn.yaw), &group.transform());
    auto* controller = soldier.GetComponent<Enemy_Controller>();
    if (!controller) return;
    if (b.player) controller->Target = b.player;
    // A soldier without a walking path gets no walk object, and onStart keeps the template's
    // value.
    if (!data.walkingPath.empty()) {
        controller->walkingPints = &AddPath(b, name + "_Walk", data.walkingPath, shift);
        controller->onStart = true;
    }
    controller->AttackingPoints = &AddPath(b, name + "_Attack", data.attackPositions, shift);
    controller->Hide_And_Fire = data.tactics;
    controller->loopType = data.loopType;
    controller->PausedTime = data.pausedTime;
    if (data.attackDelay) controller->AttackDelay = *data.attackDelay;
    if (data.fireDelay) controller->FireDelay = *data.fireDelay;
    if (data.damage) controller->Damage = *data.damage;
    // Scaling follows the override so that it also works on a value taken from the template.
    // Damage 10 at scale 1.5 becomes 15 whether the 10 came from the level or the template;
    // inaccuracy and health below follow the same order.
    controller->Damage *= b.strength.damageScale;
    if (data.inaccuracy) controller->inaccuracy = *data.inaccuracy;
    controller->inaccuracy *= b.strength.inaccuracyScale;
    if (data.alertTime) controller->AlertTime = *data.alertTime;
    if (auto* health = soldier.GetComponent<Enemy_Health>()) {
        if (data.health) health->enemyHealth = *data.health;
        health->enemyHealth *= b.strength.healthScale;
        health->removeBody = true;
    }
    // The launcher keeps a target of its own, apart from the controller's, so the player has to be
    // set on both.
    if (WeaponLauncher* launcher = controller->RocketLauncher.Get())
        if (b.player) launcher->target = b.player;
}

// A person standing at `spawn` who can be shot or led away: a marked target or a hostage.
HostageController& AddStandingCharacter(SceneObject& o, const Mission1Marker& spawn, float radius) {
    // The capsule is 1.8 metres tall and centred on the object, so raising it by 0.9 puts its feet
    // at the spawn point. A change to the height below needs this number changed with it.
    o.transform().SetLocalPosition(spawn.position + Vector3{0, 0.9f, 0});
    o.transform().SetLocalRotation(Yaw(spawn.yaw));
    auto& capsule = o.AddComponent<CapsuleCollider>();
    capsule.radius = radius;
    capsule.height = 1.8f;
    Animator& anim = o.AddComponent<Animator>();
    anim.AddParameter("Idle", AnimatorParameterType::Bool);
    anim.AddParameter("Die", AnimatorParameterType::Trigger);
    anim.AddParameter("ThankFull", AnimatorParameterType::Trigger);
    return o.AddComponent<HostageController>();
}

// Shares the standing figure with hostages but is marked isToKill, put on the enemy layer and
// given TargetDamage. The round's scale applies to the default health too: 50 at 1.2 gives 60.
void AddTarget(Builder& b, SceneObject& group, const Mission2Target& data, std::string name) {
    SceneObject& target = Child(group, std::move(name));
    target.SetLayer(kEnemyLayer);
    auto& character = AddStandingCharacter(target, data.spawn, 0.3f);
    character.isToKill = true;
    character.Health = data.health * b.strength.healthScale;
    target.AddComponent<TargetDamage>();
}

void AddTactical(Builder& b, SceneObject& group, const Mission2Tactical& data) {
    const Template* tmpl = Resources::Load(
        data.kind == Mission2Tactical::Kind::rocket ? kNpcRocketPath : kNpcRiflePath);
    if (!tmpl) return;
    SceneObject& soldier =
        Instantiate(*tmpl, data.spawn.position, Yaw(data.spawn.yaw), &group.transform());
    // The setup carries just what the level file overrides, and ConfigureNpcSoldier applies it to
    // the fresh copy of the template.
    NpcSoldierSetup setup;
    setup.faction = 2;
    setup.huntPlayer = data.huntPlayer;
    setup.standWatch = data.standWatch;
    if (data.hitPoints) setup.hitPoints = *data.hitPoints * b.strength.healthScale;
    if (data.damage) setup.damage = *data.damage * b.strength.damageScale;
    if (data.inaccuracy) setup.inaccuracy = *data.inaccuracy * b.strength.inaccuracyScale;
    // Passed on as an optional, set or not. EndlessRound has no scale for sight range, so it is
    // the same in later rounds.
    setup.attackRange = data.attackRange;
    ConfigureNpcSoldier(soldier, setup);
}

// Makes a bomb from separate objects: the body with its collider, controller and map icon, a blast
// object, and one object per charge. The controller holds references to the blast and the charges,
// which are siblings of the body, not its children.
void AddBomb(Builder& b, _LevelManager& flow, const Mission2Bomb& data, int index) {
    SceneObject& bomb = Child(b.root, "Bomb_" + std::to_string(index));
    // The level gives the point the bomb stands on. Half of 0.8 lifts the centre by 0.4, so the
    // bottom face lies at that point.
    bomb.transform().SetLocalPosition(data.position + Vector3{0, kBombSize.y * 0.5f, 0});
    bomb.AddComponent<BoxCollider>().size = kBombSize;
    auto& controller = bomb.AddComponent<BombController>();
    // The round shortens or stretches the countdown alone: 120 seconds at 0.75 leave 90, while the
    // time needed to defuse is as written.
    controller.totalTimeToDefuse = data.countdown * b.strength.bombTimeScale;
    controller.StayTime = data.stayTime;
    auto& marker = bomb.AddComponent<MinimapMarker>();
    marker.icon = std::string(kBombIcon);
    marker.color = Color::red();

    // The blast and the charges stay when the bomb itself is hidden on defusal.
    SceneObject& blast = Child(b.root, "BombBlast_" + std::to_string(index), false);
    blast.transform().SetLocalPosition(data.position);
    controller.MainBombObject = &blast;
    // Copied because the fallback charge may have to be added, and the level data is const and
    // shared by later builds.
    std::vector<Vector3> sites = data.sites;
    if (sites.empty()) sites.push_back(data.position);
    // Names carry the bomb's number and then the charge's, both from 0, so charges of different
    // bombs stay apart: BombSite_0_1 is the second charge of the first bomb.
    for (std::size_t s = 0; s < sites.size(); ++s) {
        SceneObject& site =
            Child(b.root, "BombSite_" + std::to_string(index) + "_" + std::to_string(s));
        site.transform().SetLocalPosition(sites[s]);
        auto& charge = site.AddComponent<ExplosiveObject>();
        charge.radius = 12.0f;
        charge.explosionDamage = 400.0f;
        controller.allBombSpots.emplace_back(&site);
    }
    (void)flow;
}

// The same figure as a target, but with isHostage set and no TargetDamage. The endless round's
// strength is not applied here, so the time to free a hostage is the same in each round.
void AddHostage(Builder& b, const Mission2Hostage& data, int index) {
    SceneObject& hostage = Child(b.root, "Hostage_" + std::to_string(index));
    hostage.SetTag(std::string(kHostageTag));
    auto& character = AddStandingCharacter(hostage, data.spawn, 0.35f);
    character.isHostage = true;
    character.CanSaveFist = data.CanSaveFist;
    character.StayTime = data.stayTime;
    auto& marker = hostage.AddComponent<MinimapMarker>();
    marker.icon = std::string(kHostageIcon);
    marker.color = Color::green();
    hostage.AddComponent<HostageMarkerWatch>();
}

// levelNo indexes the levels without a check; the registration below passes numbers from 0 to the
// count less one. The player and canvas are taken as they are when this runs, so the scene has to
// be in place first for soldiers to get their target.
void BuildLevelObject(SceneObject& root, const Mission2Data& all, int levelNo) {
    const Mission2Level& data = all.levels[static_cast<std::size_t>(levelNo)];
    InGameController* controller = InGameController::Instance();
    SceneObject* player = controller ? controller->Player.Get() : nullptr;
    SceneObject* canvas = nullptr;
    if (controller)
        if (InGameUIController* hud = controller->ref_InGameUIController.Get())
            canvas = hud->Canvas_Ref.Get();
    SceneObject& paths = Child(root, "Paths");
    // Round 0 gives the plain campaign strength. The last value is the player's present height,
    // used to raise the start marker to where the capsule's centre belongs.
    Builder b{data,
              all.Round(EndlessRounds::PlayingRound()),
              root,
              paths,
              player,
              canvas,
              player ? player->transform().position().y : kDefaultStandHeight};

    _LevelManager& flow = root.AddComponent<_LevelManager>();
    _Level& level = flow.currentLevel;
    level.levelType = data.levelType;
    level.playerPos = &AddMarker(root, "PlayerStart", data.playerPos, b.standHeight);
    level.isPlayerMove = data.isPlayerMove;
    for (std::size_t i = 0; i < data.PlayerPos.size(); ++i)
        level.PlayerPos.emplace_back(
            &AddMarker(root, "PlayerPos_" + std::to_string(i), data.PlayerPos[i]));
    level.ifPlayerStanding = data.ifPlayerStanding;
    level.isEnemyAlertOnStart = data.isEnemyAlertOnStart;
    flow.isRequiredSpeceficGun = !data.requiredGun.empty();
    flow.requiredGunName = data.requiredGun;
    if (data.rockets) {
        level.hasRGP = true;
        level.totalRGP = *data.rockets;
    }

    // Applies to each wave separately, so a level of 3 waves that have soldiers gains 3 times this
    // number.
    const int extra = b.strength.extraSoldiersPerWave;
    for (std::size_t w = 0; w < data.waves.size(); ++w) {
        const Mission2Wave& wave = data.waves[w];
        const std::string waveName = "Wave_" + std::to_string(w);
        SceneObject& group = Child(root, waveName);
        for (std::size_t i = 0; i < wave.soldiers.size(); ++i)
            AddSoldier(b, group, wave.soldiers[i], waveName + "_Soldier_" + std::to_string(i), {});
        // An endless round's reinforcements: copies of the wave's soldiers beside them.
        for (int k = 0; k < extra && !wave.soldiers.empty(); ++k) {
            // Goes round the wave's soldiers again when there are more copies than soldiers: 5
            // extras for 2 soldiers repeat 0, 1, 0, 1, 0. The loop's empty test keeps the
            // remainder from dividing by zero.
            const Mission1Soldier& copy =
                wave.soldiers[static_cast<std::size_t>(k) % wave.soldiers.size()];
            // Copies alternate sides and move outward in pairs: +1.4, -1.4, +2.8, -2.8 metres. As
            // the offset differs for each k, two copies of one soldier do not share a spot. It
            // runs along the level's x axis, whichever way the soldier faces.
            const float side =
                (k % 2 == 0 ? 1.0f : -1.0f) * kExtraSoldierSpacing * static_cast<float>(1 + k / 2);
            AddSoldier(b, group, copy, waveName + "_Extra_" + std::to_string(k), {side, 0, 0});
        }
        for (std::size_t i = 0; i < wave.targets.size(); ++i)
            AddTarget(b, group, wave.targets[i], waveName + "_Target_" + std::to_string(i));
        for (const Mission2Tactical& soldier : wave.tactical)
            AddTactical(b, group, soldier);
        // ReadLevel ensures the vehicle exists, but data can also be filled in by hand, and
        // reading an empty optional would be undefined.
        if (wave.vehicle && data.enemyVehicle)
            PlaceEnemyVehicle(
                {.wave = group, .paths = b.paths, .player = b.player, .canvas = b.canvas},
                *data.enemyVehicle);
        // This list and the three below gain one entry per wave in the same pass, so index w means
        // the same wave in all four. A wave that skipped one of them would shift the later
        // entries.
        level.Enemies.emplace_back(&group);
        // The copies raise the kills needed, or the wave would end with that many enemies still
        // standing: 4 in the file and 2 extra make 6. A wave without soldiers gets no copies, so
        // adding to it would ask for kills that cannot come.
        level.nextWave.push_back(wave.nextWave + (wave.soldiers.empty() ? 0 : extra));
        level.PlayerMove.push_back(wave.PlayerMove);
        level.hasRGPIn.push_back(wave.hasRGPIn);
    }

    for (std::size_t i = 0; i < data.bombs.size(); ++i)
        AddBomb(b, flow, data.bombs[i], static_cast<int>(i));
    for (std::size_t i = 0; i < data.hostages.size(); ++i)
        AddHostage(b, data.hostages[i], static_cast<int>(i));
    flow.isToDefuseBomb = !data.bombs.empty();
    // Covers the whole level, so targets of later waves are counted from the start.
    level.totalSpecialTask = data.SpecialTaskCount();
    level.isSpecialTask = level.totalSpecialTask > 0;

    if (data.extractionPoint) {
        SceneObject& point = Child(root, "ExtractionPoint");
        point.transform().SetLocalPosition(data.extractionPoint->position);
        point.AddComponent<ExtractionPointReach>().radius = data.extractionPoint->radius;
        auto& marker = point.AddComponent<MinimapMarker>();
        marker.icon = std::string(kExtractionIcon);
        marker.color = Color::yellow();
        level.GoToExractionPoint = &point;
    }

    if (data.showTargetOnStart) {
        // The objective's mark, shown with the begin panel until the level starts.
        SceneObject& mark = Child(root, "StartTarget");
        level.ShowTargetOnStart = &mark;
        // The begin panel's button starts the level as well as the play.
        if (controller && controller->BeginGamePanel)
            if (Transform* button = controller->BeginGamePanel->transform().Find("BeginGameButton"))
                if (Button* b2 = button->gameObject().GetComponent<Button>()) {
                    // The handler holds a Ref instead of the local reference and looks it up at
                    // each click, so a click when the level's manager is gone does nothing.
                    Ref<_LevelManager> ref(&flow);
                    b2->onClick.Add([ref] {
                        if (_LevelManager* f = ref.Get()) f->StartLevel();
                    });
                }
    }
}

// The anchor is a fraction of the parent and the position an offset from it: {0.5, 1.0} with {0,
// -112} puts the round text 112 units below the middle of the top edge.
Text& PlacedLabel(SceneObject& parent, std::string name, Vector2 anchor, Vector2 position,
                  Vector2 size, std::string text = "") {
    Text& label = Label(parent, std::move(name), std::move(text));
    label.gameObject().AddComponent<RectTransform>().Place(anchor, position, size);
    return label;
}

void BuildScene(const Mission2Data& data) {
    MissionManager* catalogue = MissionManager::Instance();
    // Keep this ahead of reading SelectedLevel: BeginLevel is handed the catalogue, and a
    // selection it changed would otherwise be missed. Without a catalogue the scene plays level 0
    // of the campaign.
    const int round = catalogue ? EndlessRounds::BeginLevel(*catalogue) : 0;
    int selected = catalogue ? catalogue->SelectedLevel : 0;
    const int levels = static_cast<int>(data.levels.size());
    // A selection out of range falls back to the first level: with 5 levels, both -1 and 5 give 0.
    if (selected < 0 || selected >= levels) selected = 0;
    const Mission2Level& level = data.levels[static_cast<std::size_t>(selected)];

    LevelSkeleton skeleton = BuildLevelSkeleton(false);
    BuildLevelGeometry(skeleton.levelsRoot, "Geometry", level.groundHalfSize, level.walls,
                       level.cover);
    // Adds the skeleton player's own height to the marker's, so the capsule stands on the marker
    // instead of sinking into the ground: a marker at 2 and a height of 1 give 3.
    skeleton.player.transform().SetPosition(
        level.playerPos.position + Vector3{0, skeleton.player.transform().position().y, 0});

    CreateObject("SquadController").AddComponent<SquadController>();

    // The begin panel's lines between the objective (above the middle) and the start button.
    if (SceneObject* panel = skeleton.controller.BeginGamePanel.Get()) {
        if (!level.requiredGun.empty())
            PlacedLabel(*panel, "RequiredWeaponText", {0.5f, 0.5f}, {0, -15}, {600, 30},
                        "WEAPON: " + level.requiredGun);
        if (level.rockets) {
            // Waves are numbered from 1 for the player: 4 rockets with hasRGPIn on indexes 0 and 2
            // read "ROCKETS: 4 IN WAVE 1, 3". If no wave has the flag, the ending is left off.
            std::string waves;
            for (std::size_t w = 0; w < level.waves.size(); ++w)
                if (level.waves[w].hasRGPIn)
                    waves += (waves.empty() ? "" : ", ") + std::to_string(w + 1);
            PlacedLabel(*panel, "RocketText", {0.5f, 0.5f}, {0, -50}, {600, 30},
                        "ROCKETS: " + std::to_string(*level.rockets) +
                            (waves.empty() ? "" : " IN WAVE " + waves));
        }
        if (level.ifPlayerStanding)
            PlacedLabel(*panel, "StandingText", {0.5f, 0.5f}, {0, -200}, {600, 30},
                        "HOLD YOUR POSITION");
    }

    SceneObject& watch = CreateObject("EndlessRound");
    auto& rounds = watch.AddComponent<EndlessRoundWatch>();
    rounds.playingRound = round;
    rounds.totalLevels = levels;
    rounds.roundText =
        &PlacedLabel(skeleton.canvas, "RoundText", {0.5f, 1.0f}, {0, -112}, {240, 36});

    // A level without a begin panel shows the objective overlay at its start instead.
    if (!level.showTargetOnStart) {
        AddTapToStart(skeleton);
    }
}

}  // namespace

// Level numbers count from 0 and paths from 1, so level 0 ends in "1". Code that loads a level
// object should build its path here to match the registered one.
std::string Mission2LevelPath(int levelNo) {
    return std::string(kMission2LevelPrefix) + std::to_string(levelNo + 1);
}

void RegisterMission2Content(Mission2Data data, bool levelObjects) {
    // The builders run after this function has returned, so they share ownership of the data; a
    // reference to the parameter would dangle by then. Being const, it reads the same for each
    // build.
    auto shared = std::make_shared<const Mission2Data>(std::move(data));
    SceneManager::RegisterScene(std::string(kMission2SceneName), [shared] { BuildScene(*shared); });
    if (!levelObjects) return;
    // n is captured by value so that each builder keeps its own level number after the loop has
    // moved on.
    for (int n = 0; n < static_cast<int>(shared->levels.size()); ++n)
        Resources::Register(Mission2LevelPath(n), Mission2LevelPath(n),
                            [shared, n](SceneObject& root) { BuildLevelObject(root, *shared, n); });
}

}  // namespace sable
