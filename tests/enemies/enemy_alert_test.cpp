// Alerted soldiers on a real floor with a navigation mesh: the tactic codes cycle at the attack
// positions, the alert starts once, the opening move and cover, and hide-and-fire-only soldiers
// with guns and rocket launchers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Master.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/Rocket.h"
#include "platform/packages/SquadBullet.h"
#include "platform/packages/WaypointPath.h"
#include "platform/packages/WeaponLauncher.h"
#include "platform/physics/physics.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Distance on the ground plane. Height is left out, so a soldier's own height above a waypoint
// does not count.
float Flat(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// What the hub heard, with the game time and where the soldier stood.
struct Heard {
    std::string what;  // "engage", "disengage", "crouch", "stand", "rocket", "idle"
    // Game time in seconds, taken when the event arrives.
    double time;
    int position;  // index of the attack position within 0.5 m, or -1
    int code;      // the controller's current tactic code
};

class EnemyAlertTest : public tests::GameFixture {
protected:
    // Laid out for a soldier starting at {-6, 0, -4}; Soldier shifts them along with any other
    // start, so the first point is always 6 units ahead in z.
    const std::vector<Vector3> attack = {{-6, 0, 2}, {0, 0, 2}, {6, 0, 2}};

    void SetUp() override {
        GameFixture::SetUp();
        // Tests that loop over cases call SetUp and TearDown by hand for each one, so whatever an
        // earlier pass recorded is cleared here.
        logged.clear();
        heard.clear();
        shots = 0;
        SceneObject& floor = CreateObject("Floor");
        // The box is 1 high and centred half a unit down, which puts its top at y = 0, the height
        // of the attack positions.
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {40, 1, 40};
        SceneObject& player = CreateObject("Player");
        player.SetTag("Player");
        player.transform().SetPosition({0, 1, 14});
        player.AddComponent<BoxCollider>().size = {1, 2, 1};
        // Built once the floor and the player are in place and before any soldier exists, so
        // agents find a mesh when they are created and no soldier is part of it.
        ASSERT_TRUE(NavMesh::BuildNow().ok);
        bullet = {"Bullet", [](SceneObject& root) { root.AddComponent<SquadBullet>(); }};
        rocket = {"Rocket", [](SceneObject& root) { root.AddComponent<Rocket>(); }};
    }

    // A rifleman (or rocket soldier) in combat mode with three attack positions, not yet alerted.
    Enemy_Controller& Soldier(Vector3 at, const std::function<void(Enemy_Controller&)>& setup,
                              std::vector<Heard>* log = nullptr) {
        // Without a log of its own a soldier writes to the fixture's. Separate logs let two
        // soldiers be compared in one run.
        if (!log) log = &heard;
        ConstructionScope scope;
        SceneObject& path = CreateObject("Attack");
        auto& points = path.AddComponent<WaypointPath>();
        // Moves the whole path by the soldier's offset from the standard start. A start at {-6, 0,
        // -12} shifts it by -8 in z, so the points lie at z = -6.
        for (Vector3 p : attack)
            points.AddWaypoint(p + (at - Vector3{-6, 0, -4}));
        SceneObject& o = CreateObject("Soldier");
        o.transform().SetPosition(at);
        auto& agent = o.AddComponent<NavMeshAgent>();
        // Makes travel time close to distance over speed: at 100 units/s² the running speed of 6
        // is reached in 0.06 s.
        agent.acceleration = 100;
        agent.angularSpeed = 720;
        auto& hub = o.AddComponent<Enemy_Master>();
        auto& c = o.AddComponent<Enemy_Controller>();
        SceneObject& muzzle = CreateObject("Muzzle", &o.transform());
        muzzle.transform().SetLocalPosition({0, 1.5f, 0.5f});
        c.loopType = LoopType::AI;
        c.AttackingPoints = &points;
        c.WalkSpeed = 2;
        c.RunningSpeed = 6;
        c.AlertTime = 0.2f;
        // Both ends of each range are equal, which fixes the delays and lets the tests check times
        // exactly.
        c.FireDelay = {0.3f, 0.3f};
        c.AttackDelay = {0.4f, 0.4f};
        c.PausedTime = {0.1f, 0.1f};
        c.bulletObject = &bullet;
        c.bulletSpawn = &muzzle;
        SceneObject& launcher = CreateObject("Launcher", &o.transform());
        auto& weapon = launcher.AddComponent<WeaponLauncher>();
        weapon.rocket = &rocket;
        c.RocketLauncher = &weapon;
        // Runs after the defaults so a test can override them, and before the next line, which
        // depends on the isRocketLauncher flag it may set.
        setup(c);
        // Riflemen keep no launcher reference; the hide-and-fire test relies on this null to skip
        // counting launches.
        if (!c.isRocketLauncher) c.RocketLauncher = nullptr;
        const Vector3 offset = at - Vector3{-6, 0, -4};
        // Each handler below holds its own copy of this lambda. The copy keeps a reference to the
        // controller and a pointer to the log, so both must last as long as the hub raises events.
        auto note = [this, &c, log, offset](std::string what) {
            int position = -1;
            // The positions are 6 units apart, so a radius of 0.5 can match at most one. The
            // soldier's offset is added back, which makes the index mean the same for every start.
            for (int i = 0; i < 3; ++i)
                if (Flat(c.transform().position(), attack[static_cast<std::size_t>(i)] + offset) <
                    0.5f)
                    position = i;
            log->push_back({std::move(what), Time::timeAsDouble(), position, c.hideAndFire});
        };
        hub.EventEnemyEngage.Add([note] { note("engage"); });
        hub.EventSetDisengage.Add([note] { note("disengage"); });
        // One event carries both postures, and the flag is split into two words so that tests can
        // filter on either.
        hub.EventEnemyCrouching.Add([note](bool down) { note(down ? "crouch" : "stand"); });
        hub.EventEnemyRocketLauncher.Add([note] { note("rocket"); });
        hub.EventEnemyIdle.Add([note] { note("idle"); });
        // Counts only the signals that switch fire on. The counter is shared by all soldiers in
        // the test, whichever log they use.
        hub.EventEnemyFire.Add([this](bool on) { shots += on ? 1 : 0; });
        return c;
    }

    // Keeps the order of the log, so neighbouring entries in the result are successive events of
    // that kind.
    static std::vector<Heard> Only(const std::vector<Heard>& log, const std::string& what) {
        std::vector<Heard> out;
        for (const Heard& h : log)
            if (h.what == what) out.push_back(h);
        return out;
    }

    // Soldiers and launchers hold pointers to these templates, so they belong to the fixture and
    // not to the function that builds a soldier.
    Template bullet, rocket;
    std::vector<Heard> heard;
    int shots = 0;
};

struct TacticCase {
    const char* name;
    // Becomes the soldier's Hide_And_Fire list, which is run through cyclically.
    std::vector<int> codes;
    bool pingPong;
    // (attack position, tactic code) at each engage, a prefix of the endless cycle.
    std::vector<std::pair<int, int>> engages;
    std::optional<bool> crouchedOnly;  // every crouch event says this
};

TEST_F(EnemyAlertTest, AnAlertRunsTheTacticListCyclicallyThroughTheAttackPositions) {
    // With {2, 0} a soldier fires under code 2, ducks, fires again under 0 and only then runs on,
    // so each position appears twice: (0,2), (0,0), (1,2), (1,0). With {1, 0} both bursts at a
    // position happen under code 1, so code 0 never shows up at an engage. Walking back and forth
    // turns at the ends, giving positions 0, 1, 2, 1, 0, 1; without it the soldier stays at
    // position 2 and keeps firing.
    const TacticCase cases[] = {
        {.name = "[0] runs on and keeps firing from the last position",
         .codes = {0},
         .pingPong = false,
         .engages = {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 0}},
         .crouchedOnly = false},
        {.name = "[0] walking back and forth",
         .codes = {0},
         .pingPong = true,
         .engages = {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}, {1, 0}},
         .crouchedOnly = false},
        {.name = "[2, 0] fires, ducks, fires again, runs on",
         .codes = {2, 0},
         .pingPong = false,
         .engages = {{0, 2}, {0, 0}, {1, 2}, {1, 0}, {2, 2}, {2, 0}},
         .crouchedOnly = std::nullopt},
        {.name = "[3] fires crouching and never moves",
         .codes = {3},
         .pingPong = false,
         .engages = {{0, 3}, {0, 3}, {0, 3}, {0, 3}},
         .crouchedOnly = true},
        {.name = "[5] fires standing and never moves",
         .codes = {5},
         .pingPong = false,
         .engages = {{0, 5}, {0, 5}, {0, 5}},
         .crouchedOnly = false},
        {.name = "[1, 0] ducks, fires again, runs on",
         .codes = {1, 0},
         .pingPong = false,
         .engages = {{0, 1}, {0, 1}, {1, 1}, {1, 1}, {2, 1}, {2, 1}},
         .crouchedOnly = std::nullopt},
        {.name = "[1] ducks twice and restarts in place",
         .codes = {1},
         .pingPong = false,
         .engages = {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
         .crouchedOnly = std::nullopt},
    };
    for (const TacticCase& k : cases) {
        SCOPED_TRACE(k.name);
        // gtest has already run SetUp once before the body; this call starts the case from a fresh
        // scene, and the TearDown at the end of the loop matches it.
        SetUp();
        Enemy_Controller& c = Soldier({-6, 0, -4}, [&](Enemy_Controller& s) {
            s.Hide_And_Fire = k.codes;
            s.PingPongWhileAttack = k.pingPong;
        });
        // Gives the new soldier a step in the scene before it is alerted.
        Step();
        c.GetAlert();
        // Long enough for the longest expected prefix, six engages including the runs between
        // positions.
        Engine::RunForGameSeconds(14.0);
        const std::vector<Heard> engages = Only(heard, "engage");
        // Fatal, because the loop below indexes the log up to the expected length. Further engages
        // are allowed, since the cycle has no end.
        ASSERT_GE(engages.size(), k.engages.size());
        for (std::size_t i = 0; i < k.engages.size(); ++i) {
            EXPECT_EQ(engages[i].position, k.engages[i].first) << "engage " << i;
            EXPECT_EQ(engages[i].code, k.engages[i].second) << "engage " << i;
        }
        // Cases without a value mix both postures and skip this check. For the others it covers
        // the whole run, not just the listed engages.
        if (k.crouchedOnly) {
            for (const Heard& h : heard) {
                if (h.what == "crouch" || h.what == "stand") {
                    EXPECT_EQ(h.what == "crouch", *k.crouchedOnly) << "at " << h.time;
                }
            }
        }
        // One alert cycle at a time: two engages are never closer than a fire delay.
        for (std::size_t i = 1; i < engages.size(); ++i)
            EXPECT_GE(engages[i].time - engages[i - 1].time, 0.3 - 1e-6) << "engage " << i;
        // Guards against a soldier that goes through the motions without firing.
        EXPECT_GT(shots, 0);
        EXPECT_EQ(CountLogged(LogLevel::Error, ""), 0);
        TearDown();
    }
}

