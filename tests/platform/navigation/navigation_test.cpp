// Navigation: the mesh built from the level's colliders, its queries, and agents walking it
// through real frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// The remaining distance an agent reports when it has no usable path, as opposed to 0 for a path
// that was walked or reset.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Horizontal distance only. Heights are checked apart with 0.15 m of slack, so that a small offset
// of the mesh from the floor does not blur the tight limits used here.
float Flat(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The arrival test the enemies' waypoint walk makes.
bool ArrivedAsTheGameSees(const NavMeshAgent& a) {
    // All three conditions matter: an infinite distance means no path, a partial path can also run
    // down to 0, and the stopping distance is subtracted because the agent halts that far short of
    // its goal.
    const float r = a.remainingDistance();
    return std::isfinite(r) && r - a.stoppingDistance <= Mathf::Epsilon &&
           a.pathStatus() == NavMeshPathStatus::Complete;
}

// A 20 m × 20 m floor (top at y = 0) split by a 2 m wall along x = 0 that leaves a gap at the
// far end (z > 6), and a raised platform nobody can climb onto.
class NavigationTest : public ::testing::Test {
protected:
    // The wall is centred at z = -2 and is 16 long, so it ends at -2 + 8 = 6.
    static constexpr float kWallEnd = 6.0f;
    const Vector3 west{-5, 0, -5};
    const Vector3 east{5, 0, -5};

    void SetUp() override {
        Engine::Reset();
        Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
        Box("Wall", {0, 1, -2}, {0.4f, 2, 16});  // z from -10 to 6
        // Its top lies at y = 1.5 + 1.5 = 3, and it covers x from -7.5 to -4.5 and z from 4.5 to
        // 7.5.
        Box("Platform", {-6, 1.5f, 6}, {3, 3, 3});
    }
    void TearDown() override { Engine::Reset(); }

    // Creates a bare object with a collider and nothing to draw. It is static so that the
    // captureless scene loader further down can call it too.
    static SceneObject& Box(std::string name, Vector3 center, Vector3 size) {
        SceneObject& o = CreateObject(std::move(name));
        o.transform().SetPosition(center);
        o.AddComponent<BoxCollider>().size = size;
        return o;
    }
    // ASSERT_TRUE may only be used in a function returning void, hence a helper that hands nothing
    // back and prints the build's message on failure.
    static void BuildLevel() {
        NavMeshBuildResult r = NavMesh::BuildNow();
        ASSERT_TRUE(r.ok) << r.message;
    }
    // The position is set before the component is added, so the agent starts out at that point;
    // tests ask isOnNavMesh() straight afterwards, without running a frame.
    static NavMeshAgent& Agent(Vector3 at, std::string name = "Soldier") {
        SceneObject& o = CreateObject(std::move(name));
        o.transform().SetPosition(at);
        return o.AddComponent<NavMeshAgent>();
    }
    // True means that the path is gone, which also holds when it was dropped on the way, so
    // callers check separately that the agent arrived. The default limit is 1800 frames, 30
    // seconds at 60 frames a second.
    static bool WalkUntilArrived(NavMeshAgent& a, int maxFrames = 60 * 30) {
        return Engine::RunUntil([&] { return !a.hasPath(); }, maxFrames);
    }
};

TEST_F(NavigationTest, AgentWalksAroundTheWallAndArrivesWithinItsStoppingDistance) {
    BuildLevel();
    for (float stopping : {0.0f, 1.5f}) {
        SCOPED_TRACE(stopping);
        NavMeshAgent& a = Agent(west);
        a.stoppingDistance = stopping;
        ASSERT_TRUE(a.isOnNavMesh());
        ASSERT_TRUE(a.SetDestination(east));
        EXPECT_TRUE(a.hasPath());
        EXPECT_FALSE(a.pathPending());
        EXPECT_EQ(a.pathStatus(), NavMeshPathStatus::Complete);
        // Each leg, from the start to the wall's end and from there to the goal, is about hypot(5,
        // 11) = 12.1 m. The limits of 22 and 28 therefore rule out the 10 m straight line and
        // leave room for the clearance the agent keeps at the corner.
        const float first = a.remainingDistance();
        // Straight across is 10 m; round the wall's end it is about 24 m.
        EXPECT_GT(first, 22.0f);
        EXPECT_LT(first, 28.0f);

        float last = first;
        bool rising = false, throughWall = false, idleOnTheWay = false;
        const bool arrived = Engine::RunUntil(
            [&] {
                const Vector3 p = a.transform().position();
                // The wall reaches 0.2 m to either side of x = 0, so a centre within 0.3 m of that
                // line before the wall's end is inside the wall or touching it. Crossing further
                // along z, in the gap, is allowed.
                if (std::fabs(p.x) < 0.3f && p.z < kWallEnd) throughWall = true;
                const float r = a.remainingDistance();
                // The 5 cm of slack absorbs small corrections of the path from frame to frame, and
                // the hasPath() guard leaves out the frame in which the walk ends.
                if (a.hasPath() && r > last + 0.05f) rising = true;
                // The player's auto-walk steers its body by the desired velocity.
                if (a.hasPath() && r > stopping + 1.0f && a.desiredVelocity().magnitude() < 3.0f)
                    idleOnTheWay = true;
                last = r;
                return !a.hasPath();
            },
            60 * 20);
        ASSERT_TRUE(arrived);
        EXPECT_FALSE(throughWall);
        EXPECT_FALSE(rising) << "the remaining distance only falls on the way";
        EXPECT_FALSE(idleOnTheWay) << "full desired speed until the braking at the end";
        EXPECT_TRUE(ArrivedAsTheGameSees(a)) << a.remainingDistance();
        EXPECT_LE(Flat(a.transform().position(), east), stopping + 0.01f);
        // With a stopping distance of 1.5 the agent must halt between 1.2 and 1.51 m from the
        // goal: it may neither stop early nor walk on to the point itself.
        if (stopping > 0) {
            EXPECT_GT(Flat(a.transform().position(), east), stopping - 0.3f);
        }
        EXPECT_EQ(a.velocity(), Vector3::zero());
        EXPECT_NEAR(a.transform().position().y, 0.0f, 0.15f);
        // The agent is removed and a frame is run before the next pass places another one at the
        // same starting point.
        Destroy(a.gameObject());
        Engine::Step();
    }
}

TEST_F(NavigationTest, WarpPlacesTheAgentAtOnceAndRefusesPointsFarFromTheMesh) {
    BuildLevel();
    NavMeshAgent& a = Agent(west);
    ASSERT_TRUE(a.SetDestination(east));
    // Ten frames give the agent a path in progress and some speed, so the checks after the warp
    // have something to find if either survives it.
    Engine::RunFrames(10);

    // The target hangs 0.5 m above the floor; the agent is put down on the mesh below it, near y =
    // 0, without a frame being run.
    EXPECT_TRUE(a.Warp({4, 0.5f, 4}));
    EXPECT_LT(Flat(a.transform().position(), {4, 0, 4}), 0.01f);
    EXPECT_NEAR(a.transform().position().y, 0.0f, 0.15f);
    EXPECT_FALSE(a.hasPath()) << "a warp ends the walk";
    EXPECT_EQ(a.velocity(), Vector3::zero());
    // A leftover destination or velocity would show only once frames run, as drift away from the
    // warp point.
    Engine::RunFrames(10);
    EXPECT_LT(Flat(a.transform().position(), {4, 0, 4}), 0.01f) << "and the agent stays put";

    // The floor ends at 10, so this target is 50 m past it on both axes. A refused warp must
    // change nothing: the position is compared exactly, and the agent still counts as on the mesh.
    const Vector3 before = a.transform().position();
    EXPECT_FALSE(a.Warp({60, 0, 60}));
    EXPECT_EQ(a.transform().position(), before);
    EXPECT_TRUE(a.isOnNavMesh());
}

TEST_F(NavigationTest, AgentsAreOnTheMeshOnlyNearItAndSettleWhenTheMeshAppears) {
    NavMeshAgent& early = Agent({3, 1.2f, 3}, "Early");
    early.baseOffset = 1.0f;
    EXPECT_FALSE(early.isOnNavMesh()) << "no mesh yet";
    // Without a mesh the request is refused outright and leaves the status Invalid, unlike an
    // unreachable goal on an existing mesh, which is accepted with a partial path.
    EXPECT_FALSE(early.SetDestination(east));
    EXPECT_EQ(early.pathStatus(), NavMeshPathStatus::Invalid);
    EXPECT_EQ(early.remainingDistance(), kInf);

    BuildLevel();
    // No frame runs between the build and this check, so the build itself has to settle agents
    // that were already waiting. The agent drops from y = 1.2 to mesh height 0 plus its offset of
    // 1.
    EXPECT_TRUE(early.isOnNavMesh());
    EXPECT_NEAR(early.transform().position().y, 1.0f, 0.15f) << "mesh height + base offset";

    NavMeshAgent& far = Agent({50, 0, 50}, "Far");
    EXPECT_FALSE(far.isOnNavMesh());
    EXPECT_FALSE(far.SetDestination(east));
    // Brought near the mesh by a script, it settles on it.
    far.transform().SetPosition({9, 0, 9});
    // Moving the transform does not put the agent on the mesh by itself here; the frame that
    // follows picks the new position up. The point (9, 9) is still inside the floor's edge at 10.
    Engine::Step();
    EXPECT_TRUE(far.isOnNavMesh());

    // Disabling takes the agent off the mesh and enabling puts it back, both within the call and
    // without a frame in between.
    early.SetEnabled(false);
    EXPECT_FALSE(early.isOnNavMesh());
    early.SetEnabled(true);
    EXPECT_TRUE(early.isOnNavMesh());
}

TEST_F(NavigationTest, SamplePositionFindsTheNearestWalkablePointWithinTheDistance) {
    BuildLevel();
    NavMeshHit hit;
    // The probe is 1 m above the floor, so the nearest point is about 1 m away: found with a limit
    // of 1.5, refused with 0.5 below.
    ASSERT_TRUE(NavMesh::SamplePosition({-3, 1, 2}, hit, 1.5f));
    EXPECT_TRUE(hit.hit);
    EXPECT_LT(Flat(hit.position, {-3, 0, 2}), 0.05f);
    EXPECT_NEAR(hit.position.y, 0.0f, 0.15f);
    EXPECT_NEAR(hit.distance, 1.0f, 0.15f);

    EXPECT_FALSE(NavMesh::SamplePosition({-3, 1, 2}, hit, 0.5f));
    // The same hit object still held the result of the successful query, so a failed one has to
    // clear the flag.
    EXPECT_FALSE(hit.hit);
    EXPECT_FALSE(NavMesh::SamplePosition({40, 0, 40}, hit, 5.0f));
    // The floor lies right at this probe, so it is the empty area mask alone that rejects it.
    EXPECT_FALSE(NavMesh::SamplePosition({-3, 0, 2}, hit, 1.0f, /*areaMask=*/0));

    // Inside the wall's foot the nearest walkable point is beside the wall, an agent radius off.
    ASSERT_TRUE(NavMesh::SamplePosition({0.05f, 0, -3}, hit, 2.0f));
    // The wall's face is at 0.2 m, and the clearance is added to that. The unchanged z shows that
    // the point was moved straight sideways and not to some other free spot.
    EXPECT_GT(std::fabs(hit.position.x), 0.5f);
    EXPECT_LT(std::fabs(hit.position.x), 0.9f);
    EXPECT_NEAR(hit.position.z, -3.0f, 0.05f);
}

TEST_F(NavigationTest, RandomReachablePointsLieOnTheReachableMeshWithinTheRadiusAndRepeatPerSeed) {
    BuildLevel();
    const Vector3 center{-5, 0, 3};
    // The platform's near side is at z = 4.5, 1.5 m from the centre, so many points picked blindly
    // in this circle would land on it.
    const float radius = 5.0f;  // reaches over the platform, which cannot be walked onto
    auto draw = [&](std::uint64_t seed) {
        // Seeding the shared generator before each run makes the whole list a function of the
        // seed, which is why the two lists for seed 7 can be compared exactly.
        Random::InitState(seed);
        std::vector<Vector3> points;
        for (int i = 0; i < 60; ++i) {
            Vector3 p;
            EXPECT_TRUE(NavMesh::RandomReachablePoint(center, radius, p));
            points.push_back(p);
        }
        return points;
    };
    const std::vector<Vector3> points = draw(7);
    for (const Vector3& p : points) {
        EXPECT_LE(Flat(p, center), radius);
        // The platform's top is at y = 3 and the floor's at 0, so a limit of 0.5 tells them apart
        // clearly.
        EXPECT_LT(p.y, 0.5f) << "never on the platform";
        NavMeshHit hit;
        // A search of just 5 cm shows that each point lies on the mesh itself and not merely near
        // it.
        EXPECT_TRUE(NavMesh::SamplePosition(p, hit, 0.05f));
    }
    EXPECT_EQ(draw(7), points);
    EXPECT_NE(draw(8), points);
    Vector3 p;
    // The circle stays about 27 m from the floor on both axes, so there is nothing to pick and the
    // call reports false.
    EXPECT_FALSE(NavMesh::RandomReachablePoint({40, 0, 40}, 3.0f, p));
}

TEST_F(NavigationTest, AgentsStandStillAtTimeScaleZeroAndWhileStopped) {
    BuildLevel();
    NavMeshAgent& a = Agent(west);
    ASSERT_TRUE(a.SetDestination(east));
    Engine::RunFrames(30);
    const Vector3 moving = a.transform().position();
    EXPECT_GT(Flat(moving, west), 0.5f);

    // Frames go on being run at time scale 0, but with no game time passing the agent must not
    // move at all; the path is kept for when time resumes.
    Time::SetTimeScale(0);
    Engine::RunFrames(60);
    EXPECT_EQ(a.transform().position(), moving);
    EXPECT_TRUE(a.hasPath());
    Time::SetTimeScale(1);
    Engine::RunFrames(10);
    EXPECT_GT(Flat(a.transform().position(), moving), 0.1f);

    // Stopped, it brakes to a halt and keeps its path; released, it walks on.
    a.Stop();
    // Stopping takes effect through braking, so the agent gets a second to halt. The ten frames
    // after that show that it really stands and is not just slow.
    Engine::RunFrames(60);
    const Vector3 halted = a.transform().position();
    EXPECT_EQ(a.velocity(), Vector3::zero());
    EXPECT_EQ(a.desiredVelocity(), Vector3::zero());
    Engine::RunFrames(10);
    EXPECT_EQ(a.transform().position(), halted);
    EXPECT_TRUE(a.hasPath());
    a.Resume();
    ASSERT_TRUE(WalkUntilArrived(a));
    EXPECT_TRUE(ArrivedAsTheGameSees(a));
}

TEST_F(NavigationTest, UnreachableOrOffMeshDestinationsGivePartialPathsToTheNearestPoint) {
    BuildLevel();
    struct Case {
        const char* what;
        Vector3 target;
    } cases[] = {
        {"on the platform", {-6, 3, 6}},
        {"beyond the floor's edge", {14, 0, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavMeshAgent& a = Agent(west);
        // The call succeeds although the target cannot be reached; the Partial status is what
        // tells the caller. destination() then gives the point the path leads to instead of the
        // one asked for.
        ASSERT_TRUE(a.SetDestination(c.target));
        EXPECT_EQ(a.pathStatus(), NavMeshPathStatus::Partial);
        EXPECT_NEAR(a.destination().y, 0.0f, 0.15f) << "the path ends on the floor";
        NavMeshHit nearest;
        // This point at floor height serves as the yardstick: the path may end at most 1 m further
        // from the target than the nearest walkable point does. The search radius of 6 covers the
        // 4 m gap beyond the edge.
        ASSERT_TRUE(NavMesh::SamplePosition({c.target.x, 0, c.target.z}, nearest, 6.0f));
        EXPECT_LT(Flat(a.destination(), c.target), Flat(nearest.position, c.target) + 1.0f);
        ASSERT_TRUE(WalkUntilArrived(a));
        // The distance is finite and zero here, so the status check alone keeps this from passing
        // for an arrival.
        EXPECT_EQ(a.remainingDistance(), 0.0f);
        EXPECT_FALSE(ArrivedAsTheGameSees(a)) << "a partial path never counts as arrival";
        Destroy(a.gameObject());
        Engine::Step();
    }

    NavMeshAgent& a = Agent(west);
    // This far from the mesh no nearby point is substituted: the request is refused, and the
    // distance is infinite where a partial path would have a finite one.
    EXPECT_FALSE(a.SetDestination({60, 0, 60}));
    EXPECT_EQ(a.pathStatus(), NavMeshPathStatus::Invalid);
    EXPECT_EQ(a.remainingDistance(), kInf);
    NavMeshPath path;
    EXPECT_TRUE(NavMesh::CalculatePath(west, east, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::Complete);
    // A straight line would have two corners; a third is needed to get round the wall.
    ASSERT_GE(path.corners.size(), 3u) << "start, round the wall's end, goal";
    EXPECT_LT(Flat(path.corners.front(), west), 0.01f);
    EXPECT_LT(Flat(path.corners.back(), east), 0.01f);
}

TEST_F(NavigationTest, UpdateRotationTurnsTheBodyTowardsTravelAtTheAngularSpeed) {
    BuildLevel();
    for (bool turn : {true, false}) {
        SCOPED_TRACE(turn);
        NavMeshAgent& a = Agent({-5, 0, -1});
        a.updateRotation = turn;
        a.angularSpeed = 120;
        ASSERT_TRUE(a.SetDestination({-5, 0, -9}));  // straight behind it
        Engine::RunFrames(30);                       // half a second
        // The body starts facing +z, the identity rotation. At 120 degrees a second it can turn 60
        // degrees in 30 frames, and 2 degrees are allowed on top.
        const float turned = Quaternion::Angle(Quaternion::identity(), a.transform().rotation());
        if (turn) {
            EXPECT_GT(turned, 30.0f);
            EXPECT_LE(turned, 60.0f + 2.0f);
            // The half turn takes 180 / 120 = 1.5 s, or 90 frames. After 120 frames in all it must
            // be finished, while the agent is still on its 8 m walk.
            Engine::RunFrames(90);
            ASSERT_TRUE(a.hasPath());
            EXPECT_LT(Quaternion::Angle(a.transform().rotation(),
                                        Quaternion::LookRotation(Vector3::back())),
                      1.0f);
        } else {
            // With updateRotation off the agent must leave the rotation alone, so the angle is
            // compared exactly.
            EXPECT_EQ(turned, 0.0f);
        }
        Destroy(a.gameObject());
        Engine::Step();
    }
}

TEST_F(NavigationTest, AnObjectMovedByItsOwnerDragsTheAgentAlongButNotThroughWalls) {
    BuildLevel();
    NavMeshAgent& a = Agent(west);
    a.transform().SetPosition({-4, 0, -5});
    Engine::Step();
    // The agent's own position follows a transform that other code has written, as long as the new
    // place is walkable.
    EXPECT_LT(Flat(a.nextPosition(), {-4, 0, -5}), 0.01f);
    a.transform().SetPosition({0, 0, -5});  // into the wall's foot
    Engine::Step();
    // The agent came from the west, so it has to end up on that side; sliding to the eastern face
    // would mean that it passed through the wall.
    EXPECT_LT(a.transform().position().x, -0.5f) << "kept on the walkable side";
    EXPECT_TRUE(a.isOnNavMesh());
}

TEST_F(NavigationTest, ResetPathEndsTheWalkWithNothingLeftToGo) {
    BuildLevel();
    NavMeshAgent& a = Agent(west);
    ASSERT_TRUE(a.SetDestination(east));
    Engine::RunFrames(20);
    a.ResetPath();
    EXPECT_FALSE(a.hasPath());
    // A path given up on purpose reads 0, not the infinity of a refused destination. Its speed is
    // not cut at once, hence the frames before the velocity check.
    EXPECT_EQ(a.remainingDistance(), 0.0f);
    Engine::RunFrames(60);
    EXPECT_EQ(a.velocity(), Vector3::zero()) << "it brakes to a halt";
}

TEST_F(NavigationTest, ALoadedSceneGetsItsMeshAndTheSameGeometryComesFromTheCache) {
    // The loader runs on each load of "Yard", so both loads create equal geometry from new
    // objects.
    SceneManager::RegisterScene("Yard", [] {
        Box("Ground", {0, -0.5f, 0}, {30, 1, 30});
        Box("Crate", {2, 0.5f, 2}, {1, 1, 1});
        SceneObject& s = CreateObject("Guard");
        s.transform().SetPosition({-4, 0, -4});
        s.AddComponent<NavMeshAgent>();
    });
    // Nothing here asks for a build; loading the scene has to do that itself.
    SceneManager::LoadSceneImmediate("Yard");
    ASSERT_TRUE(NavMesh::IsBuilt());
    auto* guard = SceneObject::Find("Guard")->GetComponent<NavMeshAgent>();
    EXPECT_TRUE(guard->isOnNavMesh()) << "woken agents settle once the mesh is built";
    // Taken as a copy, because the second load replaces the stored result and the two hashes are
    // compared afterwards.
    const NavMeshBuildResult first = NavMesh::lastBuild();
    EXPECT_TRUE(first.ok);

    SceneManager::LoadSceneImmediate("Yard");
    EXPECT_TRUE(NavMesh::lastBuild().fromCache);
    EXPECT_EQ(NavMesh::lastBuild().inputHash, first.inputHash);
    // The reload made a new Guard, so the earlier pointer must not be used any more.
    guard = SceneObject::Find("Guard")->GetComponent<NavMeshAgent>();
    EXPECT_TRUE(guard->isOnNavMesh());
    // The crate covers 1.5 to 2.5 on both axes and so sits on the diagonal from (-4, -4) to this
    // goal: the cached mesh must still lead the guard round it.
    ASSERT_TRUE(guard->SetDestination({4, 0, 4}));
    EXPECT_TRUE(WalkUntilArrived(*guard));

    Engine::Reset();
    EXPECT_FALSE(NavMesh::IsBuilt());
}

TEST(NavMeshBuild, ReportsWhyGeometryCannotBeBuilt) {
    Engine::Reset();
    StaticGeometry floor;
    floor.vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
    // Both triangles face up here. The quad of the disk cache test further down is wound the
    // opposite way and has to build as well.
    floor.indices = {0, 2, 1, 0, 3, 2};  // a single-sided quad, wound either way
    NavMeshBuildResult ok = NavMesh::Build(floor);
    EXPECT_TRUE(ok.ok) << ok.message;
    EXPECT_GT(ok.polygonCount, 0);
    EXPECT_TRUE(NavMesh::IsBuilt());

    struct Case {
        const char* what;
        std::vector<Vector3> vertices;
        std::vector<int> indices;
        NavMeshBuildSettings settings;
    } cases[] = {
        {"nothing", {}, {}, {}},
        {"index out of range", floor.vertices, {0, 1, 7}, {}},
        {"not triangles", floor.vertices, {0, 1}, {}},
        {"a wall only", {{0, 0, 0}, {0, 3, 0}, {0, 0, 3}}, {0, 1, 2}, {}},
        {"zero cell size", floor.vertices, floor.indices,
         [] {
             // Changes the cell size and leaves the other settings at their defaults, so that
             // nothing else can be the cause of the failure.
             NavMeshBuildSettings s;
             s.cellSize = 0;
             return s;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NavMeshBuildResult r = NavMesh::Build(c.vertices, c.indices, c.settings);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.message.empty());
        // The good mesh built above is still in place when the first case runs, so that failure
        // has to remove it.
        EXPECT_FALSE(NavMesh::IsBuilt()) << "a failed build leaves no stale mesh";
    }
    Engine::Reset();
}

TEST(NavMeshBuild, ClosedSolidsAreFilledWhileOpenSurfacesStaySurfaces) {
    Engine::Reset();
    // Far from the origin as well: big coordinates must not turn a solid inside out.
    for (Vector3 o : {Vector3{0, 0, 0}, Vector3{3000, 40, -3000}}) {
        SCOPED_TRACE(o.x);
        StaticGeometry g;
        auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
            // Indices count from the vertices already in the list, so the base is taken before the
            // four corners are added.
            const int base = static_cast<int>(g.vertices.size());
            g.vertices.insert(g.vertices.end(), {o + a, o + b, o + c, o + d});
            for (int k : {0, 1, 2, 0, 2, 3})
                g.indices.push_back(base + k);
        };
        // An open ground plane; a single-sided roof 3 m above part of it.
        quad({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10});
        // The roof covers 2 to 8 on both horizontal axes and has no sides, so it must not close
        // off the space beneath it.
        quad({2, 3, 2}, {2, 3, 8}, {8, 3, 8}, {8, 3, 2});
        // A closed 4 m × 3 m × 4 m block, wound outwards, standing on the ground.
        const Vector3 lo = o + Vector3{-8, 0, -8}, hi = o + Vector3{-4, 3, -4};
        const int base = static_cast<int>(g.vertices.size());
        // The bits of the corner number choose the side: bit 0 for x, bit 1 for y, bit 2 for z.
        // Corner 5 is 4 + 1, so it has the high x, low y and high z.
        for (int i = 0; i < 8; ++i)
            g.vertices.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
        // The four corners of a face share one bit: 0, 4, 6 and 2 have bit 0 clear and form the
        // low x side. Their order makes the normals point outwards, which marks the block as
        // solid.
        const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        for (const auto& f : faces)
            for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]})
                g.indices.push_back(base + k);
        ASSERT_TRUE(NavMesh::Build(g).ok);

        NavMeshHit hit;
        // The ground plane runs on underneath the block, 0.2 m below this probe. The block's sides
        // are 2 m away and its top 2.8 m, so a hit within 1 m could only be that buried ground.
        EXPECT_FALSE(NavMesh::SamplePosition(o + Vector3{-6, 0.2f, -6}, hit, 1.0f))
            << "no floor inside the block";
        ASSERT_TRUE(NavMesh::SamplePosition(o + Vector3{-6, 3.2f, -6}, hit, 1.0f));
        EXPECT_NEAR(hit.position.y, o.y + 3.0f, 0.15f);
        ASSERT_TRUE(NavMesh::SamplePosition(o + Vector3{5, 0.2f, 5}, hit, 1.0f))
            << "the floor under the roof";
        EXPECT_NEAR(hit.position.y, o.y, 0.15f);
    }
    Engine::Reset();
}

TEST(NavMeshBuild, KeepsBuildsOnDiskAndBuildsAgainOverADamagedFile) {
    Engine::Reset();
    // The process id keeps test runs going on at the same time out of each other's folder, and
    // removing the folder first gets rid of leftovers under a reused id.
    const auto folder =
        std::filesystem::temp_directory_path() / ("sable-navcache-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::vector<std::string> warnings;
    Log::SetSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Warning) warnings.emplace_back(text);
    });
    StaticGeometry floor;
    floor.vertices = {{-7, 0, -7}, {7, 0, -7}, {7, 0, 7}, {-7, 0, 7}};
    floor.indices = {0, 1, 2, 0, 2, 3};
    NavMeshBuildSettings settings;
    settings.cacheFolder = folder.string();
    // Each build starts as a fresh run would: no mesh, nothing cached in memory.
    auto buildAfresh = [&] {
        // The mesh and the memory cache are both dropped, so fromCache can be true only if the
        // result came from the disk.
        NavMesh::Clear();
        NavMesh::ClearCache();
        return NavMesh::Build(floor, settings);
    };

    const NavMeshBuildResult built = buildAfresh();
    ASSERT_TRUE(built.ok) << built.message;
    EXPECT_FALSE(built.fromCache);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u) << "one file, no temporary left behind";

    const NavMeshBuildResult loaded = buildAfresh();
    EXPECT_TRUE(loaded.ok);
    EXPECT_TRUE(loaded.fromCache);
    // An equal polygon count and a working query show that the file restored a usable mesh, not
    // just a success flag.
    EXPECT_EQ(loaded.polygonCount, built.polygonCount);
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({1, 0.5f, 1}, hit, 1.0f));

    {
        // Opening for reading as well as writing keeps the contents, so one byte in the middle is
        // overwritten and the length stays the same. The block closes the stream, which writes the
        // byte out before the next build reads the file.
        std::fstream f(files[0], std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(files[0]) / 2));
        f.put('\x5a');
    }
    const NavMeshBuildResult rebuilt = buildAfresh();
    EXPECT_TRUE(rebuilt.ok);
    EXPECT_FALSE(rebuilt.fromCache);
    // Exactly one warning also proves that the first build and the clean load stayed silent.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(files[0].string()), std::string::npos) << warnings[0];
    EXPECT_TRUE(buildAfresh().fromCache) << "the damaged file was replaced";

    std::filesystem::remove_all(folder);
    Engine::Reset();
}

