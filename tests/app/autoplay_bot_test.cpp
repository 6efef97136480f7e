// The autoplay bot plays through what a player sees and touches: shown buttons and texts, and
// enemies in front of the camera with nothing in between. Small hand-built scenes show each
// habit; the last test lets it play the first level of the story mission.
#include "app/AutoplayBot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/AutoplayBot_Lens.h"
#include "content/EnemyTemplates.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

// Counts the taps a button takes; `hides` closes `panel` on a tap, as the game's overlays do.
struct TapCounter {
    int taps = 0;
    Button& On(SceneObject& object, SceneObject* hides = nullptr) {
        Button& button = object.AddComponent<Button>();
        Ref<SceneObject> panel(hides);
        button.onClick.Add([this, panel] {
            ++taps;
            if (panel) panel->SetActive(false);
        });
        return button;
    }
};

// Turns the camera by the look axes, as the look controller does at the shown sensitivity.
class LookByAxes final : public Component {
public:
    float yaw = 0.0f, pitch = 0.0f;
    void Update() override {
        yaw += Input::GetAxis("Mouse X") * 1.5f;
        pitch += Input::GetAxis("Mouse Y") * 1.5f;
        transform().SetRotation(Quaternion::Euler(-pitch, yaw, 0.0f));
    }
};

class AutoplayBotTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        LayerMask::SetLayerName(kEnemyLayer, "Enemy");
    }

    // The player's eye: a body with a camera at standing height, looking along +z.
    void BuildEye() {
        SceneObject& player = CreateObject("Player");
        player.SetTag("Player");
        SceneObject& eye = CreateObject("MainCamera", &player.transform());
        eye.SetTag("MainCamera");
        eye.transform().SetLocalPosition({0, 1.6f, 0});
        eye.AddComponent<Camera>();
        eye.AddComponent<LookByAxes>();
        CreateObject("Ground").AddComponent<BoxCollider>().size = {100, 0.1f, 100};
    }

    // A soldier as the bot knows one: a trunk-sized hit zone on the enemy layer.
    SceneObject& BuildSoldier(Vector3 at) {
        SceneObject& soldier = CreateObject("Soldier");
        soldier.SetLayer(kEnemyLayer);
        soldier.transform().SetPosition(at);
        SceneObject& hips = CreateObject("Hips", &soldier.transform());
        hips.SetLayer(kEnemyLayer);
        hips.transform().SetLocalPosition({0, 1.4f, 0});
        auto& zone = hips.AddComponent<BoxCollider>();
        zone.size = {0.45f, 0.6f, 0.3f};
        zone.isTrigger = true;
        return soldier;
    }

    void BuildWall(Vector3 at) {
        SceneObject& wall = CreateObject("Wall");
        wall.transform().SetPosition(at);
        wall.AddComponent<BoxCollider>().size = {6, 4, 0.5f};
    }

    // Looks and acts, then lets the frame run, `frames` times.
    void Play(AutoplayBot& bot, int frames) {
        for (int i = 0; i < frames; ++i) {
            bot.Think();
            Engine::Step();
        }
    }
};

