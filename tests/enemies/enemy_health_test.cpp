/*
 * Checks how an enemy soldier takes damage and dies, from a hit on a body zone through to the
 * health bar, the death report and the ragdoll left behind. The fixture loads a mission level,
 * registers small templates for the bar and the dead body, and builds soldiers whose zones pass
 * hits on to one shared health component. Tests send damage into a zone or call the health
 * directly, then read the health, the controller's head shot total, the recorded deaths and the
 * scene. Removal of objects and physics results show only after frames are stepped, so a check
 * made before a step sees the soldier and its body side by side.
 */
#include "enemies/Enemy_Health.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_DamageHandler.h"
#include "enemies/Enemy_Master.h"
#include "enemies/Enemy_RagdollActivation.h"
#include "enemies/Enemy_TakeDamage.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/MissionManager.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/fps/RemoveBody.h"
#include "platform/fps/Weapon.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/Blast.h"
#include "platform/physics/damage.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

constexpr int kRagdollLayer = Enemy_Health::kRagdollLayer;
constexpr std::string_view kDeadBodyPath = "TestEnemies/DeadSoldier";
constexpr std::string_view kHealthBarPath = "TestEnemies/HealthBar";

// Counts the deaths the in-game controller routes to the level flow.
class CountingWaveFlow final : public Component, public InGameController::WaveFlow {
public:
    int deaths = 0;
    void SetInitialReferences() override {
        // Ten is more than the deaths caused in one test here, so the count of enemies left is not
        // used up partway through.
        if (InGameController* c = InGameController::Instance()) c->TotalEnemyLeft = 10;
    }
    void EnemyDead() override { ++deaths; }
};

// Records what the hub announces.
class HubListener final : public Component {
public:
    std::vector<std::string> hits;
    std::vector<float> deductions;
    // Both handlers are bound to this component. The tests add it to the soldier's own root, so it
    // goes away together with the hub it listens to.
    void Listen(Enemy_Master& hub) {
        hub.EventEnemyHit.Add(this, &HubListener::OnHit);
        hub.EventEnemyDeductHealth.Add(this, &HubListener::OnDeduct);
    }
    void OnHit(const std::string& hit) { hits.push_back(hit); }
    void OnDeduct(float amount) { deductions.push_back(amount); }
};

// Never finishes by itself. A routine running this ends only if something stops it, which is what
// the death test needs to prove.
Routine KeepGoing() {
    for (;;)
        co_await NextFrame();
}

// Plain pointers into the scene, valid only while the soldier exists. Tests that look at a soldier
// after its death take a Ref first, because a Ref turns false when its object is destroyed and a
// raw pointer would dangle.
struct Soldier {
    SceneObject* root = nullptr;
    Enemy_Health* health = nullptr;
    Enemy_Master* hub = nullptr;
    SceneObject* head = nullptr;
    SceneObject* torso = nullptr;
};