TEST(NavMeshUserCacheTest, LivesInTheUsersCacheFolderShapedByTheEnvironment) {
    struct Case {
        const char* name;
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        std::string expected;
    };
    const Case cases[] = {
        {.name = "XDG_CACHE_HOME wins", .xdg = "/x/cache", .home = "/home/p",
         .expected = "/x/cache/sableops"},
        {.name = "a relative XDG_CACHE_HOME is ignored", .xdg = "rel", .home = "/home/p",
         .expected = "/home/p/.cache/sableops"},
        {.name = "HOME alone", .xdg = nullptr, .home = "/home/p",
         .expected = "/home/p/.cache/sableops"},
        {.name = "neither: memory only", .xdg = nullptr, .home = nullptr, .expected = ""},
    };
    // The value is copied into a string because the pointer from getenv may go stale once the
    // variable is changed. An empty optional records that the variable was unset, which is
    // different from being empty.
    auto saved = [](const char* n) -> std::optional<std::string> {
        const char* v = std::getenv(n);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto xdg = saved("XDG_CACHE_HOME"), home = saved("HOME");
    auto set = [](const char* n, const char* v) {
        // A null value removes the variable, which an empty string would not do.
        if (v)
            ::setenv(n, v, 1);
        else
            ::unsetenv(n);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set("XDG_CACHE_HOME", c.xdg);
        set("HOME", c.home);
        // EXPECT lets the loop go on after a mismatch, so the lines that restore the user's
        // environment are still reached.
        EXPECT_EQ(NavMesh::UserCacheFolder(), c.expected);
    }
    set("XDG_CACHE_HOME", xdg ? xdg->c_str() : nullptr);
    set("HOME", home ? home->c_str() : nullptr);
}

}  // namespace
}  // namespace sable
