// The enemy hub: every raise reaches exactly its own event, in subscription order, and the two
// raises that carry a target update myTarget only after their handlers ran.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "enemies/Enemy_Animation.h"
#include "enemies/Enemy_Attack.h"
#include "enemies/Enemy_CollisionField.h"
#include "enemies/Enemy_Detection.h"
#include "enemies/Enemy_Master.h"
#include "enemies/Enemy_NavPause.h"
#include "enemies/Enemy_NavWander.h"
#include "enemies/Enemy_RagdollActivation.h"
#include "enemies/Enemy_TakeDamage.h"
#include "platform/core/scene.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

class EnemyMasterTest : public tests::GameFixture {
protected:
    // GoogleTest calls this before each test, so hub and player are looked up afresh and heard
    // starts empty. The lookups come after LoadScene because the objects are created by the
    // builder lambda registered for HubScene.
    void SetUp() override {
        GameFixture::SetUp();
        SceneManager::RegisterScene("HubScene", [] {
            CreateObject("Enemy").AddComponent<Enemy_Master>();
            CreateObject("Player");
        });
        LoadScene("HubScene");
        hub = SceneObject::Find("Enemy")->GetComponent<Enemy_Master>();
        player = SceneObject::Find("Player");
    }

    // Subscribes a recorder to all 17 events; each raise appends "<event>:<payload>".
    void RecordEverything() {
        // The handlers below take note by copy, so they stay usable after this method returns. The
        // copy holds the fixture's this pointer and appends to heard.
        auto note = [this](std::string s) { heard.push_back(std::move(s)); };
        hub->EventEnemyDie.Add([=] { note("Die"); });
        hub->EventEnemyIdle.Add([=] { note("Idle"); });
        // The bool overload of CallEventEnemyFire lands here, while the overload without arguments
        // is recorded as FireTrigger: one name at the call site, two separate events.
        hub->EventEnemyFire.Add([=](bool f) { note(f ? "Fire:true" : "Fire:false"); });
        hub->EventEnemyFireTrigger.Add([=] { note("FireTrigger"); });
        hub->EventEnemyReload.Add([=] { note("Reload"); });
        hub->EventEnemyRocketLauncher.Add([=] { note("RocketLauncher"); });
        hub->EventEnemyEngage.Add([=] { note("Engage"); });
        hub->EventSetDisengage.Add([=] { note("Disengage"); });
        hub->EventEnemyWalking.Add([=] { note("Walking"); });
        hub->EventEnemyRunning.Add([=] { note("Running"); });
        hub->EventEnemyReachedNavTarget.Add([=] { note("ReachedNavTarget"); });
        hub->EventEnemyAttack.Add([=] { note("Attack"); });
        hub->EventEnemyLostTarget.Add([=] { note("LostTarget"); });
        // The cast drops the fraction, so 35.0f is noted as "DeductHealth:35"; std::to_string on
        // the float itself would give "35.000000" and miss the table's text.
        hub->EventEnemyDeductHealth.Add(
            [=](float h) { note("DeductHealth:" + std::to_string(static_cast<int>(h))); });
        hub->EventEnemyCrouching.Add(
            [=](bool c) { note(c ? "Crouching:true" : "Crouching:false"); });
        hub->EventEnemyHit.Add([=](const std::string& hit) { note("Hit:" + hit); });
        hub->EventEnemySetNavTarget.Add(
            [=](SceneObject* t) { note("SetNavTarget:" + (t ? t->name() : std::string("none"))); });
    }

    Enemy_Master* hub = nullptr;
    SceneObject* player = nullptr;
    std::vector<std::string> heard;
};

struct RaiseCase {
    const char* expected;  // what the recorder hears, exactly once
    std::function<void(Enemy_Master&, SceneObject*)> raise;
};

