// The engine contract the game relies on: lifecycle order, routines, time, destruction, scenes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {
namespace {

// Shared log of the whole file: each Recorder appends here, so the sequence across several objects
// can be compared as one list. Tests clear it between phases to look at the calls of one step
// alone.
std::vector<std::string> gCalls;

// Records every lifecycle call as "<tag>.<Event>".
class Recorder : public Component {
public:
    std::string tag = "r";
    void Awake() override { gCalls.push_back(tag + ".Awake"); }
    void OnEnable() override { gCalls.push_back(tag + ".OnEnable"); }
    void Start() override { gCalls.push_back(tag + ".Start"); }
    void Update() override { gCalls.push_back(tag + ".Update"); }
    void LateUpdate() override { gCalls.push_back(tag + ".LateUpdate"); }
    void FixedUpdate() override { gCalls.push_back(tag + ".FixedUpdate"); }
    void OnDisable() override { gCalls.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { gCalls.push_back(tag + ".OnDestroy"); }
};

// Overrides nothing, so tests can use it where a component must exist but leave no trace: as a
// runner for routines, a lookup target or the subject of a reference.
class Plain : public Component {};

// The engine's state is reached through static calls and outlives a single test, so the world is
// reset both before and after each one.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        // Cleared after the reset, not before, so that anything recorded while an old world is
        // torn down cannot leak into the new test.
        gCalls.clear();
    }
    void TearDown() override { Engine::Reset(); }
};

TEST_F(EngineTest, LifecycleRunsInOrderAndStartPrecedesFirstUpdate) {
    SceneObject& o = CreateObject("o");
    o.AddComponent<Recorder>();
    // Outside a builder, AddComponent runs Awake and OnEnable before it returns; Start waits for
    // the next frame.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    gCalls.clear();
    // Frame 1: the 1/60 s frame holds no 0.02 s fixed step yet.
    Engine::Step();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate"}));
    gCalls.clear();
    Engine::Step();  // 2/60 s: one fixed step is due
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    gCalls.clear();
    Destroy(o);
    EXPECT_TRUE(gCalls.empty()) << "destruction waits for the end of the frame";
    Engine::Step();
    // The object may still be updated in its last frame, so only the final two entries are
    // checked. The size must be asserted first, because size() - 2 is unsigned and would wrap
    // around on a shorter list.
    ASSERT_GE(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[gCalls.size() - 2], "r.OnDisable");
    EXPECT_EQ(gCalls.back(), "r.OnDestroy");
}

TEST_F(EngineTest, BuilderFieldsAreSetBeforeAwakeAndInactiveObjectsWaitForActivation) {
    Resources::Register("Test/Thing", "Thing", [](SceneObject& root) {
        // The tag is assigned after AddComponent returns, yet Awake must already record "root":
        // inside a builder the lifecycle calls are held back until the builder has finished.
        root.AddComponent<Recorder>().tag = "root";
        SceneObject& child = CreateObject("Child", &root.transform());
        child.AddComponent<Recorder>().tag = "child";
        // Switched off before the held-back calls are made, so the child gets neither Awake nor
        // OnEnable from Instantiate.
        child.SetActive(false);
    });
    SceneObject& thing = Instantiate(*Resources::Load("Test/Thing"));
    EXPECT_EQ(gCalls, (std::vector<std::string>{"root.Awake", "root.OnEnable"}));
    gCalls.clear();
    // The lookup goes through the parent's transform, which also reaches inactive children;
    // SceneObject::Find would skip this one.
    thing.transform().Find("Child")->gameObject().SetActive(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"child.Awake", "child.OnEnable"}));
    gCalls.clear();
    // Only the root's own flag changes. The child keeps its flag but loses its activity, so it is
    // disabled after its parent, and it comes back in the same order.
    thing.SetActive(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"root.OnDisable", "child.OnDisable"}));
    gCalls.clear();
    thing.SetActive(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"root.OnEnable", "child.OnEnable"}))
        << "Awake runs only once";
}

TEST_F(EngineTest, DisabledComponentsGetNothingAndResumeWithOnEnable) {
    SceneObject& o = CreateObject("o");
    auto& r = o.AddComponent<Recorder>();
    Engine::Step();
    gCalls.clear();
    r.SetEnabled(false);
    // Three frames without one Update show that disabling takes the component out of the frame,
    // while OnDisable arrives exactly once.
    Engine::RunFrames(3);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"r.OnDisable"}));
    gCalls.clear();
    r.SetEnabled(true);
    Engine::Step();
    EXPECT_EQ(gCalls.front(), "r.OnEnable");
    EXPECT_EQ(std::count(gCalls.begin(), gCalls.end(), "r.Start"), 0) << "Start runs once";
}

