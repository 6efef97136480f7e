// The scripted soldier's controller on a real floor with a navigation mesh: how each loop type
// walks its path, pausing, stopping and resetting, set-up errors, and the per-frame gunfire.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Master.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/SquadBullet.h"
#include "platform/packages/WaypointPath.h"
#include "platform/physics/physics.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Distance on the ground plane. Height is left out so that a soldier whose origin is above or
// below a waypoint can still count as standing on it.
float Flat(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Routines are looked up by these strings. One that is renamed or added in the controller has to
// be changed here as well, or AnyRoutineRunning will report a soldier as idle while it still runs.
const char* const kRoutineNames[] = {"Move",        "NextWaypoint",      "ReachedEnd",
                                     "AgentMove",   "AgentNextWaypoint", "AgentHideAndHide",
                                     "WaitInCover", "AgentAlertBeh",     "ResumeAfter"};

// A 40 m floor with its navigation mesh, the player to aim at, and soldiers made the way a level
// makes them (fields set before they awake).
class EnemyControllerTest : public tests::GameFixture {
protected:
    // Many tests call this again for each case on the same fixture object, so every recorded list
    // and counter is emptied by hand. Those tests also end each case with TearDown, so both
    // functions, including the base ones they call, must cope with running twice in a row.
    void SetUp() override {
        GameFixture::SetUp();
        logged.clear();
        bullets.clear();
        shotFrames.clear();
        reloadFrames.clear();
        walkingEvents = 0;
        longestStep = 0;
        SceneObject& floor = CreateObject("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {40, 1, 40};
        player = &CreateObject("Player");
        player->SetTag("Player");
        player->transform().SetPosition({0, 1, 14});
        player->AddComponent<BoxCollider>().size = {1, 2, 1};
        // The mesh is built from the world as it stands, so the floor has to exist before this
        // line. Soldiers are created afterwards by each test.
        ASSERT_TRUE(NavMesh::BuildNow().ok);
        bullet.name = "Bullet";
        bullet.build = [this](SceneObject& root) {
            root.AddComponent<SquadBullet>();
            // Holds a Ref rather than a pointer, because bullets can be destroyed during a test.
            // An empty entry then means that the bullet is gone.
            bullets.emplace_back(&root);
        };
    }

    // Waypoints are added in the given order, so index i of the list is waypoint i of the path. An
    // empty list gives a path object without waypoints.
    WaypointPath& Path(std::string name, const std::vector<Vector3>& points) {
        SceneObject& o = CreateObject(std::move(name));
        auto& path = o.AddComponent<WaypointPath>();
        for (Vector3 p : points)
            path.AddWaypoint(p);
        return path;
    }

    // The scope lasts until the function returns, so setup can fill in fields before the
    // components wake. The listeners are also attached inside it and therefore hear the first
    // event. The hub member is overwritten each time and belongs to the latest soldier.
    Enemy_Controller& Soldier(Vector3 at, const std::function<void(Enemy_Controller&)>& setup) {
        ConstructionScope scope;
        SceneObject& o = CreateObject("Soldier");
        o.transform().SetPosition(at);
        auto& agent = o.AddComponent<NavMeshAgent>();
        // High acceleration and turning speed keep starts, stops and corners short, so that travel
        // times stay close to distance divided by speed.
        agent.acceleration = 100;
        agent.angularSpeed = 720;
        hub = &o.AddComponent<Enemy_Master>();
        auto& c = o.AddComponent<Enemy_Controller>();
        // Walking and running share one speed, so timings do not depend on the posture. At 60
        // frames a second, 6 m/s is 0.1 m per frame.
        c.WalkSpeed = 6;
        c.RunningSpeed = 6;
        // A lower and an upper limit. The short range keeps pauses at waypoints from dominating
        // the length of a run.
        c.PausedTime = {0.1f, 0.2f};
        setup(c);
        hub->EventEnemyFire.Add([this](bool on) {
            // The event also carries false when firing ends, so the flag is checked and just the
            // shots are logged.
            if (on) shotFrames.push_back(Time::frameCount());
        });
        hub->EventEnemyReload.Add([this] { reloadFrames.push_back(Time::frameCount()); });
        hub->EventEnemyWalking.Add([this] { ++walkingEvents; });
        return c;
    }

    // Runs `frames` frames, noting each waypoint the soldier comes to stand on (in order, once
    // per visit) and the longest single-frame move.
    std::vector<int> Walk(Enemy_Controller& c, const std::vector<Vector3>& points, int frames) {
        std::vector<int> visits;
        Vector3 last = c.transform().position();
        for (int f = 0; f < frames; ++f) {
            Step();
            const Vector3 now = c.transform().position();
            // Measured frame by frame, because a jump back to the start would be hidden in a total
            // distance.
            longestStep = std::max(longestStep, Flat(now, last));
            last = now;
            // The 0.3 m radius is wider than one 0.1 m step, so a walker cannot pass over a
            // waypoint between two frames. Comparing with the last entry keeps a long stay to one
            // visit; a soldier that leaves and returns without reaching another waypoint is not
            // noted twice either.
            for (int i = 0; i < static_cast<int>(points.size()); ++i)
                if (Flat(now, points[static_cast<std::size_t>(i)]) < 0.3f &&
                    (visits.empty() || visits.back() != i))
                    visits.push_back(i);
        }
        return visits;
    }

    static bool AnyRoutineRunning(const Enemy_Controller& c) {
        for (const char* name : kRoutineNames)
            if (c.IsRoutineRunning(name)) return true;
        return false;
    }

    SceneObject* player = nullptr;
    Enemy_Master* hub = nullptr;
    Template bullet;
    std::vector<Ref<SceneObject>> bullets;
    std::vector<std::uint64_t> shotFrames, reloadFrames;
    int walkingEvents = 0;
    float longestStep = 0;
};

// The sides are 8, 8.9 and 8.9 m, so a closed lap is about 26 m, or 4.3 s at 6 m/s without pauses.
const std::vector<Vector3> kTriangle = {{-4, 0, -4}, {4, 0, -4}, {0, 0, 4}};

struct WalkCase {
    const char* name;
    LoopType loopType;
    // closeLoop walks from the last waypoint to the first instead of jumping. With moveToPath off,
    // the soldier is placed on its start waypoint instead of walking there.
    bool closeLoop, reverse, moveToPath;
    int startPoint;
    std::vector<int> visits;     // waypoints stood on, in order (a prefix for endless walks)
    std::vector<int> callbacks;  // waypoint callbacks called, in order (a prefix likewise)
    bool teleports;              // some move is a jump rather than a walk
    bool ends;                   // the walk stops for good
};

TEST_F(EnemyControllerTest, EveryPlainLoopTypeWalksItsPathAsWritten) {
    const WalkCase cases[] = {
        {.name = "none",
         .loopType = LoopType::none,
         .closeLoop = false,
         .reverse = false,
         .moveToPath = true,
         .startPoint = 0,
         .visits = {0, 1, 2},
         .callbacks = {0, 1, 2},
         .teleports = false,
         .ends = true},
        {.name = "none placed on its start",
         .loopType = LoopType::none,
         .closeLoop = false,
         .reverse = false,
         .moveToPath = false,
         .startPoint = 1,
         .visits = {1, 2},
         .callbacks = {1, 2},
         .teleports = true,
         .ends = true},
        {.name = "loop jumps back",
         .loopType = LoopType::loop,
         .closeLoop = false,
         .reverse = false,
         .moveToPath = true,
         .startPoint = 0,
         .visits = {0, 1, 2, 0, 1, 2, 0},
         .callbacks = {0, 1, 2, 0, 1, 2, 0},
         .teleports = true,
         .ends = false},
        {.name = "closed loop walks back",
         .loopType = LoopType::loop,
         .closeLoop = true,
         .reverse = false,
         .moveToPath = true,
         .startPoint = 0,
         .visits = {0, 1, 2, 0, 1, 2, 0},
         .callbacks = {0, 1, 2, 0, 1, 2, 0},
         .teleports = false,
         .ends = false},
        {.name = "pingPong turns at both ends",
         .loopType = LoopType::pingPong,
         .closeLoop = false,
         .reverse = false,
         .moveToPath = true,
         .startPoint = 0,
         .visits = {0, 1, 2, 1, 0, 1, 2},
         .callbacks = {0, 1, 2, 1, 0, 1, 2},
         .teleports = false,
         .ends = false},
        {.name = "reverse from the last",
         .loopType = LoopType::none,
         .closeLoop = false,
         .reverse = true,
         .moveToPath = true,
         .startPoint = 2,
         .visits = {2, 1, 0},
         .callbacks = {2, 1, 0},
         .teleports = false,
         .ends = true},
        {.name = "start beyond the end is clamped",
         .loopType = LoopType::none,
         .closeLoop = false,
         .reverse = false,
         .moveToPath = true,
         .startPoint = 7,
         .visits = {2},
         .callbacks = {2, 2},
         .teleports = false,
         .ends = true},
        {.name = "start below zero is clamped",
         .loopType = LoopType::none,
         .closeLoop = false,
         .reverse = false,
         .moveToPath = true,
         .startPoint = -3,
         .visits = {0, 1, 2},
         .callbacks = {0, 1, 2},
         .teleports = false,
         .ends = true},
    };
    for (const WalkCase& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        std::vector<int> callbacks;
        WaypointPath& path = Path("Path", kTriangle);
        // The soldier starts 3 m short of waypoint 0, off the path, so walking to the path and
        // being placed on it give different first moves.
        Enemy_Controller& c = Soldier({-4, 0, -7}, [&](Enemy_Controller& s) {
            s.walkingPints = &path;
            s.loopType = k.loopType;
            s.closeLoop = k.closeLoop;
            s.reverse = k.reverse;
            s.moveToPath = k.moveToPath;
            s.startPoint = k.startPoint;
            s.onStart = true;
            // A plain walker never fires, even when told to.
            s.isFiring = true;
            s.bulletObject = &bullet;
            s.bulletSpawn = &s.gameObject();
            // One event per waypoint. Each callback copies its own index but shares the list by
            // reference, so the order of calls can be read back later.
            for (int i = 0; i < 3; ++i)
                s.events.emplace_back().Add([&callbacks, i] { callbacks.push_back(i); });
        });
        longestStep = 0;
        // Fourteen seconds. The longest expectation, seven visits over two laps, is about 55 m or
        // 9 s of walking, which leaves almost 5 s for pauses.
        std::vector<int> visits = Walk(c, kTriangle, 60 * 14);
        if (k.ends) {
            EXPECT_EQ(visits, k.visits);
            // A walk that begins on its last waypoint calls that callback twice, on setting off
            // and at the end, though Walk notes a single visit. That is why the case clamped from
            // 7 expects visits {2} but callbacks {2, 2}.
            EXPECT_EQ(callbacks, k.callbacks);
            EXPECT_FALSE(AnyRoutineRunning(c));
        } else {
            // The length is asserted first, because taking a prefix from a shorter list would run
            // past its end. Endless walks are compared on that prefix alone, as the number of
            // extra visits depends on the random pauses.
            ASSERT_GE(visits.size(), k.visits.size());
            EXPECT_EQ(std::vector<int>(visits.begin(), visits.begin() + k.visits.size()), k.visits);
            ASSERT_GE(callbacks.size(), k.callbacks.size());
            EXPECT_EQ(std::vector<int>(callbacks.begin(), callbacks.begin() + k.callbacks.size()),
                      k.callbacks);
        }
        // An ordinary step is about 0.1 m, while a jump along this path covers 8 m or more, so 3 m
        // separates the two cases clearly.
        EXPECT_EQ(longestStep > 3.0f, k.teleports) << "longest step " << longestStep;
        EXPECT_TRUE(shotFrames.empty());
        EXPECT_TRUE(bullets.empty());
        EXPECT_EQ(walkingEvents, 0);
        TearDown();
    }
}

TEST_F(EnemyControllerTest, RandomWalkVisitsEveryWaypointEachPassFromWhereItStands) {
    const std::vector<Vector3> square = {{-4, 0, -4}, {4, 0, -4}, {4, 0, 4}, {-4, 0, 4}};
    WaypointPath& path = Path("Path", square);
    std::vector<int> numbers;
    Enemy_Controller& c = Soldier({-4, 0, -7}, [&](Enemy_Controller& s) {
        s.walkingPints = &path;
        s.loopType = LoopType::random;
        s.moveToPath = true;
        s.onStart = true;
        for (int i = 0; i < 4; ++i)
            s.events.emplace_back().Add([&numbers, i] { numbers.push_back(i); });
    });
    std::vector<int> visits;
    std::vector<int> currentAtVisit;
    for (int f = 0; f < 60 * 40; ++f) {
        Step();
        for (int i = 0; i < 4; ++i)
            if (Flat(c.transform().position(), square[static_cast<std::size_t>(i)]) < 0.3f &&
                (visits.empty() || visits.back() != i)) {
                visits.push_back(i);
                // Saved in the same frame as the visit, so both lists stay in step and can be
                // compared index by index.
                currentAtVisit.push_back(c.currentPoint);
            }
    }
    // Passes share their first waypoint with the last one of the pass before.
    ASSERT_GE(visits.size(), 10u);
    EXPECT_EQ(visits[0], 0);  // walks to its start point first
    std::vector<std::vector<int>> passes;
    // A window of four visits advances by three, because the end of one pass is the start of the
    // next. Visits 0 to 3, 3 to 6 and 6 to 9 make three passes, which is why at least ten visits
    // are required above.
    for (std::size_t p = 0; p + 4 <= visits.size(); p += 3) {
        std::vector<int> pass(visits.begin() + static_cast<long>(p),
                              visits.begin() + static_cast<long>(p) + 4);
        // Sorting a copy shows that the pass holds each waypoint exactly once, while the original
        // keeps the order in which they were walked.
        std::vector<int> sorted = pass;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3})) << "pass from visit " << p;
        passes.push_back(pass);
    }
    ASSERT_GE(passes.size(), 3u);
    bool reshuffled = false;
    for (std::size_t p = 1; p < passes.size(); ++p)
        reshuffled |= !std::equal(passes[p].begin() + 1, passes[p].end(), passes[0].begin() + 1);
    EXPECT_TRUE(reshuffled);
    // currentPoint holds the number from the waypoint's name.
    for (std::size_t v = 1; v < visits.size(); ++v)
        EXPECT_EQ(currentAtVisit[v], visits[v]) << "visit " << v;
    // The callbacks follow the walk.
    ASSERT_GE(numbers.size(), 8u);
    // Callbacks and observed positions are recorded independently, so equal beginnings show that
    // each callback belongs to the waypoint the soldier stood on.
    EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.begin() + 8),
              std::vector<int>(visits.begin(), visits.begin() + 8));
}