// Runs two equal soldiers side by side, one alerted once and the other again and again. Their
// paths are shifted with them, so if repeated alerts change nothing, the two logs must match event
// by event.
TEST_F(EnemyAlertTest, ASecondAlertDoesNotRestartTheRoutines) {
    std::vector<Heard> once, twice;
    auto setup = [](Enemy_Controller& s) { s.Hide_And_Fire = {2, 0}; };
    Enemy_Controller& a = Soldier({-6, 0, -4}, setup, &once);
    Enemy_Controller& b = Soldier({-6, 0, -12}, setup, &twice);
    Step();
    a.GetAlert();
    b.GetAlert();
    for (double at : {1.0, 2.4, 3.1}) {
        // The listed times are absolute while the call takes a duration, so the time already
        // passed is subtracted: from 1.0 to 2.4 it runs 1.4 s.
        Engine::RunForGameSeconds(at - Time::timeAsDouble());
        b.GetAlert();  // a later wave, another weapon's first shot
        EXPECT_TRUE(b.isEnemyAert);
    }
    Engine::RunForGameSeconds(8.0);
    // Requires a real history, since two empty or very short logs would match without proving
    // anything.
    ASSERT_GE(once.size(), 10u);
    // Fatal, as the loop uses one index for both logs.
    ASSERT_EQ(once.size(), twice.size());
    for (std::size_t i = 0; i < once.size(); ++i) {
        EXPECT_EQ(once[i].what, twice[i].what) << i;
        // Allows two and a half frames at 60 per second, about 0.042 s, for small differences in
        // movement.
        EXPECT_NEAR(once[i].time, twice[i].time, 2.5 / 60) << i;
        EXPECT_EQ(once[i].position, twice[i].position) << i;
    }
    // The place in the tactic list and the current path point must agree as well, which shows that
    // the cycles are still in phase.
    EXPECT_EQ(a.HideAndFireIndex, b.HideAndFireIndex);
    EXPECT_EQ(a.currentPoint, b.currentPoint);
}