TEST_F(EngineTest, ReferencesReadEmptyOnlyAfterTheEndOfTheFrame) {
    SceneObject& o = CreateObject("o");
    Ref<SceneObject> objRef = &o;
    Ref<Plain> compRef = &o.AddComponent<Plain>();
    Destroy(o);
    EXPECT_TRUE(objRef) << "still there for the rest of the frame";
    EXPECT_TRUE(objRef->IsDestroyPending());
    // The name lookup and the reference differ on purpose here: from the Destroy call on, the
    // object cannot be found by name, but a Ref already held stays usable until the frame ends.
    EXPECT_EQ(SceneObject::Find("o"), nullptr) << "finds skip what is being destroyed";
    Engine::Step();
    EXPECT_FALSE(objRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(objRef.Get(), nullptr);

    SceneObject& later = CreateObject("later");
    // The delay counts in game time. After 0.45 s the object must still be found; the further 0.1
    // s brings the total to 0.55 s, past the 0.5 s limit.
    Destroy(later, 0.5f);
    Engine::RunForGameSeconds(0.45);
    EXPECT_NE(SceneObject::Find("later"), nullptr);
    Engine::RunForGameSeconds(0.1);
    EXPECT_EQ(SceneObject::Find("later"), nullptr);
}

TEST_F(EngineTest, DestroyingAComponentLeavesItsObject) {
    SceneObject& o = CreateObject("o");
    auto& r = o.AddComponent<Recorder>();
    Ref<Recorder> ref = &r;
    // Destroying a component also takes effect at the end of the frame, hence the Step before the
    // checks.
    Destroy(r);
    Engine::Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
    EXPECT_NE(SceneObject::Find("o"), nullptr);
}

class Looper : public Component {
public:
    int ticks = 0;
    bool finished = false;
    // Counts before it waits, so ticks is one for the start plus one for each frame that resumes
    // the loop.
    Routine Loop() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
    // Picks the clock at run time: real waits on unscaled time, otherwise the wait follows the
    // time scale. finished is set only by a routine that was resumed after its wait.
    Routine WaitThenFinish(float seconds, bool real) {
        if (real)
            co_await WaitForSecondsRealtime(seconds);
        else
            co_await WaitForSeconds(seconds);
        finished = true;
    }
};

TEST_F(EngineTest, RoutinesEndWithDeactivationButNotWithDisabling) {
    SceneObject& o = CreateObject("o");
    auto& l = o.AddComponent<Looper>();
    // ticks goes to 1 at the start, to 3 after two frames, and to 5 after two more with the
    // component disabled. It then has to stay at 5.
    RoutineHandle h = l.StartRoutine(l.Loop());
    EXPECT_EQ(l.ticks, 1) << "a started routine runs at once up to its first wait";
    Engine::RunFrames(2);
    EXPECT_EQ(l.ticks, 3);
    l.SetEnabled(false);
    Engine::RunFrames(2);
    EXPECT_EQ(l.ticks, 5) << "a disabled runner still runs its routines";
    EXPECT_TRUE(h.IsRunning());
    o.SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    // Reactivating the object does not revive the routine; a component that needs its loop again
    // must start a new one.
    o.SetActive(true);
    Engine::RunFrames(2);
    EXPECT_EQ(l.ticks, 5) << "deactivation ended it for good";
}

TEST_F(EngineTest, RoutinesCannotStartOnInactiveObjects) {
    SceneObject& o = CreateObject("o");
    auto& l = o.AddComponent<Looper>();
    o.SetActive(false);
    std::vector<std::string> warnings;
    // This sink ignores the level, so the count below covers every message logged, whatever its
    // severity.
    Log::SetSink([&](LogLevel, std::string_view m) { warnings.emplace_back(m); });
    EXPECT_FALSE(l.StartRoutine(l.Loop()).IsRunning());
    // Calling Loop() only creates the routine; its body runs when it is started. A refused start
    // therefore leaves ticks at 0.
    EXPECT_EQ(l.ticks, 0);
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(EngineTest, GameTimeWaitsFreezeAtTimeScaleZeroWhileRealTimeWaitsGoOn) {
    SceneObject& o = CreateObject("o");
    auto& game = o.AddComponent<Looper>();
    auto& real = o.AddComponent<Looper>();
    game.StartRoutine(game.WaitThenFinish(1.0f, false));
    real.StartRoutine(real.WaitThenFinish(1.0f, true));
    // Set after both routines have started, so both waits are already pending when game time
    // stops.
    Time::SetTimeScale(0);
    Engine::RunForRealSeconds(2.0);
    EXPECT_FALSE(game.finished);
    EXPECT_TRUE(real.finished);
    EXPECT_FLOAT_EQ(Time::time(), 0.0f);
    Time::SetTimeScale(1);
    // Nothing of the game wait has elapsed during the two real seconds, so it still needs its full
    // second: 59 frames of 1/60 s fall just short.
    Engine::RunFrames(59);
    EXPECT_FALSE(game.finished);
    Engine::Step();  // 60 frames: 1 s of game time
    EXPECT_TRUE(game.finished);
}

TEST_F(EngineTest, AWaitOfTwoSecondsResumesOnTheFrameThatReachesTwoSeconds) {
    SceneObject& o = CreateObject("o");
    auto& l = o.AddComponent<Looper>();
    l.StartRoutine(l.WaitThenFinish(2.0f, false));
    // The frame count is exact: 119 frames make about 1.983 s. Summing 1/60 s steps must not let
    // rounding push the resume to frame 121.
    Engine::RunFrames(119);
    EXPECT_FALSE(l.finished);
    Engine::Step();  // frame 120 = 2.0 s
    EXPECT_TRUE(l.finished);
}

// Writes each stage of its routines to log, so a test can read from the order where a routine was
// suspended and what ran within the same frame.
class Nester : public Component {
public:
    std::vector<std::string> log;
    // name is taken by value, so the coroutine keeps its own copy across the wait. With wait at 0
    // the co_await is skipped and the routine finishes without suspending.
    Routine Child(std::string name, float wait) {
        log.push_back(name + " begins");
        if (wait > 0) co_await WaitForSeconds(wait);
        log.push_back(name + " ends");
    }
    // Goes through the kinds of wait in turn: a child that suspends, a child that does not, the
    // end of the frame, and a condition that is polled until it holds.
    Routine Parent() {
        co_await Child("a", 0.5f);
        co_await Child("b", 0);  // ends at once: the parent goes straight on
        log.push_back("parent goes on");
        co_await EndOfFrame();
        log.push_back("end of frame");
        // The lambda captures this, so the condition reads the component's current go each time it
        // is asked.
        co_await WaitUntil([this] { return go; });
        log.push_back("condition held");
    }
    Routine StopsItself() {
        log.push_back("before stop");
        // Stopping cannot unwind a coroutine that is currently executing; it takes effect at the
        // next suspension, from which the routine is not resumed.
        StopAllRoutines();
        log.push_back("runs on to its next wait");
        co_await NextFrame();
        log.push_back("never");
    }
    bool go = false;
};

TEST_F(EngineTest, RoutinesAwaitChildrenEndOfFrameAndConditions) {
    SceneObject& o = CreateObject("o");
    auto& n = o.AddComponent<Nester>();
    n.StartRoutine(n.Parent());
    EXPECT_EQ(n.log, (std::vector<std::string>{"a begins"}));
    // After 0.5 s the first child ends and the parent continues in that same frame: through the
    // second child, on to its own line and up to the end-of-frame wait, which is also met before
    // the frame is over.
    Engine::RunForGameSeconds(0.5);
    EXPECT_EQ(n.log, (std::vector<std::string>{"a begins", "a ends", "b begins", "b ends",
                                               "parent goes on", "end of frame"}));
    Engine::RunFrames(3);
    // Still six entries after three frames, because go is false and the condition keeps the parent
    // waiting.
    EXPECT_EQ(n.log.size(), 6u);
    n.go = true;
    Engine::Step();
    EXPECT_EQ(n.log.back(), "condition held");
}

TEST_F(EngineTest, StoppingARoutineFromInsideItselfIsSafe) {
    SceneObject& o = CreateObject("o");
    auto& n = o.AddComponent<Nester>();
    RoutineHandle h = n.StartRoutine(n.StopsItself());
    // The handle already reads as ended when StartRoutine returns, although the body ran on past
    // the stop to its next wait.
    EXPECT_FALSE(h.IsRunning());
    Engine::RunFrames(2);
    EXPECT_EQ(n.log, (std::vector<std::string>{"before stop", "runs on to its next wait"}));
}

TEST_F(EngineTest, StoppingTheParentEndsTheChildAndNamedRoutinesStopByName) {
    SceneObject& o = CreateObject("o");
    auto& n = o.AddComponent<Nester>();
    n.StartRoutine("parent", n.Parent());
    EXPECT_TRUE(n.IsRoutineRunning("parent"));
    n.StopRoutine("parent");
    EXPECT_FALSE(n.IsRoutineRunning("parent"));
    // One second is longer than the child's 0.5 s wait. Had only the parent been stopped, "a ends"
    // would show up in the log.
    Engine::RunForGameSeconds(1);
    EXPECT_EQ(n.log, (std::vector<std::string>{"a begins"}));
}

// A routine of one component run by another (a panel routine run by the wave flow).
TEST_F(EngineTest, AMemberRoutineRunByAnotherEndsWhenItsOwnerIsDestroyed) {
    SceneObject& owner = CreateObject("owner");
    SceneObject& runnerObj = CreateObject("runner");
    auto& body = owner.AddComponent<Looper>();
    auto& runner = runnerObj.AddComponent<Plain>();
    // The coroutine's this is body, but runner is the one that started it, so two objects have a
    // say in how long it may live.
    RoutineHandle h = runner.StartRoutine(body.Loop());
    Engine::Step();
    EXPECT_EQ(body.ticks, 2);
    body.StopAllRoutines();
    EXPECT_TRUE(h.IsRunning()) << "the runner, not the owner, runs it";
    // The loop would touch ticks in a destroyed Looper if it were resumed, so it has to end with
    // body even though runner lives on. Two frames cover the destruction and the frame in which it
    // would next have run.
    Destroy(owner);
    Engine::RunFrames(2);
    EXPECT_FALSE(h.IsRunning());
}

class Errant : public Component {
public:
    Routine Throws() {
        // The wait comes first so that the exception is thrown while a frame resumes the routine,
        // not inside StartRoutine.
        co_await NextFrame();
        throw std::runtime_error("set-up error");
    }
};

TEST_F(EngineTest, AnExceptionEndsTheRoutineWithAnErrorInTheLog) {
    std::vector<std::string> errors;
    // Only errors are collected, so messages of other levels do not disturb the count.
    Log::SetSink([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Error) errors.emplace_back(m);
    });
    SceneObject& o = CreateObject("o");
    auto& e = o.AddComponent<Errant>();
    RoutineHandle h = e.StartRoutine(e.Throws());
    Engine::RunFrames(2);
    EXPECT_FALSE(h.IsRunning());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("set-up error"), std::string::npos);
}

