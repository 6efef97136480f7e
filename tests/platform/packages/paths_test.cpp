/*
 * Checks how a PathFollower carries its object along a WaypointPath, frame by frame in a running
 * engine. Apart from the first test, which looks at the container alone, each test lays out
 * waypoints, makes a follower, sets its options, starts it with StartMove or SetPath, steps the
 * engine and compares position, events and state with figures worked out by hand. The fixture's
 * handlers write waypoint and end events into shared members, so a test that loops over cases must
 * clear the ones it compares before each case. A frame is a sixtieth of a second, so the expected
 * distance is speed times frames divided by 60.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/packages/PathFollower.h"
#include "platform/packages/WaypointPath.h"

namespace sable {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class PathTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }

    // The order of the points is the order of the walk. An empty list gives a path without
    // waypoints, which the warning test relies on.
    WaypointPath& MakePath(const std::vector<Vector3>& points) {
        SceneObject& o = CreateObject("Path");
        WaypointPath& path = o.AddComponent<WaypointPath>();
        for (Vector3 p : points)
            path.AddWaypoint(p);
        return path;
    }
    // Does not start the walk: the caller first sets options such as pathType or loopType, then
    // calls StartMove. The path may be null, for a follower that gets one later through SetPath or
    // never.
    PathFollower& MakeFollower(WaypointPath* path, Vector3 at, float speed) {
        SceneObject& o = CreateObject("Mover");
        o.transform().SetPosition(at);
        PathFollower& f = o.AddComponent<PathFollower>();
        f.pathContainer = path;
        f.speed = speed;
        // Captures the fixture and the follower by reference, so both must outlive the events. The
        // position is read inside the event, since by the end of the step the follower may be
        // further on.
        f.onWaypointReached.Add([this, &f](int i) {
            reached.push_back(i);
            reachedAt.push_back(f.transform().position());
        });
        f.onPathEnd.Add([this] { ++ends; });
        return f;
    }

    // Waypoint indices in the order they were told; reachedAt holds the follower's position for
    // the same entry.
    std::vector<int> reached;
    std::vector<Vector3> reachedAt;
    int ends = 0;
};

::testing::AssertionResult Near(Vector3 a, Vector3 b, float tolerance) {
    // Straight-line distance, not a limit per axis, and a distance equal to the tolerance still
    // passes.
    if (Vector3::Distance(a, b) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ", " << a.z << ") is " << Vector3::Distance(a, b)
           << " from (" << b.x << ", " << b.y << ", " << b.z << ")";
}

TEST_F(PathTest, WaypointsAreNamedChildrenInWalkingOrder) {
    WaypointPath& made = MakePath({{0, 0, 0}, {5, 0, 0}, {5, 0, 5}});
    ASSERT_EQ(made.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        const std::string& name = made.GetWaypoint(i)->name();
        // A search that may only start at index 0 is a prefix test. The nine characters of the
        // prefix are then cut off, so "Waypoint 2" leaves "2" for stoi.
        ASSERT_EQ(name.rfind("Waypoint ", 0), 0u) << name;
        EXPECT_EQ(std::stoi(name.substr(9)), i);
        EXPECT_EQ(&made.GetWaypoint(i)->transform().parent()->gameObject(), &made.gameObject());
    }
    EXPECT_TRUE(Near(made.GetPosition(2), {5, 0, 5}, 1e-5f));
    // An index equal to Count yields null rather than failing.
    EXPECT_EQ(made.GetWaypoint(3), nullptr);

    // A container built in the editor way: children first, the list read when it awakes.
    WaypointPath* built = nullptr;
    {
        // The container is read only after this scope has closed, which is why the pointer to it
        // is declared outside.
        ConstructionScope scope;
        SceneObject& o = CreateObject("Built");
        for (int i = 0; i < 2; ++i)
            CreateObject("Waypoint " + std::to_string(i), &o.transform())
                .transform()
                .SetLocalPosition({0, 0, float(i)});
        built = &o.AddComponent<WaypointPath>();
    }
    ASSERT_EQ(built->Count(), 2);
    EXPECT_EQ(built->GetWaypoint(1)->name(), "Waypoint 1");

    // A destroyed waypoint reads as null at once, with no step in between, and the later ones do
    // not move down into its index.
    Destroy(made.GetWaypoint(1));
    EXPECT_EQ(made.GetWaypoint(1), nullptr);
}

TEST_F(PathTest, StraightWalkReachesEachWaypointInOrderThenEnds) {
    WaypointPath& path = MakePath({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    // Starts off the path, so that being placed on waypoint 0 shows. At speed 10 each 10-unit leg
    // takes one second.
    PathFollower& f = MakeFollower(&path, {3, 0, 3}, 10.0f);
    f.orientToPath = true;
    f.StartMove();
    EXPECT_TRUE(Near(f.transform().position(), {0, 0, 0}, 1e-5f)) << "placed on the start";
    EXPECT_TRUE(f.IsMoving());

    Engine::RunFrames(30);  // half a second: halfway along the first segment
    EXPECT_TRUE(Near(f.transform().position(), {5, 0, 0}, 1e-3f));
    EXPECT_GT(Vector3::Dot(f.transform().forward(), Vector3::right()), 0.999f);
    // Waypoint 0 is told too, although the follower was placed on it and did not walk there.
    EXPECT_EQ(reached, (std::vector<int>{0}));

    // 75 frames in all make 12.5 units: 10 on the first leg and 2.5 on the second.
    Engine::RunFrames(45);  // 1.25 s: round the corner
    EXPECT_TRUE(Near(f.transform().position(), {10, 0, 2.5f}, 1e-3f));
    EXPECT_GT(Vector3::Dot(f.transform().forward(), Vector3::forward()), 0.999f);

    // 135 frames would cover 22.5 units of a 20-unit path, so the walk has to stop exactly on the
    // last waypoint.
    Engine::RunFrames(60);
    EXPECT_EQ(reached, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(f.IsMoving());
    EXPECT_EQ(f.currentPoint(), 2);
    EXPECT_TRUE(Near(f.transform().position(), {10, 0, 10}, 1e-5f));
    // An event may come up to one frame's travel away from its waypoint, 10 / 60 or about 0.17
    // units, plus rounding.
    for (std::size_t i = 0; i < reachedAt.size(); ++i)
        EXPECT_TRUE(Near(reachedAt[i], path.GetPosition(int(i)), 10.0f * kFrame + 1e-3f)) << i;

    Engine::RunFrames(30);
    EXPECT_EQ(ends, 1) << "the end is told once";
}

TEST_F(PathTest, WaypointsPassedWithinOneFrameAreAllToldInOrder) {
    WaypointPath& path = MakePath({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    PathFollower& f = MakeFollower(&path, {}, 600.0f);  // 10 units a frame
    std::vector<int> perWaypoint;
    for (int i = 0; i < 5; ++i) {
        // Entry i of events belongs to waypoint i, so the lists are added in path order. The
        // handlers refer to a local vector and hold their own copy of i.
        f.events.emplace_back();
        f.events.back().Add([&perWaypoint, i] { perWaypoint.push_back(i); });
    }
    f.StartMove();
    // The whole path is 4 units long, so this single step passes all the waypoints and the end.
    Engine::Step();
    EXPECT_EQ(reached, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(perWaypoint, reached) << "each waypoint's own event list";
    EXPECT_EQ(ends, 1);
}

TEST_F(PathTest, SplineGoesThroughEveryWaypointAtAnEvenSpeed) {
    // A zigzag, so that a smooth curve has to bow away from the straight lines between the points.
    const std::vector<Vector3> points = {{0, 0, 0}, {10, 0, 10}, {20, 0, 0}, {30, 0, 10}};
    WaypointPath& path = MakePath(points);
    const float speed = 6.0f;
    PathFollower& f = MakeFollower(&path, {}, speed);
    f.pathType = PathType::CatmullRom;
    f.StartMove();

    std::vector<float> nearest(points.size(), 1e9f);
    float widest = 0.0f;  // furthest from the straight line between waypoints 0 and 1
    Vector3 last = f.transform().position();
    int frames = 0;
    // The frame limit turns a walk that never ends into a failed assertion instead of a hang. The
    // straight legs add up to about 42.4 units, or some 424 frames at 0.1 units each.
    while (f.IsMoving() && frames < 2000) {
        Engine::Step();
        ++frames;
        const Vector3 p = f.transform().position();
        for (std::size_t i = 0; i < points.size(); ++i)
            nearest[i] = std::min(nearest[i], Vector3::Distance(p, points[i]));
        // Waypoints 0 and 1 lie on the line x = z, and the distance from it is |x - z| / sqrt(2):
        // a point at x 6, z 4 is about 1.41 away. Only the first leg has x below 10.
        if (p.x < 10.0f) widest = std::max(widest, std::fabs(p.x - p.z) / std::sqrt(2.0f));
        // The step that ends the walk is left out, since it may be cut short at the last waypoint.
        // The others must be 0.1 units long, within 2 percent.
        if (f.IsMoving()) {
            EXPECT_NEAR(Vector3::Distance(p, last), speed * kFrame, 0.02f * speed * kFrame);
        }
        last = p;
    }
    ASSERT_FALSE(f.IsMoving());
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_LE(nearest[i], speed * kFrame) << "waypoint " << i;
    EXPECT_EQ(reached, (std::vector<int>{0, 1, 2, 3}));
    for (std::size_t i = 0; i < reachedAt.size(); ++i)
        EXPECT_TRUE(Near(reachedAt[i], points[i], speed * kFrame + 1e-3f)) << i;
    EXPECT_GT(widest, 0.5f) << "a curve, not straight segments";
    EXPECT_TRUE(Near(f.transform().position(), points.back(), 1e-4f));
}

// One way of starting a follower that stands 10 units before the first waypoint, with what half a
// second at speed 10 should give.
struct StartCase {
    const char* name;
    bool moveToPath;
    bool throughSetPath;  // SetPath, then the flag set in the same frame
    Vector3 afterHalfSecond;
    int reachedAfterHalfSecond;
};

TEST_F(PathTest, MoveToPathWalksToTheStartFirstOtherwiseTheWalkBeginsOnIt) {
    const StartCase cases[] = {
        {.name = "placed on the start",
         .moveToPath = false,
         .throughSetPath = false,
         .afterHalfSecond = {5, 0, 0},
         .reachedAfterHalfSecond = 1},
        {.name = "walks to the start",
         .moveToPath = true,
         .throughSetPath = false,
         .afterHalfSecond = {-5, 0, 0},
         .reachedAfterHalfSecond = 0},
        {.name = "flag set after SetPath",
         .moveToPath = true,
         .throughSetPath = true,
         .afterHalfSecond = {-5, 0, 0},
         .reachedAfterHalfSecond = 0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so each case has to empty the scene and the record
        // itself.
        Engine::Reset();
        reached.clear();
        reachedAt.clear();
        WaypointPath& path = MakePath({{0, 0, 0}, {10, 0, 0}});
        PathFollower& f = MakeFollower(c.throughSetPath ? nullptr : &path, {-10, 0, 0}, 10.0f);
        if (c.throughSetPath) {
            f.SetPath(&path);
            // The walk has already been asked for here, yet the flag must still count, so the
            // choice of start may not be final inside SetPath.
            f.moveToPath = c.moveToPath;
        } else {
            f.moveToPath = c.moveToPath;
            f.StartMove();
        }
        // Five units of travel: from 0 to 5 when placed on the start, from -10 to -5 when walking
        // to it, where waypoint 0 is not yet reached.
        Engine::RunFrames(30);
        EXPECT_TRUE(Near(f.transform().position(), c.afterHalfSecond, 1e-3f));
        EXPECT_EQ(int(reached.size()), c.reachedAfterHalfSecond);
        // Three seconds in all allow 30 units, more than the 20 that the longest case needs.
        Engine::RunFrames(150);
        EXPECT_EQ(reached, (std::vector<int>{0, 1}));
        EXPECT_TRUE(Near(f.transform().position(), {10, 0, 0}, 1e-5f));
    }
}

TEST_F(PathTest, PauseHoldsTheWalkUntilResumeOrForItsTime) {
    WaypointPath& path = MakePath({{0, 0, 0}, {6, 0, 0}, {12, 0, 0}});
    PathFollower& f = MakeFollower(&path, {}, 6.0f);
    // Added beside the fixture's own handler, so waypoint 1 is both recorded and paused on.
    f.onWaypointReached.Add([&f](int i) {
        if (i == 1) f.Pause();  // until Resume
    });
    f.StartMove();
    // Without the pause 90 frames would lead to x = 9. The rest of the frame in which waypoint 1
    // is reached must not be walked either.
    Engine::RunFrames(90);
    EXPECT_TRUE(f.isPaused());
    EXPECT_FALSE(f.IsMoving());
    EXPECT_TRUE(Near(f.transform().position(), {6, 0, 0}, 1e-4f)) << "held on the waypoint";
    Engine::RunFrames(60);
    EXPECT_TRUE(Near(f.transform().position(), {6, 0, 0}, 1e-4f));

    // Resuming must not tell waypoint 1 again, or the handler would pause the walk once more. The
    // final check of reached covers this as well.
    f.Resume();
    Engine::RunFrames(30);
    EXPECT_TRUE(Near(f.transform().position(), {9, 0, 0}, 1e-3f));

    f.Pause(1.0f);  // for one game second
    Engine::RunFrames(59);
    EXPECT_TRUE(Near(f.transform().position(), {9, 0, 0}, 1e-3f));
    EXPECT_TRUE(f.isPaused());
    // 61 frames outlast the 60-frame pause. A frame moves 0.1 units, so 9.05 asks for at least one
    // step of walking.
    Engine::RunFrames(2);
    EXPECT_FALSE(f.isPaused());
    EXPECT_GT(f.transform().position().x, 9.05f);
    EXPECT_EQ(reached, (std::vector<int>{0, 1}));
}

TEST_F(PathTest, FollowerStandsStillWhileTimeIsFrozenOrItIsDisabled) {
    WaypointPath& path = MakePath({{0, 0, 0}, {0, 0, 100}});
    PathFollower& f = MakeFollower(&path, {}, 6.0f);
    f.StartMove();
    Engine::RunFrames(10);
    const Vector3 before = f.transform().position();
    ASSERT_GT(before.z, 0.5f);

    // Game time stands still while frames go on, so the position must be exactly equal, not merely
    // near.
    Time::SetTimeScale(0.0f);
    Engine::RunFrames(120);
    EXPECT_EQ(f.transform().position(), before);
    f.Pause(0.5f);  // a timed pause counts game time too
    Engine::RunFrames(120);
    EXPECT_TRUE(f.isPaused());
    Time::SetTimeScale(1.0f);
    // Half a second is 30 frames, and one more makes sure the pause has run out. The 120 frozen
    // frames did not count towards it.
    Engine::RunFrames(31);
    EXPECT_FALSE(f.isPaused());

    const Vector3 moving = f.transform().position();
    f.SetEnabled(false);  // how a destroyed vehicle stops its mover
    Engine::RunFrames(60);
    EXPECT_EQ(f.transform().position(), moving);
    f.SetEnabled(true);
    // Ten frames give one unit from where the follower stood: the 60 disabled frames are not
    // caught up.
    Engine::RunFrames(10);
    EXPECT_TRUE(Near(f.transform().position(), moving + Vector3{0, 0, 1}, 1e-3f));
}

struct LoopCase {
    const char* name;
    PathLoopType loopType;
    // Adds a leg from the last waypoint back to the first, in place of the jump.
    bool closeLoop;
    std::vector<int> expected;  // waypoints reached in 500 frames (legs take 90)
    // Counts arrivals at an end of the path. With the closing leg these fall on waypoint 2 at
    // frames 180 and 450; in pingPong on waypoint 2 at 180 and waypoint 0 at 360.
    int ends;
    bool jumps;  // the object is carried from the last waypoint to the first in one frame
};

TEST_F(PathTest, LoopTypesWalkOnPastTheEnd) {
    const LoopCase cases[] = {
        {.name = "none",
         .loopType = PathLoopType::none,
         .closeLoop = false,
         .expected = {0, 1, 2},
         .ends = 1,
         .jumps = false},
        {.name = "loop, jumping back",
         .loopType = PathLoopType::loop,
         .closeLoop = false,
         .expected = {0, 1, 2, 0, 1, 2, 0, 1},
         .ends = 2,
         .jumps = true},
        {.name = "loop, walking back",
         .loopType = PathLoopType::loop,
         .closeLoop = true,
         .expected = {0, 1, 2, 0, 1, 2},
         .ends = 2,
         .jumps = false},
        {.name = "pingPong",
         .loopType = PathLoopType::pingPong,
         .closeLoop = false,
         .expected = {0, 1, 2, 1, 0, 1},
         .ends = 2,
         .jumps = false},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        reached.clear();
        reachedAt.clear();
        ends = 0;
        // Legs of 1.5 s at speed 2; the closing leg is as long.
        WaypointPath& path = MakePath({{0, 0, 0}, {3, 0, 0}, {1.5f, 0, 2.598076f}});
        PathFollower& f = MakeFollower(&path, {}, 2.0f);
        f.loopType = c.loopType;
        f.closeLoop = c.closeLoop;
        f.StartMove();
        bool jumped = false;
        Vector3 last = f.transform().position();
        for (int i = 0; i < 500; ++i) {
            Engine::Step();
            // A normal frame moves 2 / 60 or about 0.03 units and the jump back is 3 units, so 0.5
            // separates the two clearly.
            jumped = jumped || Vector3::Distance(f.transform().position(), last) > 0.5f;
            last = f.transform().position();
        }
        EXPECT_EQ(reached, c.expected);
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(jumped, c.jumps);
        EXPECT_EQ(f.IsMoving(), c.loopType != PathLoopType::none);
    }
}

TEST_F(PathTest, StopFromAWaypointEventEndsTheWalkThere) {
    WaypointPath& path = MakePath({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    PathFollower& f = MakeFollower(&path, {}, 600.0f);
    f.onWaypointReached.Add([&f](int i) {
        // At 10 units a frame the whole 3-unit path fits into the first step, so Stop has to cut
        // short the telling of waypoints 2 and 3 within that same step.
        if (i == 1) f.Stop();
    });
    f.StartMove();
    Engine::RunFrames(3);
    EXPECT_EQ(reached, (std::vector<int>{0, 1}));
    // Being stopped does not count as reaching the end.
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(f.IsMoving());
    EXPECT_EQ(f.currentPoint(), 1);
}

TEST_F(PathTest, AFollowerWithoutAPathWarnsAndStaysPut) {
    std::vector<std::string> warnings;
    // The sink refers to the local vector, so it must be taken out again before the test returns.
    // Only warnings are kept, each copied into a string of its own.
    Log::SetSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    PathFollower& f = MakeFollower(nullptr, {1, 2, 3}, 5.0f);
    f.StartMove();
    WaypointPath& empty = MakePath({});
    f.SetPath(&empty);
    // One warning is due for the null path and one for the empty path. The extra frames show that
    // neither is repeated frame after frame.
    Engine::RunFrames(5);
    EXPECT_EQ(warnings.size(), 2u);
    EXPECT_FALSE(f.IsMoving());
    EXPECT_EQ(f.transform().position(), (Vector3{1, 2, 3}));
    Log::SetSink(nullptr);
}

}  // namespace
}  // namespace sable
