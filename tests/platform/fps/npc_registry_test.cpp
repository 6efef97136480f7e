/*
 * Checks how soldiers enter and leave the registry's lists and how a spawner keeps up its number
 * of live soldiers. The fixture creates the registry first, because a TestSoldier looks it up and
 * registers from its own OnEnable. A soldier that leaves empties its place without moving the
 * others, and a later one fills the gap, so indices hold and a walk can go on while entries
 * vanish. The spawner tests extend the same fixture: there a soldier hears of its spawner first,
 * then is enabled and registers. Log lines are gathered through a sink, so a test can count
 * warnings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/fps/NPCRegistry.h"
#include "platform/fps/NPCSpawner.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// A soldier controller as the game writes one: registers on enable, learns from the spawner that
// it was spawned, and takes itself off the registry when disabled.
class TestSoldier : public Component, public NPCSpawnReceiver {
public:
    bool spawned = false;
    Ref<NPCSpawner> spawner;
    // Copy of the flag above taken inside OnEnable; it is true only if the spawner's notice came
    // before enabling.
    bool spawnedWhenEnabled = false;
    // Off by default, so that disabling a soldier leaves its entry in place unless a test asks
    // otherwise.
    bool unregisterOnDisable = false;
    NPCList list = NPCList::EnemyNPCs;

    void OnSpawnedBy(NPCSpawner& s) override {
        spawned = true;
        spawner = &s;
    }
    void OnEnable() override {
        spawnedWhenEnabled = spawned;
        // Runs on every enable and does not check for an earlier entry; keeping the list free of
        // duplicates is left to Register. With no registry in the scene the soldier is simply not
        // listed.
        if (NPCRegistry* registry = NPCRegistry::Instance()) registry->Register(*this, list);
    }
    void OnDisable() override {
        if (!unregisterOnDisable) return;
        if (NPCRegistry* registry = NPCRegistry::Instance()) registry->Unregister(*this);
    }
};

class NpcRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        // The sink writes into this fixture, so it must be taken out before the fixture goes away;
        // TearDown does that after the reset, and lines logged during the reset still have a place
        // to go.
        Log::SetSink([this](LogLevel, std::string_view line) { logged.emplace_back(line); });
        registry = &CreateObject("NPC Manager").AddComponent<NPCRegistry>();
    }
    void TearDown() override {
        // The choice is static and outlives the scene, while the one a test installs captures that
        // test's locals by reference. Left in place, a later call would reach dead variables.
        NPCRegistry::SetClosestTargetChoice(nullptr);
        Engine::Reset();
        Log::SetSink(nullptr);
    }

    TestSoldier& MakeSoldier(const std::string& name, NPCList list = NPCList::EnemyNPCs) {
        // Without the scope OnEnable would run before the list is assigned below, and an ally
        // would end up on the default enemy list.
        ConstructionScope scope;  // fields first, then OnEnable, as a template would
        auto& soldier = CreateObject(name).AddComponent<TestSoldier>();
        soldier.list = list;
        return soldier;
    }

    NPCRegistry* registry = nullptr;
    std::vector<std::string> logged;
};

TEST_F(NpcRegistryTest, SoldiersRegisterOnEnableOnceOnTheirOwnList) {
    TestSoldier& enemy = MakeSoldier("Enemy");
    TestSoldier& ally = MakeSoldier("Ally", NPCList::Npcs);
    // The soldier stays listed while disabled, so the next line makes it call Register while its
    // entry is still there.
    enemy.SetEnabled(false);
    enemy.SetEnabled(true);  // enabled again: still one entry

    ASSERT_EQ(registry->EnemyNPCs.size(), 1u);
    EXPECT_EQ(registry->EnemyNPCs[0].Get(), &enemy);
    ASSERT_EQ(registry->Npcs.size(), 1u);
    EXPECT_EQ(registry->Npcs[0].Get(), &ally);
    EXPECT_TRUE(registry->IsRegistered(enemy, NPCList::EnemyNPCs));
    EXPECT_FALSE(registry->IsRegistered(enemy, NPCList::Npcs));
    EXPECT_EQ(NPCRegistry::Instance(), registry);
}

TEST_F(NpcRegistryTest, UnregisteredAndDestroyedSoldiersReadEmptyAndFreeTheirPlace) {
    TestSoldier& a = MakeSoldier("A");
    TestSoldier& b = MakeSoldier("B");
    TestSoldier& c = MakeSoldier("C");

    // A, B and C hold places 0, 1 and 2. This clears place 0 at once, whereas the Destroy on the
    // next line takes effect only when the frame ends.
    registry->Unregister(a);
    Destroy(b.gameObject());
    EXPECT_TRUE(registry->EnemyNPCs[1]);  // still there until the end of the frame
    Engine::Step();

    ASSERT_EQ(registry->EnemyNPCs.size(), 3u);
    EXPECT_FALSE(registry->EnemyNPCs[0]);
    EXPECT_FALSE(registry->EnemyNPCs[1]);
    EXPECT_EQ(registry->EnemyNPCs[2].Get(), &c);
    // Count looks at live entries only: three places, of which just C's is filled.
    EXPECT_EQ(registry->Count(NPCList::EnemyNPCs), 1);

    TestSoldier& d = MakeSoldier("D");  // takes the first free place
    EXPECT_EQ(registry->EnemyNPCs.size(), 3u);
    EXPECT_EQ(registry->EnemyNPCs[0].Get(), &d);

    registry->Unregister(c);
    registry->Unregister(c);  // twice, and an unknown one: nothing more happens
    registry->Unregister(*registry);
    // D is the one left, in place 0. The registry passed in above is a component too, but was
    // never listed.
    EXPECT_EQ(registry->Count(NPCList::EnemyNPCs), 1);
}

TEST_F(NpcRegistryTest, UnregisteringAnObjectTakesOffTheControllersInItsTree) {
    SceneObject& root = CreateObject("Squad");
    // No construction scope here: the soldiers enable as they are added, with the default list,
    // which is why the count is 3 without a step.
    auto& leader = root.AddComponent<TestSoldier>();
    auto& member = CreateObject("Member", &root.transform()).AddComponent<TestSoldier>();
    TestSoldier& outsider = MakeSoldier("Outsider");
    ASSERT_EQ(registry->Count(NPCList::EnemyNPCs), 3);

    // The search goes down from the object passed in, never up, so the leader above the member
    // keeps its entry.
    registry->Unregister(member.gameObject());
    EXPECT_TRUE(registry->IsRegistered(leader, NPCList::EnemyNPCs));
    EXPECT_FALSE(registry->IsRegistered(member, NPCList::EnemyNPCs));

    // The member is already off the list by now, so only the leader goes and the outsider remains.
    registry->Unregister(root);
    EXPECT_EQ(registry->Count(NPCList::EnemyNPCs), 1);
    EXPECT_TRUE(registry->IsRegistered(outsider, NPCList::EnemyNPCs));
}

TEST_F(NpcRegistryTest, AWalkThatDeactivatesSoldiersWhoUnregisterStaysValid) {
    // The typed level flow switches every soldier off; each one's OnDisable takes it off the
    // very list being walked.
    std::vector<TestSoldier*> soldiers;
    for (int i = 0; i < 5; ++i) {
        soldiers.push_back(&MakeSoldier("S" + std::to_string(i)));
        soldiers.back()->unregisterOnDisable = true;
    }
    int visited = 0;
    // The loop holds iterators into the vector. Were Unregister to erase entries, the walk would
    // skip soldiers or run on invalid iterators; emptying them in place keeps it sound.
    for (const Ref<Component>& entry : registry->EnemyNPCs) {
        if (!entry) continue;
        ++visited;
        // The entry is a reference to the list's own element, and this call empties it, so it must
        // not be used after this line.
        entry->gameObject().SetActive(false);
    }
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(registry->Count(NPCList::EnemyNPCs), 0);
    for (TestSoldier* s : soldiers)
        EXPECT_FALSE(s->gameObject().activeSelf());
}

TEST_F(NpcRegistryTest, TheClosestTargetAskRunsTheInstalledRulesWithTheSoldiersValues) {
    TestSoldier& asking = MakeSoldier("Asking");
    asking.transform().SetPosition({1, 2, 3});
    // With no choice installed the call has to return without doing anything. The size check
    // further down also shows that it was not kept back and replayed.
    registry->FindClosestTarget(asking.gameObject(), asking, {1, 2, 3}, 30, 2);  // no rules yet

    // Holds the arguments of one call, so they can be compared after the callback has returned.
    struct Ask {
        NPCRegistry* registry;
        SceneObject* object;
        Component* controller;
        Vector3 position;
        float range;
        int faction;
    };
    std::vector<Ask> asks;
    NPCRegistry::SetClosestTargetChoice(
        [&](NPCRegistry& r, SceneObject& o, Component& c, Vector3 p, float range, int faction) {
            asks.push_back({&r, &o, &c, p, range, faction});
        });
    registry->FindClosestTarget(asking.gameObject(), asking, {1, 2, 3}, 180, 2);

    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].registry, registry);
    EXPECT_EQ(asks[0].object, &asking.gameObject());
    EXPECT_EQ(asks[0].controller, &asking);
    EXPECT_EQ(asks[0].position, Vector3(1, 2, 3));
    EXPECT_EQ(asks[0].range, 180.0f);
    EXPECT_EQ(asks[0].faction, 2);
}

TEST_F(NpcRegistryTest, EachLevelSceneHasItsOwnRegistry) {
    SceneManager::RegisterScene("Level",
                                [] { CreateObject("NPC Manager").AddComponent<NPCRegistry>(); });
    MakeSoldier("Old");
    // A Ref reads empty once its object is gone, so it can be tested after the load; the fixture's
    // raw pointer must not be followed from then on.
    Ref<NPCRegistry> old = registry;
    SceneManager::LoadSceneImmediate("Level");
    NPCRegistry* fresh = NPCRegistry::Instance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(old);  // the old level's registry went with its scene
    // The soldier of the old level was not carried over into the new registry.
    EXPECT_EQ(fresh->Count(NPCList::EnemyNPCs), 0);
}

// --- spawner -----------------------------------------------------------------------------------

class NpcSpawnerTest : public NpcRegistryTest {
protected:
    void SetUp() override {
        // The base has to run first: it resets the engine and creates the registry that spawned
        // soldiers sign up with.
        NpcRegistryTest::SetUp();
        Resources::Register("NPC/Soldier", "Soldier",
                            [](SceneObject& root) { root.AddComponent<TestSoldier>(); });
        spawnerObject = &CreateObject("Spawner");
        spawnerObject->transform().SetPosition({5, 0, 5});
        // The spawner's cycle begins only with the first engine step, so a test can still change
        // these settings after SetUp.
        spawner = &spawnerObject->AddComponent<NPCSpawner>();
        spawner->npcPrefabs = {Resources::Load("NPC/Soldier")};
        spawner->maxActiveNpcs = 2;
        spawner->spawnDelay = 1.0f;
    }
    // Destroyed soldiers leave empty entries behind, which are skipped. The pointers returned are
    // raw and last only as long as their soldiers do.
    std::vector<TestSoldier*> Spawned() {
        std::vector<TestSoldier*> out;
        for (const Ref<SceneObject>& o : spawner->spawnedNpcs)
            if (o) out.push_back(o->GetComponent<TestSoldier>());
        return out;
    }

    SceneObject* spawnerObject = nullptr;
    NPCSpawner* spawner = nullptr;
};

TEST_F(NpcSpawnerTest, SpawnedSoldiersKnowTheirSpawnerBeforeTheyAreEnabled) {
    SceneObject& point = CreateObject("Point");
    point.transform().SetPosition({-3, 0, 7});
    // A soldier appears at a spawn point if there is one; the cycle test below has none and finds
    // it at the spawner's own position.
    spawner->spawnPoints = {&point};
    SceneObject* npc = spawner->SpawnNPC();
    ASSERT_NE(npc, nullptr);
    auto* soldier = npc->GetComponent<TestSoldier>();
    EXPECT_TRUE(soldier->spawned);
    EXPECT_TRUE(soldier->spawnedWhenEnabled);
    EXPECT_EQ(soldier->spawner.Get(), spawner);
    EXPECT_EQ(npc->transform().position(), Vector3(-3, 0, 7));
    EXPECT_TRUE(registry->IsRegistered(*soldier, NPCList::EnemyNPCs));
    EXPECT_EQ(spawner->spawnCount, 1);
}

TEST_F(NpcSpawnerTest, TheCycleKeepsAtMostTheActiveLimitAndRefillsFreedPlaces) {
    Engine::Step();  // Start: the first soldier at once
    EXPECT_EQ(spawner->ActiveCount(), 1);
    EXPECT_EQ(Spawned()[0]->transform().position(), Vector3(5, 0, 5));
    // Slightly more than the delay of 1 s, so that the next spawn is surely due and the one after
    // it is not.
    Engine::RunForGameSeconds(1.05);
    EXPECT_EQ(spawner->ActiveCount(), 2);
    // Three more delays pass with both places taken, and the spawn count must not move.
    Engine::RunForGameSeconds(3);
    EXPECT_EQ(spawner->ActiveCount(), 2);
    EXPECT_EQ(spawner->spawnCount, 2);

    // One dies and unregisters, one is destroyed outright: both places are refilled in turn.
    std::vector<TestSoldier*> first = Spawned();
    // This soldier stays in the scene and merely stops counting as active.
    spawner->UnregisterSpawnedNPC(*first[0]);
    Destroy(first[1]->gameObject());
    // Two places are free, yet only one is filled per delay: the count goes to 3 now and to 4
    // after the next.
    Engine::RunForGameSeconds(1.05);
    EXPECT_EQ(spawner->spawnCount, 3);
    Engine::RunForGameSeconds(1.05);
    EXPECT_EQ(spawner->spawnCount, 4);
    EXPECT_EQ(spawner->ActiveCount(), 2);
}

TEST_F(NpcSpawnerTest, TheCycleStopsAtTheTotal) {
    // The active limit is set above the total of 3, so only the total can end the cycle; ten
    // seconds would leave time for far more.
    spawner->maxActiveNpcs = 10;
    spawner->totalNpcsToSpawn = 3;
    Engine::RunForGameSeconds(10);
    EXPECT_EQ(spawner->spawnCount, 3);
    EXPECT_FALSE(spawner->CanSpawn());
}

TEST_F(NpcSpawnerTest, UnregisteringByAPartOfTheSoldierFreesItsPlace) {
    SceneObject* npc = spawner->SpawnNPC();
    SceneObject& arm = CreateObject("Arm", &npc->transform());
    EXPECT_EQ(spawner->ActiveCount(), 1);
    // Here the search goes up from the arm to the soldier it belongs to, the opposite direction to
    // the registry's Unregister.
    spawner->UnregisterSpawnedNPC(arm);
    EXPECT_EQ(spawner->ActiveCount(), 0);
}

TEST_F(NpcSpawnerTest, WithoutATemplateNothingIsSpawnedAndTheCycleEnds) {
    // The list is not empty but holds one null template, so the spawner must check the entry
    // itself.
    spawner->npcPrefabs = {nullptr};
    Engine::RunForGameSeconds(3);
    EXPECT_EQ(spawner->spawnCount, 0);
    int warnings = 0;
    for (const std::string& line : logged)
        warnings += line.find("no soldier template") != line.npos;
    // At one try per second, a cycle that carried on would have warned again within the three
    // seconds; a single line shows that it ended.
    EXPECT_EQ(warnings, 1);
}

}  // namespace
}  // namespace sable