// wentOn sits behind the awaited child and can only be set if the parent is resumed normally after
// the failure.
class ErrantParent : public Component {
public:
    bool wentOn = false;
    Routine FailingChild() {
        co_await NextFrame();
        throw std::runtime_error("bad list");
    }
    Routine Parent() {
        co_await FailingChild();
        wentOn = true;
    }
};

TEST_F(EngineTest, AnErrorThatEndsAChildEndsTheRoutineAwaitingIt) {
    std::vector<std::string> errors;
    Log::SetSink([&](LogLevel level, std::string_view m) {
        if (level == LogLevel::Error) errors.emplace_back(m);
    });
    SceneObject& o = CreateObject("o");
    auto& e = o.AddComponent<ErrantParent>();
    // Started under a name because the log line must quote it: the message is expected to identify
    // the outer routine and carry the child's exception text.
    RoutineHandle h = e.StartRoutine("Parent", e.Parent());
    Engine::RunFrames(3);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_FALSE(e.wentOn) << "the parent does not go on as if the child had succeeded";
    ASSERT_EQ(errors.size(), 1u) << "reported once, by the routine it ended";
    EXPECT_NE(errors[0].find("'Parent'"), std::string::npos);
    EXPECT_NE(errors[0].find("bad list"), std::string::npos);
}

