// A level with a wave of three alerted rifle soldiers in front of the player: they hurt the
// player within seconds, and the player's gunfire kills them, each death reported once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "content/EnemyTemplates.h"
#include "enemies/DestroyThis.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_DamageHandler.h"
#include "enemies/Enemy_Health.h"
#include "enemies/Enemy_RagdollActivation.h"
#include "enemies/Enemy_VahicleController.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "platform/animation/animation.h"
#include "platform/ui/camera.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/InputRecord.h"
#include "platform/fps/Weapon.h"
#include "platform/packages/WaypointPath.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Stand-in wave flow: counts the deaths it is told of and how many soldiers were still standing
// at each one.
class CountingWaveFlow final : public Component, public InGameController::WaveFlow {
public:
    std::vector<int> standingAtEachDeath;
    // The totals match the three soldiers that BuildWave creates; EnemyDead counts TotalEnemyLeft
    // down from here.
    void SetInitialReferences() override {
        InGameController* c = InGameController::Instance();
        c->TotalEnmey = c->TotalEnemyLeft = 3;
    }
    void EnemyDead() override {
        InGameController* c = InGameController::Instance();
        --c->TotalEnemyLeft;
        ++c->TotalEnemyKilled;
        // The soldier whose death is being reported must already answer IsDead, or be gone, to be
        // left out of this count. With three soldiers the first report then records 2, the next 1
        // and the last 0.
        int standing = 0;
        for (Enemy_Health* h : FindObjectsOfType<Enemy_Health>())
            standing += h->IsDead() ? 0 : 1;
        standingAtEachDeath.push_back(standing);
    }
};

// Three soldiers 15 m in front of the player, each with two attack positions closer in.
void BuildWave() {
    CreateObject("Level_Manager").AddComponent<CountingWaveFlow>();
    const Template* soldier = Resources::Load(kRifleSoldierPath);
    for (int i = 0; i < 3; ++i) {
        // Gives x = -4, 0 and 4 for the three soldiers. Their waypoints lie at z = 14 and z = 11,
        // ahead of a soldier who starts at z = 15 and is turned 180 degrees to face down the z
        // axis.
        const float x = -4.0f + 4.0f * static_cast<float>(i);
        SceneObject& path = CreateObject("AttackPoints " + std::to_string(i));
        for (int w = 0; w < 2; ++w)
            CreateObject("Waypoint " + std::to_string(w), &path.transform())
                .transform()
                .SetPosition({x, 0, 14.0f - 3.0f * static_cast<float>(w)});
        auto& points = path.AddComponent<WaypointPath>();
        SceneObject& enemy = Instantiate(*soldier, Vector3{x, 0, 15}, Quaternion::Euler(0, 180, 0));
        enemy.SetName("Soldier " + std::to_string(i));
        enemy.GetComponent<Enemy_Controller>()->AttackingPoints = &points;
    }
}

class EnemyScenarioTest : public tests::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        RegisterContentWithSkeletonLevel();
        RegisterEnemyTemplates();
        LoadScene("MainMenuUI");
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission("Mission_1");
        catalogue->SelectedLevel = 0;
        // BuildWave runs through this hook while the level loads, so the wave exists when the
        // controller, flow and soldiers are looked up afterwards. Removing the hook right after
        // the load keeps a later load from building a second wave.
        const std::size_t hook =
            SceneManager::sceneBuilt().Add([](const std::string&) { BuildWave(); });
        LoadScene(catalogue->GetSceneName(), 2);
        SceneManager::sceneBuilt().Remove(hook);
        controller = InGameController::Instance();
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so the tests
        // use controller without checking it.
        ASSERT_NE(controller, nullptr);
        player = controller->Player->GetComponent<FPSPlayer>();
        flow = FindObjectOfType<CountingWaveFlow>();
        soldiers = FindObjectsOfType<Enemy_Controller>();
        ASSERT_EQ(soldiers.size(), 3u);
        for (Enemy_Controller* s : soldiers)
            s->GetAlert();
    }

    // Turns the player's view onto `target` (its torso).
    void Aim(const SceneObject& target) {
        Transform* hips = target.transform().Find("Hips");
        Vector3 to = (hips ? hips->position() : target.transform().position()) -
                     Camera::main()->transform().position();
        // Yaw is measured from +z towards +x, and pitch is positive upwards. An offset of (4, 0,
        // 15) gives a yaw of about 14.9 degrees and a pitch of 0; (0, -1, 10) gives a yaw of 0 and
        // a pitch of about -5.7.
        float yaw = std::atan2(to.x, to.z) * Mathf::Rad2Deg;
        float pitch = std::atan2(to.y, std::sqrt(to.x * to.x + to.z * to.z)) * Mathf::Rad2Deg;
        controller->Player->GetComponentInChildren<FPSLook>()->SetAngles(yaw, pitch);
    }

    InGameController* controller = nullptr;
    FPSPlayer* player = nullptr;
    CountingWaveFlow* flow = nullptr;
    // Filled once in SetUp and not refreshed as soldiers die, so these pointers are for use while
    // the wave is intact; the kill test searches the scene again in each pass.
    std::vector<Enemy_Controller*> soldiers;
};