// Nineteen rows cover the 17 events, since Fire and Crouching appear with both bool values. The
// order matters to the test without subscribers: SetNavTarget stands after LostTarget, at the end,
// so the player is what remains in myTarget once the table has run.
const RaiseCase kRaises[] = {
    {"Die", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyDie(); }},
    {"Idle", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyIdle(); }},
    {"Fire:true", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyFire(true); }},
    {"Fire:false", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyFire(false); }},
    {"FireTrigger", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyFire(); }},
    {"Reload", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyReload(); }},
    {"RocketLauncher", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyRocketLauncher(); }},
    {"Engage", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyEngage(); }},
    {"Disengage", [](Enemy_Master& m, SceneObject*) { m.CallEventSetDisengage(); }},
    {"Walking", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyWalking(); }},
    {"Running", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyRunning(); }},
    {"ReachedNavTarget", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyReachedNavTarget(); }},
    {"Attack", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyAttack(); }},
    {"LostTarget", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyLostTarget(); }},
    {"DeductHealth:35", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyDeductHealth(35); }},
    {"Crouching:true", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyCrouching(true); }},
    {"Crouching:false", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyCrouching(false); }},
    {"Hit:Hit2", [](Enemy_Master& m, SceneObject*) { m.CallEventEnemyHit("Hit2"); }},
    {"SetNavTarget:Player",
     [](Enemy_Master& m, SceneObject* p) { m.CallEventEnemySetNavTarget(p); }},
};

TEST_F(EnemyMasterTest, EveryRaiseReachesOnlyItsOwnEventWithItsPayload) {
    RecordEverything();
    for (const RaiseCase& c : kRaises) {
        heard.clear();
        c.raise(*hub, player);
        // The whole list is compared, so a silent event, a second call and a stray event would
        // each fail: for the DeductHealth row the list must be the single entry "DeductHealth:35".
        EXPECT_EQ(heard, std::vector<std::string>{c.expected}) << c.expected;
    }
}

TEST_F(EnemyMasterTest, RaisingWithoutSubscribersOnlyMovesTheTarget) {
    for (const RaiseCase& c : kRaises)
        c.raise(*hub, player);  // the target-seen raise comes last
    EXPECT_EQ(hub->myTarget.Get(), player);
    // The table has raised walking, reached-target and deduct-health by now, yet with nobody
    // listening both flags must still be false.
    EXPECT_FALSE(hub->isOnRoute);
    EXPECT_FALSE(hub->isNavPaused);
    hub->CallEventEnemyLostTarget();
    EXPECT_FALSE(hub->myTarget);
}

TEST_F(EnemyMasterTest, TargetChangesAfterTheHandlersRan) {
    // Both start at the opposite of the expected value, so a handler that did not run is caught
    // too: seenDuringSet would stay player where nullptr is expected, and seenDuringLoss would
    // stay nullptr where player is expected.
    SceneObject* seenDuringSet = player;
    SceneObject* seenDuringLoss = nullptr;
    hub->EventEnemySetNavTarget.Add([&](SceneObject*) { seenDuringSet = hub->myTarget.Get(); });
    hub->EventEnemyLostTarget.Add([&] { seenDuringLoss = hub->myTarget.Get(); });

    hub->CallEventEnemySetNavTarget(player);
    EXPECT_EQ(seenDuringSet, nullptr);
    EXPECT_EQ(hub->myTarget.Get(), player);

    hub->CallEventEnemyLostTarget();
    EXPECT_EQ(seenDuringLoss, player);
    EXPECT_EQ(hub->myTarget.Get(), nullptr);
}

TEST_F(EnemyMasterTest, ADestroyedTargetReadsAsNone) {
    hub->CallEventEnemySetNavTarget(player);
    Destroy(player);
    Step();
    // The hub's reference is read here and not player, which is a plain pointer and does not clear
    // itself when its object is destroyed.
    EXPECT_FALSE(hub->myTarget);
}

// A component subscribing by (object, method), as the game's listeners do.
class Listener final : public Component {
public:
    // Has to be set before the first raise, because OnReload writes through it without a null
    // check.
    std::vector<std::string>* log = nullptr;
    std::string id;
    void OnReload() { log->push_back(id); }
};