class Caller : public Component {
public:
    int calls = 0;
    // Binds the string to the member function. Calls by name depend on this, and Awake has run by
    // the time AddComponent returns, so the test can use the name at once.
    void Awake() override { RegisterInvokable("Ping", &Caller::Ping); }
    void Ping() { ++calls; }
};

TEST_F(EngineTest, DelayedCallsByNameRunOnGameTimeAndCanBeCancelled) {
    SceneObject& o = CreateObject("o");
    auto& c = o.AddComponent<Caller>();
    c.Invoke("Ping", 1.0f);
    EXPECT_TRUE(c.IsInvoking("Ping"));
    Time::SetTimeScale(0);
    // Two real seconds exceed the 1 s delay, but with the time scale at 0 none of it counts.
    Engine::RunForRealSeconds(2);
    EXPECT_EQ(c.calls, 0);
    Time::SetTimeScale(1);
    Engine::RunForGameSeconds(1.01);
    EXPECT_EQ(c.calls, 1);
    EXPECT_FALSE(c.IsInvoking("Ping"));

    c.Invoke("Ping", 0.5f);
    c.CancelInvoke("Ping");
    Engine::RunForGameSeconds(1);
    EXPECT_EQ(c.calls, 1);

    c.InvokeRepeating("Ping", 0.1f, 0.2f);
    Engine::RunForGameSeconds(0.55);  // at 0.1, 0.3 and 0.5
    // The total includes the single call from the first part: 1 + 3 = 4. The next repeat would be
    // due at 0.7 s, well after the 0.55 s that were run.
    EXPECT_EQ(c.calls, 4);
    // Without a name it cancels every pending call, which the IsInvoking without a name then
    // confirms.
    c.CancelInvoke();
    EXPECT_FALSE(c.IsInvoking());
}