TEST_F(EnemyControllerTest, PauseZeroHoldsUntilResumeAndPauseTwoResumesByItself) {
    for (float seconds : {0.0f, 2.0f}) {
        SCOPED_TRACE(seconds);
        SetUp();
        WaypointPath& path = Path("Path", kTriangle);
        // Negative means not yet, since engine time can legitimately be 0. leftAt below works the
        // same way.
        double pausedAt = -1;
        Enemy_Controller* self = nullptr;
        Enemy_Controller& c = Soldier({-4, 0, -7}, [&](Enemy_Controller& s) {
            // The callback is created before Soldier returns, when c is not yet bound, so the
            // controller's address is kept here for it.
            self = &s;
            s.walkingPints = &path;
            s.moveToPath = true;
            s.onStart = true;
            s.events.resize(3);
            // Standing on waypoint 1, about to set off.
            s.events[1].Add([&] {
                pausedAt = Time::timeAsDouble();
                self->Pause(seconds);
            });
        });
        ASSERT_TRUE(Engine::RunUntil([&] { return pausedAt >= 0; }, 60 * 10));
        EXPECT_TRUE(c.waiting);
        const Vector3 at = c.transform().position();
        double leftAt = -1;
        // For the timed pause this watches one second beyond the two it should last. A pause of
        // zero has no end of its own, so it is watched for five seconds.
        const double holdFor = seconds > 0 ? seconds + 1.0 : 5.0;
        while (Time::timeAsDouble() - pausedAt < holdFor) {
            Step();
            // The first move beyond 2 cm is taken as setting off, and the margin ignores any
            // slight settling of the agent.
            if (leftAt < 0 && Flat(c.transform().position(), at) > 0.02f)
                leftAt = Time::timeAsDouble();
        }
        if (seconds > 0) {
            ASSERT_GE(leftAt, 0) << "never resumed";
            EXPECT_GE(leftAt - pausedAt, 2.0 - 1e-3);
            // The pause may overrun by up to 0.2 s before the walk restarts, plus 0.05 s, or three
            // frames, for the coarseness of stepping.
            EXPECT_LE(leftAt - pausedAt, 2.0 + 0.2 + 0.05);
            EXPECT_FALSE(c.waiting);
        } else {
            EXPECT_LT(leftAt, 0) << "moved without Resume";
            EXPECT_TRUE(c.waiting);
            const double resumedAt = Time::timeAsDouble();
            // The explicit call has to end a pause that five seconds did not, and within the same
            // 0.25 s allowance.
            c.Resume();
            ASSERT_TRUE(
                Engine::RunUntil([&] { return Flat(c.transform().position(), at) > 0.02f; }, 60));
            EXPECT_LE(Time::timeAsDouble() - resumedAt, 0.2 + 0.05);
        }
        // Either way the walk goes on to the last waypoint.
        EXPECT_TRUE(Engine::RunUntil(
            [&] { return Flat(c.transform().position(), kTriangle[2]) < 0.3f; }, 60 * 5));
        TearDown();
    }
}