TEST_F(AutoplayBotTest, FiresOnlyAtAnEnemyItCanSee) {
    struct Case {
        const char* what;
        Vector3 soldier;
        bool wall;
        bool fires;
    };
    const Case cases[] = {
        {.what = "in the open ahead", .soldier = {0, 0, 20}, .wall = false, .fires = true},
        {.what = "off to the side: turns first",
         .soldier = {6, 0, 8},
         .wall = false,
         .fires = true},
        {.what = "behind a wall", .soldier = {0, 0, 20}, .wall = true, .fires = false},
        {.what = "behind the player's back", .soldier = {0, 0, -20}, .wall = false, .fires = false},
        {.what = "beyond the range of sight",
         .soldier = {0, 0, 400},
         .wall = false,
         .fires = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        LayerMask::SetLayerName(kEnemyLayer, "Enemy");
        BuildEye();
        BuildSoldier(c.soldier);
        if (c.wall) BuildWall({0, 1.5f, 10});
        Engine::Step();

        AutoplayBot bot;
        Play(bot, 90);
        EXPECT_EQ(bot.stats().triggerPulls > 0, c.fires);
        EXPECT_EQ(bot.stats().framesWithTarget > 0, c.fires);
    }
}

// The bot knows the enemies' shapes from earlier looks at the scene: what changes between two
// looks must reach its eyes at once, as it would reach a player's.
TEST_F(AutoplayBotTest, SeesEnemiesTheMomentTheyComeAndStopsWhenTheyGo) {
    enum class Change {
        MadeLater,                 // a soldier spawned after the bot's first looks
        SwitchedOnLater,           // a soldier of a wave switched on later
        MadeAfterManyCameAndWent,  // spawned while more objects than it keeps track of came and
                                   // went
        SwitchedOff,               // a soldier it had in sight is switched off
        Fallen,                    // a soldier's shape goes over to another layer
    };
    struct Case {
        const char* what;
        Change change;
        bool seenBefore, seenAfter;
    };
    const Case cases[] = {
        {.what = "made later", .change = Change::MadeLater, .seenBefore = false, .seenAfter = true},
        {.what = "switched on later",
         .change = Change::SwitchedOnLater,
         .seenBefore = false,
         .seenAfter = true},
        {.what = "made after many came and went",
         .change = Change::MadeAfterManyCameAndWent,
         .seenBefore = false,
         .seenAfter = true},
        {.what = "switched off",
         .change = Change::SwitchedOff,
         .seenBefore = true,
         .seenAfter = false},
        {.what = "fallen", .change = Change::Fallen, .seenBefore = true, .seenAfter = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        LayerMask::SetLayerName(kEnemyLayer, "Enemy");
        BuildEye();
        BuildSoldier({0, 0, -400});  // far behind the player's back, out of sight all along
        SceneObject& wave = CreateObject("Wave2");
        Ref<SceneObject> soldier;
        if (c.change == Change::SwitchedOnLater) {
            soldier = &BuildSoldier({0, 0, 15});
            soldier->transform().SetParent(&wave.transform());
            wave.SetActive(false);
        } else if (c.seenBefore) {
            soldier = &BuildSoldier({0, 0, 15});
        }
        std::vector<Ref<SceneObject>> shells;
        if (c.change == Change::MadeAfterManyCameAndWent)
            for (int i = 0; i < 40; ++i)
                shells.emplace_back(&CreateObject("Shell"));
        Engine::Step();
        AutoplayBot bot;
        Play(bot, 30);
        ASSERT_EQ(bot.HasTarget(), c.seenBefore);

        switch (c.change) {
            case Change::MadeLater:
                soldier = &BuildSoldier({0, 0, 15});
                break;
            case Change::SwitchedOnLater:
                wave.SetActive(true);
                break;
            case Change::MadeAfterManyCameAndWent:
                for (const Ref<SceneObject>& shell : shells)
                    Destroy(shell.Get());
                soldier = &BuildSoldier({0, 0, 15});
                break;
            case Change::SwitchedOff:
                soldier->SetActive(false);
                break;
            case Change::Fallen:
                for (Transform* part : {&soldier->transform(), soldier->transform().GetChild(0)})
                    part->gameObject().SetLayer(0);
                break;
        }
        Engine::Step();
        Play(bot, 1);
        EXPECT_EQ(bot.HasTarget(), c.seenAfter);
    }
}

// A hit zone given to a soldier that was already there is no new object; the bot still finds it
// within the ten seconds of looking after which it looks the whole scene over again.
TEST_F(AutoplayBotTest, FindsAShapeAddedToAnOldObjectWithinTenSecondsOfLooking) {
    BuildEye();
    BuildSoldier({0, 0, -400});  // far behind the player's back, out of sight all along
    // The eye keeps looking ahead, where the soldier stands, however the bot turns.
    Destroy(Camera::main()->GetComponent<LookByAxes>());
    SceneObject& soldier = CreateObject("Soldier");
    soldier.SetLayer(kEnemyLayer);
    soldier.transform().SetPosition({0, 0, 15});
    Engine::Step();
    AutoplayBot bot;
    Play(bot, 30);
    ASSERT_FALSE(bot.HasTarget());

    auto& zone = soldier.AddComponent<BoxCollider>();
    zone.center = {0, 1.4f, 0};
    zone.size = {0.45f, 0.6f, 0.3f};
    zone.isTrigger = true;
    int frames = 0;
    while (!bot.HasTarget() && frames < 700) {
        Play(bot, 1);
        ++frames;
    }
    EXPECT_TRUE(bot.HasTarget());
    EXPECT_LE(frames, 600);
}

// At the edge of the range of sight what counts is the shape, not the box around it: a ball
// seen across the diagonal has box corners that reach nearer than the ball itself.
TEST_F(AutoplayBotTest, SeesAShapeAtTheEdgeOfItsRangeOnlyWhenTheShapeReachesIntoIt) {
    constexpr float kRange = 30.0f, kRadius = 0.5f;
    struct Case {
        const char* what;
        float centre;  // distance of the ball's centre from the eye
        bool seen;
    };
    const Case cases[] = {
        {.what = "well inside", .centre = kRange - 2.0f, .seen = true},
        {.what = "the ball just reaches in", .centre = kRange + 0.8f * kRadius, .seen = true},
        {.what = "only the box reaches in", .centre = kRange + 1.2f * kRadius, .seen = false},
        {.what = "box and ball beyond", .centre = kRange + 2.0f, .seen = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        LayerMask::SetLayerName(kEnemyLayer, "Enemy");
        BuildEye();
        Camera::main()->GetComponent<LookByAxes>()->yaw = 45.0f;
        SceneObject& soldier = CreateObject("Soldier");
        soldier.SetLayer(kEnemyLayer);
        const float along = c.centre / std::sqrt(2.0f);
        soldier.transform().SetPosition({along, 1.6f, along});
        auto& ball = soldier.AddComponent<SphereCollider>();
        ball.radius = kRadius;
        ball.isTrigger = true;
        Engine::Step();

        AutoplayBot::Settings settings;
        settings.sightRange = kRange;
        AutoplayBot bot(settings);
        Play(bot, 3);
        EXPECT_EQ(bot.HasTarget(), c.seen);
    }
}

// The bot works the camera's projection out once a look; the points must land exactly where
// the camera itself puts them, or it would aim at and rank enemies differently.
TEST_F(AutoplayBotTest, ItsLensPutsEveryPointExactlyWhereTheCameraDoes) {
    SceneObject& ride = CreateObject("Vehicle");
    ride.transform().SetPosition({12.5f, 0.75f, -40.25f});
    ride.transform().SetRotation(Quaternion::Euler(3.0f, 131.0f, -7.0f));
    ride.transform().SetLocalScale({1.1f, 0.9f, 1.3f});
    SceneObject& eye = CreateObject("MainCamera", &ride.transform());
    eye.transform().SetLocalPosition({0.3f, 1.7f, -0.2f});
    eye.transform().SetLocalRotation(Quaternion::Euler(-11.0f, 17.5f, 0.0f));
    Camera& camera = eye.AddComponent<Camera>();
    const Vector3 points[] = {
        {0, 0, 0},
        {15.0f, 2.0f, -52.0f},
        {-30.0f, 1.0f, 10.0f},
        {12.9f, 2.4f, -40.4f},
        {140.0f, -3.0f, 99.0f},
        {12.8f, 2.45f, -40.45f},
    };
    for (const float fov : {45.0f, 60.0f, 72.5f}) {
        camera.fieldOfView = fov;
        const AutoplayLens lens(camera);
        for (const Vector3& p : points) {
            const Vector3 expected = camera.WorldToViewportPoint(p);
            const Vector3 got = lens.ViewportPoint(p);
            EXPECT_EQ(got.x, expected.x) << fov << " " << p.x;
            EXPECT_EQ(got.y, expected.y) << fov << " " << p.x;
            EXPECT_EQ(got.z, expected.z) << fov << " " << p.x;
        }
    }
}

TEST_F(AutoplayBotTest, WaitsForItsReactionTimeThenTapsFireFrameByFrame) {
    BuildEye();
    BuildSoldier({0, 0, 15});
    Engine::Step();
    AutoplayBot::Settings settings;
    settings.minReactionFrames = settings.maxReactionFrames = 20;
    AutoplayBot bot(settings);

    Play(bot, 20);
    EXPECT_EQ(bot.stats().triggerPulls, 0) << "no shot before it had time to react";
    EXPECT_TRUE(bot.HasTarget());

    // From then on "Fire" goes down every other frame: a press the weapon sees as a new pull.
    int downs = 0;
    for (int i = 0; i < 20; ++i) {
        Play(bot, 1);
        if (Input::GetButtonDown("Fire")) ++downs;
    }
    EXPECT_GE(downs, 9);
    EXPECT_LE(downs, 11);
}

TEST_F(AutoplayBotTest, TurnsTowardsAnEnemyOffToOneSide) {
    struct Case {
        Vector3 soldier;
        float sign;  // of "Mouse X": + turns right
    };
    for (const Case& c : {Case{{8, -1, 20}, 1.0f}, Case{{-8, -1, 20}, -1.0f}}) {
        Engine::Reset();
        LayerMask::SetLayerName(kEnemyLayer, "Enemy");
        BuildEye();
        BuildSoldier(c.soldier);
        Engine::Step();
        AutoplayBot bot;
        Play(bot, 1);
        EXPECT_GT(Input::GetAxis("Mouse X") * c.sign, 0.0f) << c.soldier.x;
        EXPECT_LT(Input::GetAxis("Mouse Y"), 0.0f) << "the trunk sits below the eye";
    }
}

TEST_F(AutoplayBotTest, TakesTheRocketLauncherAgainstAVehicle) {
    struct Case {
        const char* what;
        bool holdsLauncher;  // the model shown in front of the camera
        bool vehicle;        // a vehicle-sized enemy ahead, else a soldier
        bool fires;
        bool tapsWeapon;
    };
    const Case cases[] = {
        {.what = "gun in hand, vehicle ahead: reaches for the launcher",
         .holdsLauncher = false,
         .vehicle = true,
         .fires = true,
         .tapsWeapon = true},
        {.what = "launcher in hand, vehicle ahead: fires the rocket",
         .holdsLauncher = true,
         .vehicle = true,
         .fires = true,
         .tapsWeapon = false},
        {.what = "gun in hand, soldier ahead: keeps the gun",
         .holdsLauncher = false,
         .vehicle = false,
         .fires = true,
         .tapsWeapon = false},
        {.what = "launcher in hand, no vehicle about: the rocket goes at the soldier",
         .holdsLauncher = true,
         .vehicle = false,
         .fires = true,
         .tapsWeapon = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Reset();
        LayerMask::SetLayerName(kEnemyLayer, "Enemy");
        BuildEye();
        Camera* camera = Camera::main();
        ASSERT_NE(camera, nullptr);
        SceneObject& weapons = CreateObject("Weapons", &camera->transform());
        CreateObject("smg-1", &weapons.transform()).SetActive(!c.holdsLauncher);
        CreateObject("RPGLauncher", &weapons.transform()).SetActive(c.holdsLauncher);
        TapCounter weaponButton;
        weaponButton.On(CreateObject("NextWeaponButton"));
        if (c.vehicle) {
            SceneObject& vehicle = CreateObject("EnemyVehicle");
            vehicle.SetLayer(kEnemyLayer);
            vehicle.transform().SetPosition({0, 0, 25});
            auto& hull = vehicle.AddComponent<BoxCollider>();
            hull.center = {0, 1.6f, 0};
            hull.size = {2.5f, 2.0f, 5.0f};
        } else {
            BuildSoldier({0, 0, 15});
        }
        Engine::Step();

        AutoplayBot bot;
        Play(bot, 90);
        EXPECT_EQ(bot.stats().triggerPulls > 0, c.fires);
        EXPECT_EQ(weaponButton.taps > 0, c.tapsWeapon);
    }
}

TEST_F(AutoplayBotTest, TapsTheObjectiveOverlayAfterReadingItAndNotWhileItIsHidden) {
    SceneObject& canvas = CreateObject("HUDCanvas");
    SceneObject& overlay = CreateObject("TapToPlay", &canvas.transform());
    overlay.SetActive(false);
    TapCounter counter;
    counter.On(CreateObject("TapToPlayButton", &overlay.transform()), &overlay);
    Engine::Step();
    AutoplayBot bot;

    Play(bot, 60);
    EXPECT_EQ(counter.taps, 0) << "hidden";

    overlay.SetActive(true);
    Play(bot, 5);
    EXPECT_EQ(counter.taps, 0) << "a person reads it first";
    Play(bot, 40);
    EXPECT_EQ(counter.taps, 1);
    EXPECT_EQ(bot.stats().overlayTaps, 1);
}

TEST_F(AutoplayBotTest, UsesAMedikitOnlyWhenTheShownHealthIsLowAndOneIsLeft) {
    struct Case {
        const char* health;  // as the HUD shows it; nullptr: no health shown
        const char* medikits;
        bool taps;
    };
    const Case cases[] = {
        {.health = "30", .medikits = "2", .taps = true},
        {.health = "HP 45", .medikits = "1", .taps = true},
        {.health = "80", .medikits = "2", .taps = false},
        {.health = "30", .medikits = "0", .taps = false},
        {.health = nullptr, .medikits = "2", .taps = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health ? c.health : "none shown");
        Engine::Reset();
        SceneObject& canvas = CreateObject("HUDCanvas");
        SceneObject& health = CreateObject("HealthText", &canvas.transform());
        health.AddComponent<Text>().text = c.health ? c.health : "10";
        health.SetActive(c.health != nullptr);
        CreateObject("MediKitText", &canvas.transform()).AddComponent<Text>().text = c.medikits;
        TapCounter counter;
        counter.On(CreateObject("MediKitButton", &canvas.transform()));
        Engine::Step();

        AutoplayBot bot;
        Play(bot, 30);
        EXPECT_EQ(counter.taps, c.taps ? 1 : 0) << "one tap, then a pause to see it work";
    }
}

TEST_F(AutoplayBotTest, PressesNextAfterAWinAndReplayAfterALossOnceTheButtonsTakeTaps) {
    struct Case {
        const char* title;
        AutoplayBot::ResultChoice choice;
        int next, replay;
    };
    const Case cases[] = {
        {.title = "MISSION COMPLETED",
         .choice = AutoplayBot::ResultChoice::NextOrReplay,
         .next = 1,
         .replay = 0},
        {.title = "MISSION FAILED",
         .choice = AutoplayBot::ResultChoice::NextOrReplay,
         .next = 0,
         .replay = 1},
        {.title = "MISSION COMPLETED",
         .choice = AutoplayBot::ResultChoice::Stay,
         .next = 0,
         .replay = 0},
        {.title = "PAUSED",
         .choice = AutoplayBot::ResultChoice::NextOrReplay,
         .next = 0,
         .replay = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Engine::Reset();
        SceneObject& screen = CreateObject("MissionCompleted");
        SceneObject& body = CreateObject("MainPanel", &screen.transform());
        SceneObject& title = CreateObject("Title", &body.transform());
        CreateObject("TitleText", &title.transform()).AddComponent<Text>().text = c.title;
        TapCounter next, replay;
        Button& nextButton = next.On(CreateObject("NextButton", &body.transform()));
        Button& replayButton = replay.On(CreateObject("ReplayButton", &body.transform()));
        // The buttons come in greyed and take taps only at the end of the screen's sequence.
        nextButton.interactable = replayButton.interactable = false;
        Engine::Step();

        AutoplayBot::Settings settings;
        settings.resultChoice = c.choice;
        AutoplayBot bot(settings);
        Play(bot, 60);
        EXPECT_EQ(next.taps + replay.taps, 0);
        nextButton.interactable = replayButton.interactable = true;
        Play(bot, 60);
        EXPECT_EQ(next.taps, c.next);
        EXPECT_EQ(replay.taps, c.replay);
        EXPECT_EQ(bot.stats().nextPresses, c.next);
        EXPECT_EQ(bot.stats().replayPresses, c.replay);
    }
}

TEST_F(AutoplayBotTest, WalksOnWithTheArrowWhenNoEnemyIsInSight) {
    BuildEye();
    TapCounter counter;
    SceneObject& arrow = CreateObject("MoveArrowButton");
    counter.On(arrow, &arrow);
    arrow.SetActive(false);
    Engine::Step();
    AutoplayBot bot;
    Play(bot, 30);
    EXPECT_EQ(counter.taps, 0);

    arrow.SetActive(true);
    Play(bot, 60);
    EXPECT_EQ(counter.taps, 1);
    EXPECT_EQ(bot.stats().arrowTaps, 1);
}

// The real thing: the first level of the story mission from its objective overlay on.
TEST_F(AutoplayBotTest, PlaysTheFirstStoryLevelThroughTheOverlayToKills) {
    RegisterGameContent();
    LoadScene("MainMenuUI", 2);
    MissionManager* catalogue = MissionManager::Instance();
    ASSERT_NE(catalogue, nullptr);
    catalogue->SetSelectedMission("Mission_1");
    catalogue->SelectedLevel = 0;
    LoadScene(catalogue->GetSceneName(), 1);
    InGameController* controller = InGameController::Instance();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(Time::timeScale(), 0.0f) << "the level opens on its objective overlay";

    AutoplayBot bot;
    Play(bot, 60);
    EXPECT_EQ(bot.stats().overlayTaps, 1);
    EXPECT_GT(Time::timeScale(), 0.0f);

    for (int frame = 0; frame < 60 * 60 && controller->TotalEnemyKilled == 0; ++frame)
        Play(bot, 1);
    EXPECT_GT(controller->TotalEnemyKilled, 0);
    EXPECT_GT(bot.stats().triggerPulls, 0);
}

}  // namespace
}  // namespace sable::tests