// A level scene with the real in-game controller and HUD, a counting wave flow,
// and soldiers built the way the enemy templates build them: hub and health on
// the root, trigger hit zones on kinematic bodies, a ragdoll body template with
// the same node names.
class EnemyHealthTest : public GameFixture {
protected:
    // The order matters: content is registered before a scene loads, the mission is selected
    // before its scene name is asked for, and the templates are registered before a soldier is
    // made from them.
    void SetUp() override {
        GameFixture::SetUp();
        RegisterContentWithSkeletonLevel();
        LoadScene("MainMenuUI");
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission("Mission_1");
        catalogue->SelectedLevel = 0;
        // The wave flow has to be in the level as soon as it is built, so it is added from the
        // scene-built callback. The callback is removed right after the load, or a later scene
        // would get a second flow and overwrite the pointer.
        std::size_t hook = SceneManager::sceneBuilt().Add([this](const std::string&) {
            flow = &CreateObject("Level_Manager").AddComponent<CountingWaveFlow>();
        });
        LoadScene(catalogue->GetSceneName(), 2);
        SceneManager::sceneBuilt().Remove(hook);
        controller = InGameController::Instance();
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(flow, nullptr);

        // The bar starts inactive, so a test that sees it active knows that a hit has shown it.
        // The Fill child carries the image whose fill amount follows the health.
        Resources::Register(std::string(kHealthBarPath), "EnemyHealthBar", [](SceneObject& root) {
            root.SetActive(false);
            CreateObject("Fill", &root.transform()).AddComponent<Image>();
        });
        Resources::Register(std::string(kDeadBodyPath), "DeadSoldier", [](SceneObject& root) {
            // Starts disabled, so the body stays unless the soldier's removeBody setting turns the
            // component on.
            root.AddComponent<RemoveBody>().SetEnabled(false);
            for (auto [name, y] : {std::pair{"Torso", 1.2f}, std::pair{"Head", 1.8f}}) {
                SceneObject& part = CreateObject(name, &root.transform());
                part.SetLayer(kRagdollLayer);
                part.transform().SetLocalPosition({0, y, 0});
                part.AddComponent<SphereCollider>().radius = 0.25f;
                // The push tests rely on this mass: an impulse of 10 on 5 kg gives 2 m/s.
                part.AddComponent<Rigidbody>().mass = 5.0f;
            }
            // A node the living soldier does not have keeps the template's pose.
            CreateObject("Helmet", &root.transform()).transform().SetLocalPosition({0, 9, 0});
        });
    }

    // Builds the soldier inside one construction scope that lasts until the return, so the
    // templates, settings and zones are all in place when it closes. Without a dead body template
    // the soldier remains in the scene after death, which lets a test inspect its components.
    Soldier MakeSoldier(Vector3 position, bool withDeadBody = true, bool removeBody = false) {
        Soldier s;
        ConstructionScope scope;
        s.root = &CreateObject("Soldier");
        s.root->transform().SetPosition(position);
        s.hub = &s.root->AddComponent<Enemy_Master>();
        s.root->AddComponent<AudioSource>();
        s.health = &s.root->AddComponent<Enemy_Health>();
        s.health->EnemyHealthObj = Resources::Load(kHealthBarPath);
        s.health->deadReplacement = withDeadBody ? Resources::Load(kDeadBodyPath) : nullptr;
        s.health->removeBody = removeBody;
        s.health->bodyStayTime = 3.0f;
        s.health->localOffset = {0, 2.2f, 0};
        // Both zones feed the same health component. The torso passes damage on unchanged, while
        // the head doubles it and is the zone that can count a head shot.
        s.torso = &Zone(*s.root, "Torso", 1.2f, 0.4f, *s.health, 1.0f, false);
        s.head = &Zone(*s.root, "Head", 1.8f, 0.3f, *s.health, 2.0f, true);
        return s;
    }

    static SceneObject& Zone(SceneObject& root, const char* name, float y, float radius,
                             Enemy_Health& health, float multiplier, bool isHead) {
        SceneObject& zone = CreateObject(name, &root.transform());
        // The living zones lie on the ragdoll layer too, as the death push's cast
        // sees them.
        zone.SetLayer(kRagdollLayer);
        zone.transform().SetLocalPosition({0, y, 0});
        auto& collider = zone.AddComponent<SphereCollider>();
        collider.radius = radius;
        collider.isTrigger = true;
        zone.AddComponent<Rigidbody>().isKinematic = true;
        zone.AddComponent<Enemy_RagdollActivation>();
        auto& handler = zone.AddComponent<Enemy_DamageHandler>();
        // The link is set by hand here; the handler passes its damage to this health component.
        handler.EnemyHealth = &health;
        handler.damageMultiplier = multiplier;
        handler.isItHeadShot = isHead;
        return zone;
    }

    // A shot of the player's weapon as the weapons deliver it.
    static DamageInfo PlayerShot(float amount, bool isGun, Vector3 from, Vector3 at) {
        DamageInfo info;
        info.amount = amount;
        info.kind = isGun ? DamageKind::Bullet : DamageKind::Melee;
        info.point = at;
        info.direction = (at - from).normalized();
        info.attackerPosition = from;
        info.fromPlayer = true;
        info.isGun = isGun;
        return info;
    }