TEST_F(EnemyMasterTest, HandlersRunInOrderAndAPairAddedTwiceRunsTwiceUntilRemovedOnce) {
    std::vector<std::string> calls;
    auto& a = player->AddComponent<Listener>();
    auto& b = player->AddComponent<Listener>();
    a.log = b.log = &calls;
    a.id = "a";
    b.id = "b";
    // The subscriptions go in as a, b, a. The duplicate is kept as an entry of its own, so one
    // raise calls a twice.
    hub->EventEnemyReload.Add(&a, &Listener::OnReload);
    hub->EventEnemyReload.Add(&b, &Listener::OnReload);
    hub->EventEnemyReload.Add(&a, &Listener::OnReload);

    hub->CallEventEnemyReload();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "a"}));

    calls.clear();
    // Takes out one of the two entries for a, and it has to be the later one: a, b, a becomes a,
    // b. Dropping the first would leave b, a and fail the comparison below.
    hub->EventEnemyReload.Remove(&a, &Listener::OnReload);
    hub->CallEventEnemyReload();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

// Every part of a soldier that listens to the hub lets go when it is switched off or removed, so
// switching a soldier on and off (waves, pooling) never piles up handlers.
TEST_F(EnemyMasterTest, SoldierPartsLetGoOfTheHubWhenSwitchedOffOrRemoved) {
    SceneObject& soldier = *SceneObject::Find("Enemy");
    SceneObject& body = CreateObject("Body");
    // Body is a child of the soldier, so the SetActive calls on the soldier below must also reach
    // the three parts placed on it.
    body.transform().SetParent(&soldier.transform(), false);
    soldier.AddComponent<Enemy_Animation>();
    soldier.AddComponent<Enemy_Attack>();
    soldier.AddComponent<Enemy_Detection>();
    soldier.AddComponent<Enemy_NavPause>();
    soldier.AddComponent<Enemy_NavWander>();
    body.AddComponent<Enemy_CollisionField>();
    body.AddComponent<Enemy_RagdollActivation>();
    body.AddComponent<Enemy_TakeDamage>();
    auto handlers = [&] {
        return hub->EventEnemyDie.HandlerCount() + hub->EventEnemyWalking.HandlerCount() +
               hub->EventEnemyDeductHealth.HandlerCount() +
               hub->EventEnemySetNavTarget.HandlerCount() + hub->EventEnemyHit.HandlerCount();
    };
    const std::size_t listening = handlers();
    // Animation, attack, detection, both navigation parts and the three body parts hear the death.
    EXPECT_EQ(hub->EventEnemyDie.HandlerCount(), 8u);

    // Repeating the switch exposes a leak: a part that subscribed on activation without letting go
    // would leave the sum above 0 when off and push it past listening when on again.
    for (int round = 0; round < 3; ++round) {
        soldier.SetActive(false);
        EXPECT_EQ(handlers(), 0u) << "round " << round;
        soldier.SetActive(true);
        EXPECT_EQ(handlers(), listening) << "round " << round;
    }
    // The pointers are gathered into the vector before the first Destroy, so no lookup runs on a
    // partly dismantled soldier. The soldier is active at this point, which tests removal by
    // itself and not as a result of switching off.
    for (Component* part : std::vector<Component*>{
             soldier.GetComponent<Enemy_Animation>(), soldier.GetComponent<Enemy_Attack>(),
             soldier.GetComponent<Enemy_Detection>(), soldier.GetComponent<Enemy_NavPause>(),
             soldier.GetComponent<Enemy_NavWander>(), body.GetComponent<Enemy_CollisionField>(),
             body.GetComponent<Enemy_RagdollActivation>(), body.GetComponent<Enemy_TakeDamage>()})
        Destroy(part);
    Step(1);
    EXPECT_EQ(handlers(), 0u);
}

}  // namespace
}  // namespace sable