TEST_F(EngineTest, SceneLoadsDestroyWhatDoesNotSurviveAtTheEndOfTheFrame) {
    SceneManager::RegisterScene("A", [] {
        CreateObject("in A");
        SceneObject& keeper = CreateObject("keeper");
        // Moves the object out of scene A into the scene named "DontDestroyOnLoad", which is why
        // it outlives the switch to B.
        DontDestroyOnLoad(keeper);
    });
    SceneManager::RegisterScene("B", [] { CreateObject("in B"); });
    SceneManager::LoadSceneImmediate("A");
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "A");
    Ref<SceneObject> inA = SceneObject::Find("in A");
    SceneManager::LoadScene("B");
    EXPECT_TRUE(inA) << "a load happens at the end of the frame";
    Engine::Step();
    EXPECT_FALSE(inA);
    EXPECT_NE(SceneObject::Find("keeper"), nullptr);
    EXPECT_EQ(SceneObject::Find("keeper")->sceneName(), "DontDestroyOnLoad");
    EXPECT_NE(SceneObject::Find("in B"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "B");

    std::vector<std::string> errors;
    Log::SetSink([&](LogLevel, std::string_view m) { errors.emplace_back(m); });
    // Loading an unregistered name logs one message when the load is carried out and leaves the
    // current scene active.
    SceneManager::LoadScene("Nowhere");
    Engine::Step();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "B");
}

