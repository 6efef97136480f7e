// The next-frame step of routines: who resumes, in which order, and who never does again once
// something ended it in the middle of a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

std::vector<std::string> gResumes;

class Ticker : public Component {
public:
    Routine Tick(std::string name) {
        for (;;) {
            gResumes.push_back(name);
            co_await NextFrame();
        }
    }
    // Leaves the next-frame list for a timed wait after its first frame, then comes back.
    Routine Pause(std::string name, float seconds) {
        gResumes.push_back(name);
        co_await NextFrame();
        gResumes.push_back(name + " pauses");
        co_await WaitForSeconds(seconds);
        for (;;) {
            gResumes.push_back(name);
            co_await NextFrame();
        }
    }
    // On its first resume it stops two routines of `victims` (one already resumed this frame,
    // one still to come) and starts a new one in their place.
    struct Targets {
        RoutineHandle done, toCome;
    };
    Routine StopAndReplace(Ticker& victims, const Targets& targets) {
        gResumes.push_back("stopper");
        co_await NextFrame();
        victims.StopRoutine(targets.done);
        victims.StopRoutine(targets.toCome);
        victims.StartRoutine(victims.Tick("new"));
        for (;;) {
            gResumes.push_back("stopper");
            co_await NextFrame();
        }
    }
};

// Starts a routine from its first Update, before that frame's routine step.
class StartsInUpdate : public Component {
public:
    Ticker* ticker = nullptr;
    void Update() override {
        if (!started) ticker->StartRoutine(ticker->Tick("from update"));
        started = true;
    }
    bool started = false;
};

class RoutineStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        gResumes.clear();
    }
    void TearDown() override { Engine::Reset(); }
    // The resumes of the next frame.
    static std::vector<std::string> Frame() {
        gResumes.clear();
        Engine::Step();
        return gResumes;
    }
    using Names = std::vector<std::string>;
};

TEST_F(RoutineStepTest, RoutinesResumeInTheOrderTheyBeganWaitingAndNeverInTheFrameTheyStarted) {
    auto& t = CreateObject("t").AddComponent<Ticker>();
    for (const char* name : {"a", "b", "c"})
        t.StartRoutine(t.Tick(name));
    EXPECT_EQ(gResumes, (Names{"a", "b", "c"})) << "each runs at once up to its first wait";
    CreateObject("s").AddComponent<StartsInUpdate>().ticker = &t;
    EXPECT_EQ(Frame(), (Names{"from update", "a", "b", "c"}))
        << "started in this frame's Update: runs to its wait, not again in the routine step";
    EXPECT_EQ(Frame(), (Names{"a", "b", "c", "from update"}));
    EXPECT_EQ(Frame(), (Names{"a", "b", "c", "from update"}));
}

TEST_F(RoutineStepTest, ARoutineThatLeavesTheListForAnotherWaitLeavesNoGapAndComesBackLast) {
    auto& t = CreateObject("t").AddComponent<Ticker>();
    t.StartRoutine(t.Tick("a"));
    t.StartRoutine(t.Pause("b", 0.05f));
    RoutineHandle c = t.StartRoutine(t.Tick("c"));
    EXPECT_EQ(Frame(), (Names{"a", "b pauses", "c"}));
    t.StopRoutine(c);  // c has moved up into b's place in the list
    EXPECT_EQ(Frame(), (Names{"a"}));
    EXPECT_EQ(Frame(), (Names{"a"}));
    EXPECT_EQ(Frame(), (Names{"a", "b"})) << "timed waits resume after the next-frame waits";
    EXPECT_EQ(Frame(), (Names{"a", "b"}));
}

TEST_F(RoutineStepTest, RoutinesStoppedOrReplacedInTheMiddleOfAFrameDoNotResume) {
    auto& victims = CreateObject("victims").AddComponent<Ticker>();
    auto& stopper = CreateObject("stopper").AddComponent<Ticker>();
    auto& other = CreateObject("other").AddComponent<Ticker>();
    Ticker::Targets targets;
    targets.done = victims.StartRoutine(victims.Tick("done"));
    stopper.StartRoutine(stopper.StopAndReplace(victims, targets));
    targets.toCome = victims.StartRoutine(victims.Tick("to come"));
    other.StartRoutine(other.Tick("other"));
    // The new routine takes the place (and likely the memory) of a stopped one: it resumes once
    // a frame, after the routines that were waiting before it started.
    EXPECT_EQ(Frame(), (Names{"done", "new", "stopper", "other"}));
    EXPECT_EQ(Frame(), (Names{"new", "stopper", "other"}));
    EXPECT_FALSE(targets.done.IsRunning());
    EXPECT_FALSE(targets.toCome.IsRunning());
}

TEST_F(RoutineStepTest, ARoutineOfADestroyedOrDeactivatedRunnerDoesNotResume) {
    auto& a = CreateObject("a").AddComponent<Ticker>();
    SceneObject& bObj = CreateObject("b");
    auto& b = bObj.AddComponent<Ticker>();
    auto& c = CreateObject("c").AddComponent<Ticker>();
    a.StartRoutine(a.Tick("a"));
    RoutineHandle hb = b.StartRoutine(b.Tick("b"));
    RoutineHandle hc = c.StartRoutine(c.Tick("c"));
    Destroy(c);  // the component goes at the end of the frame, its routine with it
    EXPECT_EQ(Frame(), (Names{"a", "b", "c"}));
    EXPECT_FALSE(hc.IsRunning());
    bObj.SetActive(false);
    EXPECT_FALSE(hb.IsRunning());
    bObj.SetActive(true);
    EXPECT_EQ(Frame(), (Names{"a"}));
    EXPECT_EQ(Frame(), (Names{"a"}));
}

}  // namespace
}  // namespace sable
