// What the frame keeps in order while things come and go every frame (a fight makes and frees
// bullets each frame): the order of the Update calls, the order of the scene's objects, and
// which routine handles still read as running once their slots are used again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

std::vector<std::string> gUpdates;
std::vector<std::string> gLeaves;

class Ticker : public Component {
public:
    std::string tag;
    void Update() override { gUpdates.push_back(tag); }
    void OnDisable() override { gLeaves.push_back(tag); }
    Routine Forever() {
        for (;;)
            co_await NextFrame();
    }
    Routine Briefly() { co_await WaitForSeconds(0.05f); }
};

class FrameListsTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }

    Ticker& Make(const std::string& tag) {
        SceneObject& o = CreateObject(tag);
        Ticker& t = o.AddComponent<Ticker>();
        t.tag = tag;
        return t;
    }
    std::vector<std::string> OneFrame() {
        gUpdates.clear();
        Engine::Step();
        return gUpdates;
    }
};

TEST_F(FrameListsTest, UpdatesKeepTheirOrderWhateverLeavesAndJoins) {
    Ticker& a = Make("a");
    Make("b");
    Ticker& c = Make("c");
    Ticker& d = Make("d");
    Ticker& e = Make("e");
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));

    // The last one goes (a bullet: freed at the end of the frame), then one in the middle, then
    // the first with a newcomer.
    Destroy(e.gameObject());
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"a", "b", "c", "d"}));
    c.SetEnabled(false);
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"a", "b", "d"}));
    Destroy(a.gameObject());
    Make("f");
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"a", "b", "d", "f"}));
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"b", "d", "f"}));
    // Back in: behind everything already there, the lists stay whole.
    c.SetEnabled(true);
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"b", "d", "f", "c"}));
    Ticker& g = Make("g");
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"b", "d", "f", "c", "g"}));
    // Each member still knows its own place after the moves: taking one out takes out only it.
    g.SetEnabled(false);
    d.SetEnabled(false);
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"b", "f", "c"}));
    d.SetEnabled(true);
    EXPECT_EQ(OneFrame(), (std::vector<std::string>{"b", "f", "c", "d"}));
}

TEST_F(FrameListsTest, FreeingObjectsKeepsTheRestInCreationOrder) {
    std::vector<SceneObject*> made;
    for (const char* name : {"o0", "o1", "o2", "o3", "o4", "o5"})
        made.push_back(&CreateObject(name));
    Engine::Step();
    // An old one and the newest one in one frame, then one in between.
    Destroy(*made[1]);
    Destroy(*made[5]);
    Engine::Step();
    Destroy(*made[3]);
    Engine::Step();
    std::vector<std::string> names;
    for (const auto& o : AllSceneObjects())
        names.push_back(o->name());
    EXPECT_EQ(names, (std::vector<std::string>{"o0", "o2", "o4"}));
}

TEST_F(FrameListsTest, AHandleReadsAsRunningOnlyForItsOwnRoutine) {
    Ticker& t = Make("t");
    EXPECT_FALSE(RoutineHandle{}.IsRunning());
    const RoutineHandle brief = t.StartRoutine(t.Briefly());
    const RoutineHandle stopped = t.StartRoutine(t.Forever());
    EXPECT_TRUE(brief.IsRunning());
    EXPECT_TRUE(stopped.IsRunning());
    t.StopRoutine(stopped);
    EXPECT_FALSE(stopped.IsRunning());
    Engine::RunFrames(6);  // past the brief one's wait
    EXPECT_FALSE(brief.IsRunning());
    // New routines take the freed slots: the old handles still read as ended.
    const RoutineHandle again = t.StartRoutine(t.Forever());
    const RoutineHandle another = t.StartRoutine(t.Forever());
    EXPECT_TRUE(again.IsRunning());
    EXPECT_TRUE(another.IsRunning());
    EXPECT_FALSE(brief.IsRunning());
    EXPECT_FALSE(stopped.IsRunning());
    Destroy(t.gameObject());
    Engine::Step();
    EXPECT_FALSE(again.IsRunning());
    EXPECT_FALSE(another.IsRunning());
}

// Objects destroyed in one frame leave in the order they were destroyed, each before what lies
// under it, whatever their places in memory: what they do on the way out (leaving the physics
// world) must come out the same in every build.
TEST_F(FrameListsTest, ObjectsDestroyedTogetherLeaveInTheOrderTheyWereDestroyed) {
    std::vector<Ticker*> made;
    for (const char* tag : {"a", "b", "c", "d"})
        made.push_back(&Make(tag));
    Ticker& child = made[0]->gameObject().AddComponent<Ticker>();
    child.tag = "a's second";
    OneFrame();
    Destroy(made[3]->gameObject());
    Destroy(made[1]->gameObject());
    Destroy(made[0]->gameObject());
    Destroy(made[2]->gameObject());
    Destroy(made[1]->gameObject());  // twice: still once
    gLeaves.clear();
    OneFrame();
    EXPECT_EQ(gLeaves, (std::vector<std::string>{"d", "b", "a", "a's second", "c"}));
}

}  // namespace
}  // namespace sable