TEST_F(EnemyControllerTest, StopResetAndDefaultStateEndEveryRoutine) {
    enum class Op { Stop, ResetToStart, SetEnemytoDefualtState };
    // A row of positions apart from the patrol triangle, so the place where the soldier ends up
    // tells which of the two paths it was using.
    const std::vector<Vector3> attack = {{-6, 0, 2}, {0, 0, 2}, {6, 0, 2}};
    for (Op op : {Op::Stop, Op::ResetToStart, Op::SetEnemytoDefualtState}) {
        for (bool alerted : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(op)) + (alerted ? " alerted" : " walker"));
            SetUp();
            WaypointPath& patrol = Path("Patrol", kTriangle);
            WaypointPath& positions = Path("Attack", attack);
            int callbacks = 0;
            Enemy_Controller& c = Soldier({-4, 0, -7}, [&](Enemy_Controller& s) {
                s.walkingPints = &patrol;
                s.AttackingPoints = &positions;
                s.moveToPath = true;
                // The walker gets a loop type that does not end by itself and starts at once. The
                // alerted soldier stays idle until GetAlert, so in both cases the routines are
                // still busy when the operation comes.
                s.loopType = alerted ? LoopType::AI : LoopType::pingPong;
                s.onStart = !alerted;
                s.Hide_And_Fire = {0};
                // Equal limits make these delays fixed, so that 2.5 s is enough to be in the
                // middle of the alerted behaviour.
                s.FireDelay = {0.4f, 0.4f};
                s.AttackDelay = {0.3f, 0.3f};
                s.AlertTime = 0.1f;
                s.bulletObject = &bullet;
                s.bulletSpawn = &s.gameObject();
                s.events.resize(3);
                for (auto& e : s.events)
                    e.Add([&callbacks] { ++callbacks; });
            });
            // One frame lets the soldier start up before it is alerted.
            Step();
            if (alerted) c.GetAlert();
            Engine::RunForGameSeconds(2.5);
            // Without something running, the checks after the operation would pass for no reason.
            ASSERT_TRUE(AnyRoutineRunning(c));
            switch (op) {
                case Op::Stop:
                    c.Stop();
                    break;
                case Op::ResetToStart:
                    c.ResetToStart();
                    break;
                case Op::SetEnemytoDefualtState:
                    c.SetEnemytoDefualtState();
                    break;
            }
            // Checked with no frame in between: the operation itself must end the routines, not
            // leave them to finish later.
            EXPECT_FALSE(AnyRoutineRunning(c));
            Engine::RunForGameSeconds(0.3);  // braking
            const Vector3 stoodAt = c.transform().position();
            const int callbacksBefore = callbacks;
            const std::size_t shotsBefore = shotFrames.size();
            // Every delay configured above is under half a second, so a routine or timer that
            // survived would show itself well within four seconds.
            Engine::RunForGameSeconds(4.0);
            EXPECT_FALSE(AnyRoutineRunning(c));
            EXPECT_LT(Flat(c.transform().position(), stoodAt), 0.01f);
            EXPECT_EQ(callbacks, callbacksBefore);
            if (op == Op::ResetToStart) {
                EXPECT_EQ(c.currentPoint, 0);
                // The start that counts is that of the path in use: the first attack position once
                // alerted, the first patrol waypoint otherwise.
                EXPECT_LT(Flat(stoodAt, alerted ? attack[0] : kTriangle[0]), 0.3f);
            }
            // This operation alone is required to drop the alert and silence the gun. The shot
            // count is compared here and not for the other two.
            if (op == Op::SetEnemytoDefualtState) {
                EXPECT_FALSE(c.isEnemyAert);
                EXPECT_FALSE(c.isFiring);
                EXPECT_EQ(c.enemyState, EnemyState::Walking);
                EXPECT_EQ(shotFrames.size(), shotsBefore);
            }
            TearDown();
        }
    }
}