TEST_F(EnemyAlertTest, TheOpeningMoveWalksFiringOrRunsSilently) {
    struct MoveCase {
        const char* name;
        bool onStartFiring, rocket;
        EnemyState state;
        float speed;
        bool firesOnTheWay;
    };
    // The last case sets onStartFiring and still expects running at 6 with no shots: carrying a
    // rocket launcher overrides the walk.
    const MoveCase cases[] = {
        {.name = "rifle firing on the way",
         .onStartFiring = true,
         .rocket = false,
         .state = EnemyState::Walking,
         .speed = 2.0f,
         .firesOnTheWay = true},
        {.name = "rifle running",
         .onStartFiring = false,
         .rocket = false,
         .state = EnemyState::Running,
         .speed = 6.0f,
         .firesOnTheWay = false},
        {.name = "rocket soldier always runs",
         .onStartFiring = true,
         .rocket = true,
         .state = EnemyState::Running,
         .speed = 6.0f,
         .firesOnTheWay = false},
    };
    for (const MoveCase& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        Enemy_Controller& c = Soldier({-6, 0, -4}, [&](Enemy_Controller& s) {
            s.Hide_And_Fire = {0};
            s.onStartFiring = k.onStartFiring;
            s.isRocketLauncher = k.rocket;
        });
        Step();
        c.GetAlert();
        // Checked before any step, so GetAlert itself must choose the state.
        EXPECT_EQ(c.enemyState, k.state);
        // The alert wait takes 0.2 s and leaves about 0.6 s of movement. Walking at 2 covers some
        // 1.2 of the 6 units and running at 6 some 3.6, so both are still between start and
        // position.
        Engine::RunForGameSeconds(0.8);  // past the alert wait, on the way
        const float left = Flat(c.transform().position(), attack[0]);
        // The soldier must have left its start and, by the next check, not yet have arrived;
        // otherwise the speed and the shots would belong to another phase.
        ASSERT_LT(left, 6.0f - 0.5f);
        ASSERT_GT(left, 0.5f);
        EXPECT_FLOAT_EQ(c.agent->speed, k.speed);
        EXPECT_EQ(shots > 0, k.firesOnTheWay);
        // The flag follows onStartFiring even for the rocket soldier, so isFiring alone does not
        // mean that fire signals were raised.
        EXPECT_EQ(c.isFiring, k.onStartFiring);
        TearDown();
    }
}