TEST_F(EnemyScenarioTest, AnAlertedWaveHurtsThePlayerWithinAFewSeconds) {
    const float start = player->hitPoints;
    // Stops as soon as the hit points drop below start and gives up at the limit of 360, so hurt
    // is false when no hit landed in time.
    const bool hurt = Engine::RunUntil([&] { return player->hitPoints < start; }, 6 * 60);
    EXPECT_TRUE(hurt) << "hit points still " << player->hitPoints;
}

TEST_F(EnemyScenarioTest, ThePlayersFireKillsAllThreeAndEachDeathIsReportedOnce) {
    // The player outlasts the wave: the test is about the kills.
    player->maxHitPoints = player->hitPoints = 1.0e6f;
    InputRecord* input = InputRecord::Of(InputRecord::FindCarrier(*controller->Player));
    ASSERT_NE(input, nullptr);
    // At one round a frame the loop below could use 3600, so an empty weapon cannot be the reason
    // that a kill is missing.
    for (Weapon* w : FindObjectsOfType<Weapon>(true))
        w->ammo = 100000;
    // Ends on the third report, or after 3600 frames so that a missed kill fails the checks below
    // and does not hang the test. The living are collected anew in each pass because killed
    // soldiers drop out.
    for (int frame = 0; frame < 60 * 60 && flow->standingAtEachDeath.size() < 3; ++frame) {
        std::vector<Enemy_Health*> living;
        for (Enemy_Health* h : FindObjectsOfType<Enemy_Health>())
            if (!h->IsDead()) living.push_back(h);
        // Calling front() on an empty vector is undefined, so the loop stops here if everyone is
        // dead but fewer than three deaths were reported.
        if (living.empty()) break;
        Aim(living.front()->gameObject());
        input->fireHold = true;
        // On for even frames and off for odd ones, which gives repeated separate presses while
        // fireHold stays on.
        input->firePress = (frame % 2) == 0;
        Step();
    }
    input->fireHold = false;
    Step(120);  // bullets still in the air, bodies settling: nothing more is reported

    // A repeated report would add a fourth entry and a lost one would leave fewer than three, so
    // this comparison covers both the number and the order of the deaths.
    EXPECT_EQ(flow->standingAtEachDeath, (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(controller->TotalEnemyKilled, 3);
    EXPECT_EQ(FindObjectsOfType<Enemy_Controller>().size(), 0u);
}

// The templates as the level editor leaves them: what the soldiers' parts need to find each other.
TEST_F(EnemyScenarioTest, TheSoldierTemplatesCarryTheirZonesBodyModelAndVariants) {
    EXPECT_EQ(LayerMask::NameToLayer("Enemy"), kEnemyLayer);
    for (std::string_view path : {kRifleSoldierPath, kRocketSoldierPath}) {
        // Placed apart from the wave, whose soldiers start at x from -4 to 4 and z = 15.
        SceneObject& enemy =
            Instantiate(*Resources::Load(path), Vector3{30, 0, 30}, Quaternion::identity());
        Step();
        Enemy_Health* health = enemy.GetComponent<Enemy_Health>();
        ASSERT_NE(health, nullptr) << path;
        std::vector<Enemy_DamageHandler*> zones =
            enemy.GetComponentsInChildren<Enemy_DamageHandler>();
        EXPECT_EQ(zones.size(), 6u) << path;
        int heads = 0;
        for (Enemy_DamageHandler* zone : zones) {
            // The pointers themselves are compared, because a link to another soldier's health
            // would also be non-null.
            EXPECT_EQ(zone->EnemyHealth.Get(), health) << zone->name();
            EXPECT_EQ(zone->gameObject().layer(), kEnemyLayer) << zone->name();
            EXPECT_NE(zone->GetComponent<Collider>(), nullptr) << zone->name();
            EXPECT_NE(zone->GetComponent<Enemy_RagdollActivation>(), nullptr) << zone->name();
            heads += zone->isItHeadShot ? 1 : 0;
        }
        EXPECT_EQ(heads, 1) << path;
        Animator* animator = enemy.GetComponentInChildren<Animator>();
        ASSERT_NE(animator, nullptr) << path;
        for (const char* parameter :
             {"Forwards", "Horizontal", "Crouching", "Engaging", "Fire", "Reloading", "RocketFire",
              "hitWhileCrouch", "Hit1", "Hit2", "Hit3"})
            EXPECT_TRUE(animator->HasParameter(parameter)) << path << " " << parameter;
        Enemy_Controller* controller = enemy.GetComponent<Enemy_Controller>();
        // Separates the two templates: the rocket soldier must have a launcher and no
        // bulletObject, the rifle soldier the reverse.
        const bool rocket = path == kRocketSoldierPath;
        EXPECT_EQ(controller->isRocketLauncher, rocket);
        EXPECT_EQ(static_cast<bool>(controller->RocketLauncher), rocket);
        EXPECT_EQ(controller->bulletObject != nullptr, !rocket);
        EXPECT_NE(health->deadReplacement, nullptr);
        EXPECT_NE(health->EnemyHealthObj, nullptr);
        EXPECT_TRUE(health->HealthBarPanel);
    }
}

TEST_F(EnemyScenarioTest, TheVehicleLeavesAWreckWhoseWheelsComeLoose) {
    SceneObject& vehicle = Instantiate(*Resources::Load(kEnemyVehiclePath), Vector3{20, 0, 40},
                                       Quaternion::identity());
    Step();
    auto* controller = vehicle.GetComponent<Enemy_VahicleController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->Turret);
    EXPECT_TRUE(controller->WeaponLauncher);
    EXPECT_TRUE(controller->VahicleMoveScript);
    // One point more than the current health, so the blow is meant to be fatal whatever value the
    // template carries. The test does not touch vehicle or controller after this call, since the
    // object is expected to be gone.
    controller->ApplyDamage(controller->enemyHealth + 1.0f);
    Step(2);
    EXPECT_FALSE(SceneObject::Find("EnemyVehicle"));
    DestroyThis* wreck = FindObjectOfType<DestroyThis>();
    ASSERT_NE(wreck, nullptr);
    EXPECT_EQ(wreck->Wheels.size(), 4u);
    for (const Ref<SceneObject>& wheel : wreck->Wheels)
        EXPECT_EQ(wheel->transform().parent(), nullptr);
}

TEST_F(EnemyScenarioTest, AnAlertedRocketSoldierHurtsThePlayerToo) {
    // Puts the rifle wave back to its default state, so that the damage measured below is meant to
    // come from the rocket soldier. The limit of 720 at the end is twice what the rifle wave gets.
    for (Enemy_Controller* s : soldiers)
        s->SetEnemytoDefualtState();
    SceneObject& path = CreateObject("RocketPoints");
    CreateObject("Waypoint 0", &path.transform()).transform().SetPosition({8, 0, 14});
    auto& points = path.AddComponent<WaypointPath>();
    SceneObject& enemy = Instantiate(*Resources::Load(kRocketSoldierPath), Vector3{8, 0, 15},
                                     Quaternion::Euler(0, 180, 0));
    Step();
    auto* rocketeer = enemy.GetComponent<Enemy_Controller>();
    rocketeer->AttackingPoints = &points;
    // The level wiring hands the launcher its target: the rockets home on the player.
    rocketeer->RocketLauncher->target = controller->Player;
    rocketeer->GetAlert();
    const float start = player->hitPoints;
    EXPECT_TRUE(Engine::RunUntil([&] { return player->hitPoints < start; }, 12 * 60))
        << "hit points still " << player->hitPoints;
}

}  // namespace
}  // namespace sable