TEST_F(EnemyControllerTest, SetUpErrorsEndTheWalkWithAnErrorInTheLog) {
    struct ErrorCase {
        const char* name;
        // Receives the path as well as the soldier, so that a case can spoil a waypoint and not
        // just a field.
        std::function<void(Enemy_Controller&, WaypointPath&)> setup;
        bool alert;
        const char* logged;
    };
    const ErrorCase cases[] = {
        {.name = "random walk over a waypoint without a number",
         .setup =
             [](Enemy_Controller& s, WaypointPath& p) {
                 // The random walk takes waypoint numbers from their names, so a name without
                 // digits gives it nothing to work with.
                 p.GetWaypoint(1)->SetName("Post");
                 s.loopType = LoopType::random;
                 s.onStart = true;
             },
         .alert = false,
         .logged = "'Post' has no number"},
        {.name = "patrol without a pause range",
         .setup =
             [](Enemy_Controller& s, WaypointPath&) {
                 s.loopType = LoopType::AI;
                 // One value where a lower and an upper limit are both needed.
                 s.PausedTime = {1.0f};
                 s.onStart = true;
             },
         .alert = false,
         .logged = "PausedTime"},
        {.name = "alert without tactic codes",
         .setup =
             [](Enemy_Controller& s, WaypointPath&) {
                 s.loopType = LoopType::AI;
                 s.Hide_And_Fire.clear();
                 // The other alert settings are valid, so the error can only come from the empty
                 // tactic list.
                 s.FireDelay = {0.2f, 0.3f};
             },
         .alert = true,
         .logged = "Hide_And_Fire"},
        {.name = "alert with one fire delay",
         .setup =
             [](Enemy_Controller& s, WaypointPath&) {
                 s.loopType = LoopType::AI;
                 s.Hide_And_Fire = {0};
                 s.FireDelay = {0.2f};
             },
         .alert = true,
         .logged = "FireDelay"},
        {.name = "cover without an attack delay",
         .setup =
             [](Enemy_Controller& s, WaypointPath&) {
                 s.loopType = LoopType::AI;
                 // Sends the alerted soldier to cover, where it needs an AttackDelay. That field
                 // is left unset while the tactic and fire delay are filled in.
                 s.onStartGoToCover = true;
                 s.Hide_And_Fire = {0};
                 s.FireDelay = {0.2f, 0.3f};
             },
         .alert = true,
         .logged = "AttackDelay"},
    };
    for (const ErrorCase& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        WaypointPath& path = Path("Path", kTriangle);
        Enemy_Controller& c = Soldier({-4, 0, -7}, [&](Enemy_Controller& s) {
            s.walkingPints = &path;
            s.AttackingPoints = &path;
            s.moveToPath = true;
            // Runs last so that the case has the final word over the shared settings, and still
            // before the soldier wakes.
            k.setup(s, path);
        });
        Step();
        if (k.alert) c.GetAlert();
        Engine::RunForGameSeconds(8.0);
        // Exactly one entry after eight seconds: the error ends the routine and is not logged
        // again on each frame or retry.
        EXPECT_EQ(CountLogged(LogLevel::Error, k.logged), 1);
        EXPECT_FALSE(AnyRoutineRunning(c));
        TearDown();
    }
}