// onStartFiring is set here too, but on patrol it must have no effect until GetAlert is called.
TEST_F(EnemyAlertTest, APatrollingSoldierHoldsItsFireUntilAlerted) {
    SceneObject& route = CreateObject("Patrol");
    auto& path = route.AddComponent<WaypointPath>();
    path.AddWaypoint({-6, 0, -4});
    path.AddWaypoint({6, 0, -4});
    // Starts 2 units behind the first patrol point. The attack positions shift by the same -2 and
    // lie at z = 0.
    Enemy_Controller& c = Soldier({-6, 0, -6}, [&](Enemy_Controller& s) {
        s.walkingPints = &path;
        s.moveToPath = true;
        s.onStart = true;
        s.onStartFiring = true;
        s.EnemyPingPong = true;
        s.Hide_And_Fire = {0};
    });
    // Six seconds of patrol without an alert, many times the 0.3 s fire delay, so a soldier firing
    // too early would show up.
    Engine::RunForGameSeconds(6.0);
    EXPECT_FALSE(c.isFiring);
    EXPECT_EQ(shots, 0);
    EXPECT_TRUE(Only(heard, "engage").empty());
    c.GetAlert();
    // Covers the 0.2 s alert wait and at least one fire delay of 0.3 s.
    Engine::RunForGameSeconds(1.0);
    EXPECT_GT(shots, 0);
}

TEST_F(EnemyAlertTest, CoverFirstDucksBeforeTheOpeningFire) {
    Enemy_Controller& c = Soldier({-6, 0, -4}, [](Enemy_Controller& s) {
        s.Hide_And_Fire = {0};
        // Asks for cover before the first burst; everything else matches the plain {0} tactic.
        s.onStartGoToCover = true;
    });
    Step();
    c.GetAlert();
    Engine::RunForGameSeconds(4.0);
    // Fatal, since the entries below are read by index.
    ASSERT_GE(heard.size(), 4u);
    EXPECT_EQ(heard[0].what, "disengage");
    EXPECT_EQ(heard[1].what, "crouch");
    // The soldier must already be at the first attack position when it breaks off, so it ducks
    // there and not where it started.
    EXPECT_EQ(heard[0].position, 0);
    const std::vector<Heard> engages = Only(heard, "engage");
    ASSERT_FALSE(engages.empty());
    // The stay in cover lasts at least the AttackDelay of 0.4 s, and the tiny margin absorbs
    // rounding in the summed frame times.
    EXPECT_GE(engages[0].time - heard[1].time, 0.4 - 1e-6);
    EXPECT_EQ(engages[0].position, 0);
}