TEST_F(EngineTest, AsyncLoadsReportRisingProgressThenSwitch) {
    SceneManager::RegisterScene("Level", [] { CreateObject("level object"); });
    SceneManager::SetAsyncLoadFrames(4);
    auto op = SceneManager::LoadSceneAsync("Level");
    std::vector<float> progress;
    while (!op->isDone()) {
        Engine::Step();
        progress.push_back(op->progress());
    }
    // Loading fills the range up to 0.9 in equal parts: 0.9 / 4 = 0.225 per frame. The fourth
    // frame would reach 0.9 but also activates the scene, so it reads 1.0.
    const std::vector<float> expected{0.225f, 0.45f, 0.675f, 1.0f};
    // Must be an ASSERT: the loop below indexes progress by the size of expected.
    ASSERT_EQ(progress.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(progress[i], expected[i], 1e-6);
    EXPECT_NE(SceneObject::Find("level object"), nullptr);

    auto held = SceneManager::LoadSceneAsync("Level");
    // Cleared before any frame runs. Ten frames are more than the four needed, so the operation
    // stays parked at 0.9 until activation is allowed, and then completes in one frame.
    held->allowSceneActivation = false;
    Engine::RunFrames(10);
    EXPECT_FALSE(held->isDone());
    EXPECT_FLOAT_EQ(held->progress(), 0.9f);
    held->allowSceneActivation = true;
    Engine::Step();
    EXPECT_TRUE(held->isDone());
}

TEST_F(EngineTest, FindsByNameTagTypeChildrenAndParent) {
    SceneObject& root = CreateObject("Root");
    SceneObject& child = CreateObject("Child", &root.transform());
    SceneObject& hidden = CreateObject("Hidden", &child.transform());
    hidden.AddComponent<Caller>();
    hidden.SetTag("Player");
    child.AddComponent<Plain>();
    // Deactivated last, after its component and tag are in place, so the lookups below fail
    // because of its inactivity and not because something is absent.
    hidden.SetActive(false);
    EXPECT_EQ(SceneObject::Find("Hidden"), nullptr);
    EXPECT_EQ(SceneObject::FindWithTag("Player"), nullptr);
    EXPECT_EQ(FindObjectOfType<Caller>(), nullptr);
    // Passing true includes inactive objects; the default leaves them out, both here and in
    // GetComponentInChildren.
    EXPECT_NE(FindObjectOfType<Caller>(true), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<Caller>(), nullptr);
    EXPECT_NE(root.GetComponentInChildren<Caller>(true), nullptr);
    EXPECT_EQ(hidden.GetComponentInParent<Plain>(), child.GetComponent<Plain>());
    // A slash in the name descends one level per part, and inactive children are matched as well.
    EXPECT_EQ(root.transform().Find("Child/Hidden"), &hidden.transform());
    hidden.SetActive(true);
    EXPECT_EQ(SceneObject::FindWithTag("Player"), &hidden);
}

TEST_F(EngineTest, TransformsDeriveWorldPlacementFromTheirParents) {
    SceneObject& parent = CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetRotation(Quaternion::Euler(0, 90, 0));
    SceneObject& child = CreateObject("child", &parent.transform());
    child.transform().SetLocalPosition({0, 0, 1});
    // A turn of 90 degrees about Y carries the local offset (0, 0, 1) to (1, 0, 0); added to the
    // parent's position this gives (11, 0, 0).
    Vector3 p = child.transform().position();
    EXPECT_NEAR(p.x, 11, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    // With true the world placement is kept, so the local values have to be recomputed for having
    // no parent: x stays 11 and the angle stays 90.
    child.transform().SetParent(nullptr, true);
    EXPECT_NEAR(child.transform().position().x, 11, 1e-5);
    EXPECT_NEAR(child.transform().eulerAngles().y, 90, 1e-3);
}

// What activeInHierarchy must say: the object and every parent active.
bool ActiveUpTheChain(const SceneObject& o) {
    // Recomputed from the activeSelf flags alone, starting at the object itself, so it does not
    // depend on the engine's own answer that it is compared with.
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (!t->gameObject().activeSelf()) return false;
    return true;
}

TEST_F(EngineTest, ActivityInTheHierarchyFollowsEveryFlagAndParentChange) {
    // Starting tree: a holds b, b holds c, and other stands alone at the top.
    SceneObject& a = CreateObject("a");
    SceneObject& b = CreateObject("b", &a.transform());
    SceneObject& c = CreateObject("c", &b.transform());
    SceneObject& other = CreateObject("other");
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps build on one another and their order matters: each one changes the tree that the
    // previous steps left.
    const Step steps[] = {
        {.what = "middle switched off", .change = [&] { b.SetActive(false); }},
        {.what = "root switched off too", .change = [&] { a.SetActive(false); }},
        {.what = "middle back on under the inactive root", .change = [&] { b.SetActive(true); }},
        {.what = "leaf moved to an active parent",
         .change = [&] { c.transform().SetParent(&other.transform()); }},
        {.what = "new child of an inactive object",
         .change = [&] { CreateObject("d", &b.transform()); }},
        {.what = "active parent moved under the inactive root",
         .change = [&] { other.transform().SetParent(&b.transform()); }},
        {.what = "root back on", .change = [&] { a.SetActive(true); }},
        {.what = "leaf off, then its parent off and on",
         .change =
             [&] {
                 // By now c lies under other. Its own flag is off, so switching other off and on
                 // again must not bring c back.
                 c.SetActive(false);
                 other.SetActive(false);
                 other.SetActive(true);
             }},
        {.what = "subtree taken to the top",
         .change = [&] { other.transform().SetParent(nullptr); }},
        {.what = "middle destroyed with its children",
         .change =
             [&] {
                 a.SetActive(false);
                 // Has to stay in the last step, because b is freed here and earlier steps refer
                 // to it. Object d goes with it, while other and c were taken to the top before.
                 Destroy(b);
                 Engine::Step();
             }},
    };
    for (const Step& step : steps) {
        step.change();
        // Every object is checked after each step, not just the one changed, since a change must
        // reach the whole subtree and nothing else.
        for (const auto& o : AllSceneObjects())
            EXPECT_EQ(o->activeInHierarchy(), ActiveUpTheChain(*o))
                << step.what << ": " << o->name();
    }
}

class Shape : public Component {};
class Box final : public Shape {};
// Deliberately not a Component. The virtual destructor makes it polymorphic.
class Hittable {
public:
    virtual ~Hittable() = default;
    int hits = 0;
};
class Crate final : public Component, public Hittable {};

TEST_F(EngineTest, TypedLookupsAnswerAsADynamicCastWouldForEveryClass) {
    // Asked repeatedly, of several objects, so remembered answers are used too.
    for (int round = 0; round < 2; ++round) {
        SceneObject& o = CreateObject("o");
        Plain& plain = o.AddComponent<Plain>();
        Box& box = o.AddComponent<Box>();
        Crate& crate = o.AddComponent<Crate>();
        SceneObject& bare = CreateObject("bare");
        bare.AddComponent<Plain>();
        for (int ask = 0; ask < 2; ++ask) {
            // Every component matches the base type, so the answer is the first one added.
            EXPECT_EQ(o.GetComponent<Component>(), &plain);
            EXPECT_EQ(o.GetComponent<Shape>(), &box);
            EXPECT_EQ(o.GetComponent<Box>(), &box);
            // An interface beside Component sits at another address than the component.
            EXPECT_EQ(o.GetComponent<Hittable>(), static_cast<Hittable*>(&crate));
            // Plain, Box and Crate; the transform is not counted among the components.
            EXPECT_EQ(o.GetComponents<Component>().size(), 3u);
            EXPECT_EQ(bare.GetComponent<Shape>(), nullptr);
            EXPECT_EQ(bare.GetComponent<Hittable>(), nullptr);
            EXPECT_EQ(FindObjectOfType<Hittable>(), static_cast<Hittable*>(&crate));
        }
        // The second round repeats the questions on new objects, so answers remembered for the
        // freed ones must not come back.
        Destroy(o);
        Destroy(bare);
        Engine::Step();
        EXPECT_EQ(FindObjectOfType<Shape>(), nullptr);
    }
}

TEST_F(EngineTest, WorldPlacementIsTheSameFloatsAsComposingParentByParent) {
    // Odd angles, offsets and scales on a deep chain: any change in the order of the float
    // operations shows in the last bits.
    std::vector<SceneObject*> chain{&CreateObject("0")};
    // Starts at 1 because the root is already in the chain, and because the offset divides by i.
    // Depth 1, for example, gets the offset (0.37, -0.3, 2.9).
    for (int i = 1; i < 9; ++i) {
        SceneObject& o = CreateObject(std::to_string(i), &chain.back()->transform());
        o.transform().SetLocalPosition({0.37f * i, -1.3f + i, 2.9f / i});
        o.transform().SetLocalRotation(Quaternion::Euler(13.7f * i, 71.3f - i, 3.1f * i * i));
        o.transform().SetLocalScale({1.0f + 0.13f * i, 0.9f, 1.1f - 0.05f * i});
        chain.push_back(&o);
    }
    Vector3 p = chain[0]->transform().localPosition();
    Quaternion r = chain[0]->transform().localRotation();
    Vector3 s = chain[0]->transform().localScale();
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const Transform& t = chain[i]->transform();
        // The position must be computed first: it needs the parent's rotation and scale, which the
        // next two lines replace with this level's own.
        p = p + r * Vector3::Scale(s, t.localPosition());
        r = r * t.localRotation();
        s = Vector3::Scale(s, t.localScale());
        EXPECT_EQ(t.position(), p) << "depth " << i;
        EXPECT_EQ(t.rotation(), r) << "depth " << i;
        EXPECT_EQ(t.lossyScale(), s) << "depth " << i;
        const Vector3 local{0.5f, -2.25f, 7.125f};
        const Vector3 pt = t.TransformPoint(local);
        EXPECT_EQ(pt, p + r * Vector3::Scale(s, local)) << "depth " << i;
    }
}

struct Stepper : EngineSystem {
    int steps = 0;
    void FixedStep(float) override { ++steps; }
};
struct Other : EngineSystem {};

TEST_F(EngineTest, SystemsAreFoundByTypeUntilTheWorldIsReset) {
    EXPECT_EQ(Engine::GetSystem<Stepper>(), nullptr);
    auto first = std::make_unique<Stepper>();
    // The raw pointer is taken before the move, since first is empty once the engine owns the
    // system.
    Stepper* made = first.get();
    Engine::AddSystem(std::move(first));
    EXPECT_EQ(Engine::GetSystem<Stepper>(), made);
    // Asked once before an Other exists, so that a remembered miss would show up in the next
    // lookup.
    EXPECT_EQ(Engine::GetSystem<Other>(), nullptr);
    Engine::AddSystem(std::make_unique<Other>());
    EXPECT_NE(Engine::GetSystem<Other>(), nullptr) << "a system added later is found too";
    EXPECT_EQ(Engine::GetSystem<Stepper>(), made);
    Engine::Reset();
    EXPECT_EQ(Engine::GetSystem<Stepper>(), nullptr) << "a dropped system is never handed out";
    Engine::AddSystem(std::make_unique<Stepper>());
    Stepper* again = Engine::GetSystem<Stepper>();
    ASSERT_NE(again, nullptr);
    Engine::RunFrames(3);
    // Three frames make 0.05 s, which holds two fixed steps of 0.02 s and leaves 0.01 s over.
    EXPECT_EQ(again->steps, 2);
}

class Service : public Component {
public:
    using Single = SingleService<Service>;
    int value = 0;
    void Awake() override { Single::Claim(this); }
};

TEST_F(EngineTest, ASingleServiceKeepsTheFirstInstanceAndFindsOneWhenUnregistered) {
    SceneManager::RegisterScene("Menu", [] { CreateObject("svc").AddComponent<Service>(); });
    SceneManager::LoadSceneImmediate("Menu");
    Service* first = Service::Single::Instance();
    ASSERT_NE(first, nullptr);
    // Marks this instance: a freshly made Service would read 0.
    first->value = 7;
    // Loading the same scene again builds a second Service whose Awake claims as well. The first
    // has to survive the load and keep its claim.
    SceneManager::LoadScene("Menu");
    Engine::Step();
    EXPECT_EQ(Service::Single::Instance(), first);
    EXPECT_EQ(FindObjectsOfType<Service>().size(), 1u) << "the copy destroyed itself";
    EXPECT_EQ(first->value, 7);

    Engine::Reset();
    EXPECT_FALSE(Service::Single::IsCreated());
    EXPECT_EQ(Service::Single::Instance(), nullptr);
    // No claim made (Awake not yet run inside a builder): the accessor searches the scenes.
    SceneObject* found = nullptr;
    {
        ConstructionScope scope;
        found = &CreateObject("svc");
        found->AddComponent<Service>();
        // Checked while the scope is still open, as the search is only needed until Awake makes
        // the claim.
        EXPECT_EQ(Service::Single::Instance(), found->GetComponent<Service>());
    }
}

// Never claims: only the search can find it.
class LocalService : public Service {
public:
    // Replaces Service::Awake without calling it, so no claim is made.
    void Awake() override {}
};

TEST_F(EngineTest, ASingleServiceMissedOnceIsFoundWhenOneIsAddedLater) {
    SceneObject& holder = CreateObject("holder");
    EXPECT_EQ(Service::Single::Instance(), nullptr);
    holder.AddComponent<Plain>();
    // Adding an unrelated component must not turn the earlier miss into a find.
    EXPECT_EQ(Service::Single::Instance(), nullptr);
    // Added to an object that was already there, as a class derived from the service.
    auto& late = holder.AddComponent<LocalService>();
    EXPECT_EQ(Service::Single::Instance(), &late);
    Engine::Reset();
    EXPECT_EQ(Service::Single::Instance(), nullptr);
    auto& again = CreateObject("svc").AddComponent<Service>();
    EXPECT_EQ(Service::Single::Instance(), &again) << "a reset forgets the miss";
}

// A failed save write stops play by throwing out of a frame; the frame still ends, so the next
// frame runs and the world can be reset.
class Thrower : public Component {
public:
    bool armed = true;
    void Update() override {
        if (armed) {
            // Disarmed before the throw, so exactly one frame fails and the next Update returns
            // normally.
            armed = false;
            throw std::runtime_error("disk full");
        }
    }
};

TEST_F(EngineTest, AFrameCutShortByAnExceptionStillEnds) {
    CreateObject("T").AddComponent<Thrower>();
    EXPECT_THROW(Engine::Step(), std::runtime_error);
    EXPECT_FALSE(Engine::InFrame());
    EXPECT_NO_THROW(Engine::Step());
    Engine::Reset();
    EXPECT_TRUE(AllSceneObjects().empty());
}

}  // namespace
}  // namespace sable