TEST_F(EnemyControllerTest, ReverseFromAWaypointCallbackTurnsBackOnThePath) {
    WaypointPath& path = Path("Path", kTriangle);
    Enemy_Controller* self = nullptr;
    Enemy_Controller& c = Soldier({-4, 0, -7}, [&](Enemy_Controller& s) {
        self = &s;
        s.walkingPints = &path;
        s.moveToPath = true;
        s.onStart = true;
        s.events.resize(3);
        // Called from inside the walk itself, while the soldier stands on waypoint 1 and is about
        // to leave for waypoint 2.
        s.events[1].Add([&] { self->Reverse(); });
    });
    // Waypoint 2 is missing from the visits: the turn takes effect before the next leg begins.
    // Back at waypoint 0 the reversed walk has reached its end and stops.
    EXPECT_EQ(Walk(c, kTriangle, 60 * 10), (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(c.reverse);
    EXPECT_FALSE(AnyRoutineRunning(c));
}

TEST_F(EnemyControllerTest, AnUnreachableWaypointIsReportedEveryTwoSecondsWhileWaiting) {
    // The floor reaches 20 m from the centre, so a waypoint at 60 m lies off the navigation mesh.
    WaypointPath& path = Path("Path", {{-4, 0, -4}, {0, 0, 60}});
    Enemy_Controller& c = Soldier({-4, 0, -7}, [&](Enemy_Controller& s) {
        s.walkingPints = &path;
        s.moveToPath = true;
        s.onStart = true;
    });
    ASSERT_TRUE(Engine::RunUntil(
        [&] { return CountLogged(LogLevel::Info, "Fix Path Pending") == 1; }, 60 * 5));
    // The first report has just been made. Others follow 2 and 4 s later and the next would come
    // at 6 s, so five seconds give a total of three.
    Engine::RunForGameSeconds(5.0);
    EXPECT_EQ(CountLogged(LogLevel::Info, "Fix Path Pending"), 3);
    // The soldier goes on waiting rather than giving up, and currentPoint already names the
    // waypoint it cannot reach.
    EXPECT_TRUE(c.IsRoutineRunning("NextWaypoint"));
    EXPECT_EQ(c.currentPoint, 1);
}

TEST_F(EnemyControllerTest, NoPathOrAnEmptyOneIsReportedAndTheSoldierStaysPut) {
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty path" : "no path");
        SetUp();
        // A missing path and a path without waypoints have to end in the same single warning.
        WaypointPath* path = empty ? &Path("Path", {}) : nullptr;
        Enemy_Controller& c = Soldier({-4, 0, -7}, [&](Enemy_Controller& s) {
            s.walkingPints = path;
            s.onStart = true;
        });
        Engine::RunForGameSeconds(2.0);
        EXPECT_EQ(CountLogged(LogLevel::Warning, "Soldier has no path! Please set Path Container."),
                  1);
        EXPECT_EQ(CountLogged(LogLevel::Error, ""), 0);
        EXPECT_LT(Flat(c.transform().position(), {-4, 0, -7}), 0.01f);
        EXPECT_FALSE(AnyRoutineRunning(c));
        TearDown();
    }
}

TEST_F(EnemyControllerTest, AOneWaypointPathEndsAtOnceEveryTime) {
    for (LoopType type : {LoopType::none, LoopType::loop, LoopType::pingPong, LoopType::random}) {
        SCOPED_TRACE(static_cast<int>(type));
        SetUp();
        WaypointPath& path = Path("Path", {{2, 0, 2}});
        int callbacks = 0;
        Enemy_Controller& c = Soldier({-4, 0, -7}, [&](Enemy_Controller& s) {
            s.walkingPints = &path;
            s.loopType = type;
            s.moveToPath = true;
            s.onStart = true;
            s.events.emplace_back().Add([&callbacks] { ++callbacks; });
        });
        // Counts the changes of the repeat flag, which ping-pong turns over at each end. With one
        // waypoint every pass is an end, while the other loop types must leave the flag alone.
        int flips = 0;
        bool last = c.repeat;
        for (int f = 0; f < 60 * 6; ++f) {
            Step();
            flips += c.repeat != last ? 1 : 0;
            last = c.repeat;
        }
        EXPECT_LT(Flat(c.transform().position(), {2, 0, 2}), 0.3f);
        EXPECT_EQ(CountLogged(LogLevel::Error, ""), 0);
        if (type == LoopType::none) {
            EXPECT_EQ(callbacks, 2);  // on setting off, and at the end of the walk
            EXPECT_FALSE(AnyRoutineRunning(c));
        } else {
            // Walking the 10.8 m to the waypoint takes about 1.8 s, so more than ten passes must
            // fit into the remaining four seconds. The test can only finish if each pass gives
            // control back to the engine.
            EXPECT_GT(callbacks, 10);
            EXPECT_TRUE(AnyRoutineRunning(c));
        }
        if (type == LoopType::pingPong)
            EXPECT_GT(flips, 10);
        else
            EXPECT_EQ(flips, 0);
        TearDown();
    }
}

// --- gunfire ---------------------------------------------------------------------------------

class EnemyControllerGunfireTest : public EnemyControllerTest {
protected:
    // A soldier standing at the origin with no path and firing already switched on, so what a test
    // sees comes from the per-frame gunfire. The caller's setup runs last and can override any of
    // these settings.
    Enemy_Controller& Gunner(const std::function<void(Enemy_Controller&)>& setup) {
        return Soldier({0, 0, 0}, [&](Enemy_Controller& s) {
            s.loopType = LoopType::AI;
            SceneObject& muzzle = CreateObject("Muzzle", &s.transform());
            muzzle.transform().SetLocalPosition({0, 1.5f, 0.5f});
            SceneObject& flash = CreateObject("Flash", &muzzle.transform());
            // Hidden at first, so that Fire sees it active only when a shot has shown it.
            flash.SetActive(false);
            s.bulletSpawn = &muzzle;
            s.BulletMuzzle = &flash;
            s.bulletObject = &bullet;
            s.FireSound = AudioClip::Register("EnemyShot", 0.3f);
            s.isFiring = true;
            setup(s);
        });
    }
    // Frames (by number) in which the muzzle flash showed, over `frames` frames.
    std::vector<std::uint64_t> Fire(Enemy_Controller& c, int frames) {
        std::vector<std::uint64_t> flashes;
        for (int f = 0; f < frames; ++f) {
            Step();
            // Sampled once after each step, so a flash that stayed on for two frames would be
            // listed twice and no longer match the shots.
            if (c.BulletMuzzle->activeSelf()) flashes.push_back(Time::frameCount());
        }
        return flashes;
    }
};

TEST_F(EnemyControllerGunfireTest, AClipOfFiveEmptiesReloadsForOneAndAHalfSecondsAndRepeats) {
    Enemy_Controller& c = Gunner([](Enemy_Controller& s) { s.CanReload = true; });
    // Shots within a clip are 6 frames apart, and the next clip begins about 96 frames after the
    // last shot. Fifteen shots thus take about 264 of these 300 frames.
    const auto flashes = Fire(c, 60 * 5);
    ASSERT_GE(shotFrames.size(), 15u);
    // Three clips: five shots six frames apart (the first frame count past 0.09 s), then a
    // silent reload of 1.5 s.
    for (std::size_t i = 1; i < 15; ++i) {
        const auto gap = shotFrames[i] - shotFrames[i - 1];
        // Indices 5 and 10 are the first shots of a new clip, so the gap before them holds the 90
        // frame reload as well as the usual 6. Two more frames are allowed for timer rounding.
        if (i % 5 == 0) {
            EXPECT_GE(gap, 90u + 6u) << "shot " << i;
            EXPECT_LE(gap, 92u + 6u) << "shot " << i;
        } else {
            EXPECT_EQ(gap, 6u) << "shot " << i;
        }
    }
    ASSERT_GE(reloadFrames.size(), 3u);
    for (std::size_t r = 0; r < 3; ++r)
        EXPECT_EQ(reloadFrames[r], shotFrames[5 * r + 4]);
    // One bullet, one flash and one shot sound per shot; the sounds go round the five sources.
    EXPECT_EQ(bullets.size(), shotFrames.size());
    // Equal lists mean that the flash is visible in the frame of each shot and hidden again by the
    // next.
    EXPECT_EQ(flashes, shotFrames);
    int sounds = 0;
    for (const AudioPlayRecord& r : AudioSource::History())
        sounds += r.clip == "EnemyShot" ? 1 : 0;
    EXPECT_EQ(sounds, static_cast<int>(shotFrames.size()));
    EXPECT_EQ(c.gunSound.size(), 5u);
    // The index moves on by one per shot and wraps at five, so after 17 shots, for example, it
    // would be 2.
    EXPECT_EQ(c.curFireSoundIndex, static_cast<int>(shotFrames.size() % 5));
    EXPECT_EQ(c.totalClip, 5);
}

TEST_F(EnemyControllerGunfireTest, WithoutReloadingTheGunNeverStops) {
    Gunner([](Enemy_Controller& s) { s.CanReload = false; });
    Step(60 * 3);
    EXPECT_TRUE(reloadFrames.empty());
    // One shot every 6 frames makes about 30 in 180 frames, and 25 leaves room for a late start.
    ASSERT_GE(shotFrames.size(), 25u);
    for (std::size_t i = 1; i < shotFrames.size(); ++i)
        EXPECT_EQ(shotFrames[i] - shotFrames[i - 1], 6u);
}

TEST_F(EnemyControllerGunfireTest, BulletsCarryTheDamageAndSpreadWithinTheInaccuracy) {
    for (float spread : {0.0f, 5.0f}) {
        SCOPED_TRACE(spread);
        SetUp();
        Enemy_Controller& c = Gunner([&](Enemy_Controller& s) {
            s.inaccuracy = spread;
            s.Damage = 7;
        });
        float widest = 0;
        for (int f = 0; f < 60; ++f) {
            // Comparing the count around a single step catches each bullet in the frame it was
            // made, so its direction is measured before a hit can remove it.
            const std::size_t before = bullets.size();
            Step();
            if (bullets.size() == before) continue;
            SceneObject* b = bullets.back().Get();
            ASSERT_NE(b, nullptr);
            EXPECT_FLOAT_EQ(b->GetComponent<SquadBullet>()->damage, 7.0f);
            const Vector3 aim =
                player->transform().position() - c.bulletSpawn->transform().position();
            // Keeps the largest angle between a bullet and the exact line from the muzzle to the
            // player, which is then held against the permitted spread.
            widest = std::max(widest, Vector3::Angle(b->transform().forward(), aim));
        }
        ASSERT_GE(bullets.size(), 5u);
        if (spread == 0)
            EXPECT_LT(widest, 0.05f);
        else {
            EXPECT_GT(widest, 0.5f);
            // The inaccuracy applies to two axes separately. At 5 degrees on both, the combined
            // angle is about 5 times the square root of 2, or 7.07 degrees.
            EXPECT_LE(widest, spread * std::sqrt(2.0f) + 0.05f);
        }
        TearDown();
    }
}

TEST_F(EnemyControllerGunfireTest, BulletsThatHitThePlayerAreSpent) {
    Gunner([](Enemy_Controller& s) { s.inaccuracy = 0; });
    Step(60);
    ASSERT_GE(bullets.size(), 5u);
    int hits = 0;
    for (const auto& b : bullets)
        hits += b ? 0 : 1;  // struck the player's box and went
    // A second of fire makes about ten bullets and the later ones may still be in flight, so a few
    // spent ones are enough.
    EXPECT_GE(hits, 3);
}

TEST_F(EnemyControllerGunfireTest, InTheFiringPostureTheSoldierTurnsTowardThePlayer) {
    for (bool rocket : {false, true}) {
        SCOPED_TRACE(rocket ? "rocket launcher" : "rifle");
        SetUp();
        // At a right angle to the way the soldier faces, and high enough for a tilt of roughly 22
        // degrees to tell turning with pitch from turning on the level.
        player->transform().SetPosition({10, 4, 0});  // to the right, above
        Enemy_Controller& c = Gunner([&](Enemy_Controller& s) {
            s.isRocketLauncher = rocket;
            s.enemyState = EnemyState::Shooting;
        });
        // Stops the navigation agent from turning the body, so the rotation measured is the
        // controller's own.
        c.agent->updateRotation = false;
        Step();
        const Vector3 toPlayer = (player->transform().position() - c.transform().position());
        // The same direction with its height removed, which is what the rifle posture should end
        // up facing.
        const Vector3 level = Vector3{toPlayer.x, 0, toPlayer.z}.normalized();
        if (rocket) {
            // At once, pitch included.
            EXPECT_LT(Vector3::Angle(c.transform().forward(), toPlayer), 0.5f);
        } else {
            // Eased, and only about the vertical axis.
            EXPECT_GT(Vector3::Angle(c.transform().forward(), level), 5.0f);
            // After one frame the turn must still be visibly unfinished; a further second is given
            // to complete it.
            Step(60);
            EXPECT_LT(Vector3::Angle(c.transform().forward(), level), 0.5f);
            EXPECT_NEAR(c.transform().forward().y, 0.0f, 1e-4f);
        }
        TearDown();
    }
}

TEST_F(EnemyControllerGunfireTest, ABulletTemplateWithoutTheBulletIsReportedOnce) {
    int made = 0;
    // Builds an object without the bullet component and counts how often it is asked to.
    Template dud{"Dud", [&made](SceneObject&) { ++made; }};
    Gunner([&](Enemy_Controller& s) { s.bulletObject = &dud; });
    Step(60);
    // The gun keeps making objects after the error, so the single log entry below is not explained
    // by firing having stopped.
    EXPECT_GE(made, 5);
    EXPECT_EQ(CountLogged(LogLevel::Error, "has no SquadBullet"), 1);
}

TEST_F(EnemyControllerGunfireTest, ARocketLauncherFiresNoBulletsAndShowsNoFlash) {
    Enemy_Controller& c = Gunner([](Enemy_Controller& s) { s.isRocketLauncher = true; });
    // Gunner has switched firing on and supplied a template and a muzzle, so the rocket launcher
    // flag is what keeps all three records empty.
    const auto flashes = Fire(c, 60);
    EXPECT_TRUE(flashes.empty());
    EXPECT_TRUE(bullets.empty());
    EXPECT_TRUE(shotFrames.empty());
}

}  // namespace
}  // namespace sable