    // Fires at `zone` from `from` (a firearm unless told otherwise).
    static void Shoot(SceneObject& zone, float amount, Vector3 from, bool isGun = true) {
        Damage::Deliver(zone, PlayerShot(amount, isGun, from, zone.transform().position()));
    }

    // Skips bodies already marked for destruction, so a body removed by an earlier pass is not
    // mistaken for a new one. Returns null when there is none.
    static SceneObject* FindDeadBody() {
        for (const auto& o : AllSceneObjects())
            if (o->name() == "DeadSoldier" && !o->IsDestroyPending()) return o.get();
        return nullptr;
    }

    InGameController* controller = nullptr;
    CountingWaveFlow* flow = nullptr;
};

TEST_F(EnemyHealthTest, DamageFollowsTheZoneMultiplierAndOnlyAFirearmOnTheHeadCountsAHeadShot) {
    enum class Source { Gun, Knife, Explosion, EnemyBullet };
    struct Case {
        const char* what;
        bool head;
        std::vector<Source> hits;  // 20 hit points each
        float healthLeft;
        int headShots;
    };
    // Soldiers start with 100 health. One 20 point head hit costs 20 × 2 = 40 and leaves 60, and a
    // second leaves 20. The head shot is counted at most once per soldier, and a knife hit before
    // it does not use it up.
    const Case cases[] = {
        {.what = "torso takes the plain damage",
         .head = false,
         .hits = {Source::Gun},
         .healthLeft = 80,
         .headShots = 0},
        {.what = "a head shot doubles and counts",
         .head = true,
         .hits = {Source::Gun},
         .healthLeft = 60,
         .headShots = 1},
        {.what = "a second head shot doubles but is not counted",
         .head = true,
         .hits = {Source::Gun, Source::Gun},
         .healthLeft = 20,
         .headShots = 1},
        {.what = "a knife on the head doubles, counts none",
         .head = true,
         .hits = {Source::Knife},
         .healthLeft = 60,
         .headShots = 0},
        {.what = "a blast on the head doubles, counts none",
         .head = true,
         .hits = {Source::Explosion},
         .healthLeft = 60,
         .headShots = 0},
        {.what = "a knife first leaves the head shot to come",
         .head = true,
         .hits = {Source::Knife, Source::Gun},
         .healthLeft = 20,
         .headShots = 1},
        {.what = "fellow soldiers' bullets do nothing",
         .head = true,
         .hits = {Source::EnemyBullet},
         .healthLeft = 100,
         .headShots = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Soldier s = MakeSoldier({0, 0, 10});
        Step(1);
        // The controller outlives the soldiers in this loop, so its total is cleared before each
        // case.
        controller->TotalHeadShot = 0;
        SceneObject& zone = c.head ? *s.head : *s.torso;
        Vector3 from{0, 1.5f, 0};
        for (Source source : c.hits) {
            // The base hit is a gun shot or a melee hit, which already covers the gun and the
            // knife. The two lines below change the one field that sets the other sources apart.
            DamageInfo info =
                PlayerShot(20, source == Source::Gun, from, zone.transform().position());
            if (source == Source::Explosion) info.kind = DamageKind::Explosion;
            if (source == Source::EnemyBullet) info.fromPlayer = false;
            Damage::Deliver(zone, info);
        }
        EXPECT_FLOAT_EQ(s.health->enemyHealth, c.healthLeft);
        EXPECT_EQ(controller->TotalHeadShot, c.headShots);
        // The next soldier is built on the same spot, so this one is destroyed and a frame is
        // stepped to let it go first.
        Destroy(s.root);
        Step(1);
    }
}

TEST_F(EnemyHealthTest, EveryHitPicksAReactionAnnouncesItAndPlaysTheHitSound) {
    Soldier s = MakeSoldier({0, 0, 10});
    auto& listener = s.root->AddComponent<HubListener>();
    listener.Listen(*s.hub);
    const AudioClip* cry = AudioClip::Register("SoldierHurt", 0.5f);
    s.health->dieSound = cry;
    Step(1);
    auto& torso = *s.torso->GetComponent<Enemy_DamageHandler>();
    // With a single name in the list the pick has only one possible outcome, so the test can
    // compare exact strings.
    torso.Hits = {"OnlyReaction"};
    Shoot(*s.torso, 10, {0, 1.5f, 0});
    Shoot(*s.torso, 10, {0, 1.5f, 0});
    EXPECT_EQ(listener.hits, (std::vector<std::string>{"OnlyReaction", "OnlyReaction"}));
    EXPECT_EQ(torso.Hit, "OnlyReaction");
    int cries = 0;
    // The sound is the clip assigned to dieSound, and it plays on hits that do not kill: two hits
    // of 10 leave two records.
    for (const AudioPlayRecord& r : AudioSource::History())
        cries += r.clip == "SoldierHurt" ? 1 : 0;
    EXPECT_EQ(cries, 2);
}

TEST_F(EnemyHealthTest, AZoneWithoutItsHealthOrHitNamesDealsNothingAndCountsNoHeadShot) {
    Soldier s = MakeSoldier({0, 0, 10});
    Step(1);
    auto& head = *s.head->GetComponent<Enemy_DamageHandler>();
    // With no reaction names the zone refuses the whole hit: health stays at 100 and the head shot
    // flag stays set. Two shots leave a single warning, so it is not repeated for each hit.
    head.Hits.clear();
    Shoot(*s.head, 20, {0, 1.5f, 0});
    Shoot(*s.head, 20, {0, 1.5f, 0});
    EXPECT_FLOAT_EQ(s.health->enemyHealth, 100);
    EXPECT_EQ(controller->TotalHeadShot, 0);
    EXPECT_TRUE(head.isItHeadShot);
    EXPECT_EQ(CountLogged(LogLevel::Warning, "hit zone without"), 1);
}

TEST_F(EnemyHealthTest, TheFourthHitKillsAndTheDeathIsReportedOnceHoweverManyHitsFollow) {
    Soldier s = MakeSoldier({0, 0, 10});
    Step(1);
    // Taken before the killing shot, since the soldier and its bar are both gone one frame after
    // it.
    Ref<SceneObject> living = s.root;
    Ref<SceneObject> bar = s.health->HealthBarPanel;
    ASSERT_TRUE(bar);
    // Three hits of 25 leave 25 health, one short of death, so neither a report nor a body may
    // exist yet.
    for (int i = 0; i < 3; ++i)
        Shoot(*s.torso, 25, {0, 1.5f, 0});
    EXPECT_EQ(flow->deaths, 0);
    EXPECT_EQ(FindDeadBody(), nullptr);

    Shoot(*s.torso, 25, {0, 1.5f, 0});
    EXPECT_EQ(flow->deaths, 1);
    EXPECT_TRUE(s.health->IsDead());
    EXPECT_FALSE(s.health->displayHealth);
    // Same frame: the living soldier is still there, being destroyed.
    Shoot(*s.torso, 25, {0, 1.5f, 0});
    // The late hits come through a zone, through the health directly and through the testing
    // shortcut, so the guard against a second death has to hold on every one of these routes.
    s.health->ApplyDamage(25, "Hit1", {0, 0, 1}, {0, 1.5f, 0});
    s.health->DestoryEnemyForTesting();
    controller->TotalHeadShot = 0;
    Shoot(*s.head, 25, {0, 1.5f, 0});  // a late head shot counts for nothing either
    EXPECT_EQ(controller->TotalHeadShot, 0);
    EXPECT_FLOAT_EQ(s.health->enemyHealth, 0);
    EXPECT_EQ(flow->deaths, 1);

    // The removal takes effect here. From now on the pointers in the Soldier struct must not be
    // used, only the Refs.
    Step(1);
    EXPECT_FALSE(living);
    EXPECT_FALSE(bar);
    ASSERT_NE(FindDeadBody(), nullptr);
    // Goes off around the ragdoll that is left, to show that damage to a dead body does not report
    // another death.
    Blast::Explode({0, 1, 10}, 4, 100, 10);
    Step(3);
    EXPECT_EQ(flow->deaths, 1);
}

TEST_F(EnemyHealthTest, TheTestingShortcutKillsOnceWithoutTouchingHealth) {
    Soldier s = MakeSoldier({0, 0, 10});
    Step(1);
    Shoot(*s.torso, 30, {0, 1.5f, 0});
    Ref<SceneObject> living = s.root;
    s.health->DestoryEnemyForTesting();
    // Health stays at 100 - 30 = 70 through the shortcut and through the later shot, so death is
    // tracked apart from the health value.
    EXPECT_FLOAT_EQ(s.health->enemyHealth, 70);
    EXPECT_FALSE(s.health->HealthBarPanel);
    s.health->DestoryEnemyForTesting();
    Shoot(*s.torso, 30, {0, 1.5f, 0});
    EXPECT_FLOAT_EQ(s.health->enemyHealth, 70);
    EXPECT_EQ(flow->deaths, 1);
    Step(1);
    EXPECT_FALSE(living);
    EXPECT_NE(FindDeadBody(), nullptr);
}

TEST_F(EnemyHealthTest, WithoutADeadBodyTheSoldierIsReportedOnceAndStaysWhereItDied) {
    Soldier s = MakeSoldier({0, 0, 10}, /*withDeadBody=*/false);
    Step(1);
    Ref<SceneObject> living = s.root;
    // Two hits of 50 already use up the 100 health, so the other four, and the three after the
    // step, land on a dead soldier that is still standing.
    for (int i = 0; i < 6; ++i)
        Shoot(*s.torso, 50, {0, 1.5f, 0});
    Step(2);
    for (int i = 0; i < 3; ++i)
        Shoot(*s.torso, 50, {0, 1.5f, 0});
    s.health->DestoryEnemyForTesting();
    EXPECT_TRUE(living);
    EXPECT_EQ(flow->deaths, 1);
    EXPECT_EQ(FindDeadBody(), nullptr);
}

TEST_F(EnemyHealthTest, DeathStopsTheMovementControllerItsAgentItsRoutinesAndItsMuzzleFlash) {
    // Built without a dead body so that the soldier is not removed and its mover, agent and muzzle
    // can still be read after death.
    Soldier s = MakeSoldier({0, 0, 10}, /*withDeadBody=*/false);
    auto& agent = s.root->AddComponent<NavMeshAgent>();
    auto& mover = s.root->AddComponent<Enemy_Controller>();
    mover.agent = &agent;
    SceneObject& muzzle = CreateObject("BulletMuzzle", &s.root->transform());
    mover.BulletMuzzle = &muzzle;
    Step(1);
    // Nothing in the test assigns this reference; the health component has found the controller on
    // its own object.
    ASSERT_EQ(s.health->EnemyController.Get(), &mover);
    mover.StartRoutine("Walk", KeepGoing());
    Step(1);
    ASSERT_TRUE(mover.IsRoutineRunning("Walk"));
    for (int i = 0; i < 4; ++i)
        Shoot(*s.torso, 25, {0, 1.5f, 0});
    EXPECT_FALSE(mover.IsRoutineRunning("Walk"));
    EXPECT_TRUE(agent.isStopped());
    EXPECT_FALSE(muzzle.activeSelf());
    // Left standing without a ragdoll body, it turns and fires no more.
    EXPECT_FALSE(mover.enabled());
    EXPECT_EQ(flow->deaths, 1);
}

TEST_F(EnemyHealthTest, TheRagdollTakesTheLivingPoseByNodeName) {
    Soldier s = MakeSoldier({3, 0, 10});
    // Turning the root makes the head's world position differ from its local one, so a pose copied
    // without the rotation would fail the distance check.
    s.root->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    Step(1);
    // The head leans forward in the living pose.
    s.head->transform().SetLocalPosition({0, 1.6f, 0.3f});
    Vector3 livingHead = s.head->transform().position();
    s.health->DestoryEnemyForTesting();
    // No frame is stepped first: the body is created and posed within the call that kills the
    // soldier.
    SceneObject* body = FindDeadBody();
    ASSERT_NE(body, nullptr);
    Transform* head = body->transform().Find("Head");
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(Vector3::Distance(head->position(), livingHead), 0.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Distance(body->transform().position(), {3, 0, 10}), 0.0f, 1e-4f);
    EXPECT_NEAR(body->transform().Find("Helmet")->localPosition().y, 9.0f, 1e-4f);
}

TEST_F(EnemyHealthTest, AShotStraightAlongZScattersEveryRagdollPartAwayFromTheShooter) {
    Soldier s = MakeSoldier({0, 0, 10});
    Step(1);
    // Without gravity, the velocity measured later comes from the push alone.
    Physics::gravity = Vector3::zero();
    Vector3 shooter{0, 1.5f, 0};
    for (int i = 0; i < 4; ++i) {
        DamageInfo info = PlayerShot(25, true, shooter, {0, 1.5f, 10});
        // Sets x and y to exactly zero, the case in which the whole ragdoll is scattered instead
        // of one struck part being pushed.
        info.direction = {0, 0, 1};
        Damage::Deliver(*s.torso, info);
    }
    EXPECT_EQ(CountLogged(LogLevel::Info, "else damage force to NPC ragdoll"), 1);
    SceneObject* body = FindDeadBody();
    ASSERT_NE(body, nullptr);
    Step(2);
    // Measured from the shooter to the soldier's root on the ground, so it tilts slightly
    // downward: (0, -1.5, 10) before it is normalized.
    Vector3 away = (Vector3{0, 0, 10} - shooter).normalized();
    for (const char* part : {"Torso", "Head"}) {
        SCOPED_TRACE(part);
        Rigidbody* rb = body->transform().Find(part)->gameObject().GetComponent<Rigidbody>();
        // 10 N·s on 5 kg: 2 m/s away from the shooter.
        EXPECT_NEAR(Vector3::Dot(rb->velocity(), away), 2.0f, 0.05f);
    }
}

TEST_F(EnemyHealthTest, AnAngledKillingShotPushesTheRagdollPartItStruckAlongTheShot) {
    Soldier s = MakeSoldier({0, 0, 10});
    Step(1);
    Physics::gravity = Vector3::zero();
    // Stands to the side at head height, which gives a level shot of about (0.71, 0, 0.71) with a
    // real sideways part. That takes the other branch from the straight shot along z.
    Vector3 shooter{-6, 1.8f, 4};
    Vector3 dir = (Vector3{0, 1.8f, 10} - shooter).normalized();
    // The living head zone is wider than the ragdoll's head, so the cast meets the zone of the
    // soldier being removed first; the push must still go to the ragdoll.
    for (int i = 0; i < 2; ++i) {
        DamageInfo info = PlayerShot(25, true, shooter, {0, 1.8f, 10});
        Damage::Deliver(*s.head, info);
    }
    EXPECT_EQ(CountLogged(LogLevel::Info, "apply damage force to NPC ragdoll"), 1);
    EXPECT_EQ(CountLogged(LogLevel::Info, "else damage force"), 0);
    SceneObject* body = FindDeadBody();
    ASSERT_NE(body, nullptr);
    Step(2);
    Rigidbody* head = body->transform().Find("Head")->gameObject().GetComponent<Rigidbody>();
    Rigidbody* torso = body->transform().Find("Torso")->gameObject().GetComponent<Rigidbody>();
    // 10 × the unit direction on 5 kg; the part not struck is left alone.
    EXPECT_NEAR(Vector3::Dot(head->velocity(), dir), 2.0f, 0.05f);
    EXPECT_NEAR(torso->velocity().magnitude(), 0.0f, 0.05f);
}

TEST_F(EnemyHealthTest, TheRagdollBodyIsClearedAfterItsStayTimeOnlyWhenAskedTo) {
    for (bool removeBody : {true, false}) {
        SCOPED_TRACE(removeBody ? "removeBody on" : "removeBody off");
        Soldier s = MakeSoldier({0, 0, 10}, true, removeBody);
        Step(1);
        s.health->DestoryEnemyForTesting();
        // A Ref, because the body may destroy itself while the game time runs below.
        Ref<SceneObject> body = FindDeadBody();
        ASSERT_TRUE(body);
        RemoveBody* remover = body->GetComponent<RemoveBody>();
        EXPECT_EQ(remover->enabled(), removeBody);
        EXPECT_EQ(s.health->RemoveBodyComponent.Get(), remover);
        // Half a second longer than the 3 second bodyStayTime set in MakeSoldier.
        Engine::RunForGameSeconds(3.5f);
        EXPECT_EQ(static_cast<bool>(body), !removeBody);
        // With removal off the body is still there and has to be cleared by hand, so that no pass
        // leaves one behind.
        if (body) Destroy(body.Get());
        Step(1);
    }
}

TEST_F(EnemyHealthTest, TheHealthBarShowsOverTheSoldierAndHidesOneAndAHalfSecondsAfterTheLastHit) {
    Soldier s = MakeSoldier({0, 0, 10});
    Step(1);
    SceneObject* bar = s.health->HealthBarPanel.Get();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(controller->ref_InGameUIController);
    // The bar hangs under the HUD and not under the soldier, so it does not disappear by itself
    // along with the soldier.
    EXPECT_EQ(bar->transform().parent(), &controller->ref_InGameUIController->transform());
    EXPECT_FALSE(bar->activeSelf());
    EXPECT_FLOAT_EQ(s.health->HealthBar->fillAmount(), 1.0f);

    Shoot(*s.torso, 25, {0, 1.5f, 0});
    EXPECT_FLOAT_EQ(s.health->HealthBar->fillAmount(), 0.75f);
    Engine::RunForGameSeconds(1.0f);
    EXPECT_TRUE(bar->activeSelf());
    Shoot(*s.torso, 25, {0, 1.5f, 0});  // restarts the 1.5 s
    // Two seconds after the first hit but only one after the second. A timer that had not been
    // restarted would have hidden the bar at 1.5.
    Engine::RunForGameSeconds(1.0f);
    EXPECT_TRUE(bar->activeSelf());
    EXPECT_TRUE(s.health->displayHealth);
    // Brings the time since the last hit to 1.6 seconds, just past the limit. The countdown is
    // then back at its full value, ready for the next hit.
    Engine::RunForGameSeconds(0.6f);
    EXPECT_FALSE(bar->activeSelf());
    EXPECT_FALSE(s.health->displayHealth);
    EXPECT_FLOAT_EQ(s.health->disalbeHealth, Enemy_Health::kHealthBarTime);
}

TEST_F(EnemyHealthTest, ASoldierRemovedOtherwiseTakesItsShownBarOffTheHud) {
    Soldier s = MakeSoldier({0, 0, 10});
    Step(1);
    Ref<SceneObject> bar = s.health->HealthBarPanel;
    Shoot(*s.torso, 25, {0, 1.5f, 0});
    Step(1);
    ASSERT_TRUE(bar && bar->activeSelf());
    // Destroys the soldier without killing it, so the bar has to be taken down by the removal
    // itself and not by the death path.
    Destroy(s.root);
    Step(1);
    EXPECT_FALSE(bar);
}

TEST_F(EnemyHealthTest, ThePlayersGunFiredAtTheHeadDoublesTheDamageAndCountsAHeadShot) {
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    Weapon* gun = nullptr;
    // Takes the first gun that is able to fire and ignores the other weapons.
    for (Weapon* w : FindObjectsOfType<Weapon>())
        if (!gun && w->weaponType == WeaponType::Gun && w->CanFire()) gun = w;
    ASSERT_NE(gun, nullptr);
    // With no spread the shot follows the camera's forward line, on which the head is placed
    // below.
    gun->spread = 0;
    gun->damage = 20;
    Vector3 headAt = camera->transform().position() + camera->transform().forward() * 8.0f;
    // The head sits 1.8 above the root, so the root goes that far below the aim point.
    Soldier s = MakeSoldier(headAt - Vector3(0, 1.8f, 0));
    Step(1);
    ASSERT_TRUE(gun->Fire());
    EXPECT_FLOAT_EQ(s.health->enemyHealth, 60);
    EXPECT_EQ(controller->TotalHeadShot, 1);
}

TEST_F(EnemyHealthTest, ABlastReachesEveryZoneWithinItAndCountsNoHeadShot) {
    Soldier s = MakeSoldier({0, 0, 10});
    Step(1);
    BlastSettings blast;
    blast.center = {0, 1.5f, 10};
    // The two zones together take 10 + 20 = 30 and leave 70. The tolerance in the check covers the
    // slight falloff.
    blast.radius = 100;  // next to no falloff: torso 10, head 10 × 2
    blast.damage = 10;
    blast.force = 0;
    blast.fromPlayer = true;
    Blast::Explode(blast);
    EXPECT_NEAR(s.health->enemyHealth, 70.0f, 0.2f);
    EXPECT_EQ(controller->TotalHeadShot, 0);

    // Either zone alone now deals more than the 70 left, yet a blast that reaches both still
    // reports one death.
    blast.damage = 100;
    Blast::Explode(blast);
    EXPECT_EQ(flow->deaths, 1);
    Step(1);
    EXPECT_NE(FindDeadBody(), nullptr);
}

TEST_F(EnemyHealthTest, TheHubsDeathMakesTheLimbsPhysicalAndTakesTheRelaysOff) {
    Soldier s = MakeSoldier({0, 0, 10});
    auto& relay = s.torso->AddComponent<Enemy_TakeDamage>();
    // Gives this relay a factor of its own: 7 becomes 21 in the announced amounts, while the
    // head's relay keeps its default and announces 7.
    relay.damageMultipler = 3;
    relay.shouldRemoveCollider = true;
    auto& keeper = s.head->AddComponent<Enemy_TakeDamage>();
    auto& listener = s.root->AddComponent<HubListener>();
    listener.Listen(*s.hub);
    Step(1);
    relay.ProcessDamage(7);
    keeper.ProcessDamage(7);
    EXPECT_EQ(listener.deductions, (std::vector<float>{21, 7}));

    // Raises the death event on the hub directly, without the health component, so no ragdoll
    // replaces the soldier and its own limbs turn physical.
    s.hub->CallEventEnemyDie();
    for (SceneObject* zone : {s.head, s.torso}) {
        SCOPED_TRACE(zone->name());
        if (Rigidbody* rb = zone->GetComponent<Rigidbody>()) {
            EXPECT_FALSE(rb->isKinematic);
            EXPECT_TRUE(rb->useGravity);
        }
        if (Collider* c = zone->GetComponent<Collider>()) {
            EXPECT_FALSE(c->isTrigger);
            EXPECT_TRUE(c->enabled());
        }
    }
    // The relays are gone after a frame. The torso asked for its collider to be removed and loses
    // its rigidbody as well, while the head keeps its collider.
    Step(1);
    EXPECT_EQ(s.torso->GetComponent<Enemy_TakeDamage>(), nullptr);
    EXPECT_EQ(s.torso->GetComponent<Collider>(), nullptr);
    EXPECT_EQ(s.torso->GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(s.head->GetComponent<Enemy_TakeDamage>(), nullptr);
    EXPECT_NE(s.head->GetComponent<Collider>(), nullptr);
    // The living object stays where it is.
    EXPECT_FALSE(s.root->IsDestroyPending());
}

}  // namespace
}  // namespace sable::tests