// Checks that such soldiers never leave their spot and repeat one fixed cycle, for rifles and
// rocket launchers alike. The timing is derived from the delays set in Soldier.
TEST_F(EnemyAlertTest, HideAndFireOnlySoldiersAlternateInPlace) {
    for (bool rocketSoldier : {false, true}) {
        SCOPED_TRACE(rocketSoldier ? "rocket launcher" : "rifle");
        SetUp();
        Enemy_Controller& c = Soldier({-6, 0, -4}, [&](Enemy_Controller& s) {
            s.isHideAndFireOnly = true;
            s.isRocketLauncher = rocketSoldier;
            // A single named clip, so its plays can be counted in the audio history afterwards.
            s.Voices = {AudioClip::Register("Voice", 0.5f)};
            s.Hide_And_Fire = {0};
        });
        Step();
        const Vector3 stand = c.transform().position();
        c.GetAlert();
        // Read before any further step, so the idle event must be in the log by the time GetAlert
        // returns.
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard[0].what, "idle");
        std::vector<double> launches;
        // Twelve seconds at 60 frames each, stepped one by one because a launch raises no logged
        // event: the frame in which shotsFired grows gives its time.
        for (int f = 0; f < 60 * 12; ++f) {
            const int before = c.RocketLauncher ? c.RocketLauncher->shotsFired() : 0;
            Step();
            if (c.RocketLauncher && c.RocketLauncher->shotsFired() > before)
                launches.push_back(Time::timeAsDouble());
        }
        // Zero travel apart from rounding, although attack positions are assigned.
        EXPECT_LT(Flat(c.transform().position(), stand), 0.01f);
        // Every cycle: the alert wait, stand up and fire, crouch, leave the posture, stay down.
        const std::vector<Heard> ups = Only(heard, "stand");
        const std::vector<Heard> downs = Only(heard, "crouch");
        // A rifle stays up for its fire delay of 0.3 s, a launcher for 1.0 + 0.2 + 2.0 = 3.2 s.
        // With the waits on the next line a cycle lasts 1.1 s for the rifle and 4.0 s for the
        // launcher, so 12 s just holds the three stands required below.
        const double fire = rocketSoldier ? 1.0 + 0.2 + 2.0 : 0.3;
        const double cycle = 0.2 + fire + 0.2 + 0.4;
        ASSERT_GE(ups.size(), 3u);
        for (std::size_t i = 0; i + 1 < ups.size(); ++i)
            EXPECT_NEAR(ups[i + 1].time - ups[i].time, cycle, 1.5 / 60) << "cycle " << i;
        // The run may end while the soldier is standing, leaving the last stand without a crouch,
        // so the loop stops at the shorter list.
        for (std::size_t i = 0; i < ups.size() && i < downs.size(); ++i)
            EXPECT_NEAR(downs[i].time - ups[i].time, fire, 1.5 / 60) << "cycle " << i;
        // A voice line after the alert wait and one after the stay in cover.
        int voices = 0;
        for (const AudioPlayRecord& r : AudioSource::History())
            voices += r.clip == "Voice" ? 1 : 0;
        // The last cycle may be cut off, which is why a range is checked: three stands allow 4 to
        // 6 voice lines.
        EXPECT_GE(voices, 2 * (static_cast<int>(ups.size()) - 1));
        EXPECT_LE(voices, 2 * static_cast<int>(ups.size()));
        if (rocketSoldier) {
            const std::vector<Heard> warnings = Only(heard, "rocket");
            // The final stand may come too late for its warning, so one fewer is accepted.
            ASSERT_GE(warnings.size(), ups.size() - 1);
            for (std::size_t i = 0; i < ups.size() - 1; ++i)
                EXPECT_NEAR(warnings[i].time - ups[i].time, 1.0, 1.5 / 60) << "cycle " << i;
            // One rocket per cycle, 0.2 s after the warning that starts its animation.
            ASSERT_EQ(launches.size(),
                      warnings.size() - (warnings.back().time > launches.back() ? 1 : 0));
            for (std::size_t i = 0; i < launches.size(); ++i)
                EXPECT_NEAR(launches[i] - warnings[i].time, 0.2, 1.5 / 60) << "rocket " << i;
            // Rockets go through the launcher alone, so the hub must never signal rifle fire.
            EXPECT_EQ(shots, 0);
        } else {
            // At least two fire signals for each cycle except the last, which the end of the run
            // may cut short.
            EXPECT_GE(shots, 2 * (static_cast<int>(ups.size()) - 1));
        }
        TearDown();
    }
}

}  // namespace
}  // namespace sable
