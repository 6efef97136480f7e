// The content check: every shipped scene and template builds without a set-up mistake (in
// process and as the player runs `sableops check`), and a scene with a soldier whose hub cannot
// be found fails the check, naming the object and what it lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/CheckCommand.h"
#include "content/Content.h"
#include "content/MissionCatalogue.h"
#include "enemies/Enemy_Animation.h"
#include "enemies/Enemy_CollisionField.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Health.h"
#include "enemies/Enemy_RagdollActivation.h"
#include "enemies/Enemy_TakeDamage.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "tests/support/Executable.h"

namespace sable {
namespace {

TEST(CheckCommandTest, EveryShippedSceneAndTemplateIsFreeOfSetUpMistakes) {
    const CheckReport report = CheckContent([] { RegisterContent(); });
    EXPECT_GE(report.scenes, 2);  // the menu and the story mission at least
    EXPECT_GT(report.templates, 0);
    for (const CheckFinding& f : report.findings)
        ADD_FAILURE() << f.where << ": " << f.what;
}

// A wave whose soldier lost its hub: the parts on it and below it each say so once.
void RegisterBrokenScene() {
    RegisterContent();
    SceneManager::RegisterScene("BrokenWave", [] {
        SceneObject& wave = CreateObject("Wave_0");
        SceneObject& soldier = CreateObject("Soldier", &wave.transform());
        soldier.AddComponent<Enemy_Animation>();
        soldier.AddComponent<Enemy_Health>();
        SceneObject& body = CreateObject("Body", &soldier.transform());
        body.AddComponent<Enemy_CollisionField>();
        body.AddComponent<Enemy_TakeDamage>();
        // Hidden until its wave: still checked.
        body.SetActive(false);
    });
}

TEST(CheckCommandTest, ASoldierWithoutItsHubFailsTheCheckNamingTheObject) {
    const CheckReport report = CheckContent(RegisterBrokenScene);
    std::ostringstream out, err;
    EXPECT_EQ(PrintCheckReport(report, out, err), 2);
    EXPECT_EQ(out.str(), "");
    const std::string text = err.str();
    const std::string soldier =
        "scene \"BrokenWave\": \"Wave_0/Soldier\" has no Enemy_Master up its hierarchy\n";
    const std::string body =
        "scene \"BrokenWave\": \"Wave_0/Soldier/Body\" has no Enemy_Master up its hierarchy\n";
    EXPECT_NE(text.find(soldier), std::string::npos) << text;
    EXPECT_NE(text.find(body), std::string::npos) << text;
    // Once per object, however many of its parts looked.
    EXPECT_EQ(text.find(soldier), text.rfind(soldier)) << text;
    EXPECT_EQ(text.find(body), text.rfind(body)) << text;
    EXPECT_NE(text.find("2 set-up mistakes"), std::string::npos) << text;
}

// Independent of what the parts report: after every shipped scene has been built and woken, each
// soldier part holds its soldier's hub (in the story mission's scene every soldier stands under
// a wave group, so a lookup at the hierarchy's root finds none).
template <class Part>
void ExpectEveryPartHasItsHub(const std::string& scene, int& parts) {
    for (Part* part : FindObjectsOfType<Part>(true)) {
        ++parts;
        EXPECT_NE(part->enemyMaster.Get(), nullptr)
            << scene << ": " << HierarchyPath(part->gameObject()) << " has no hub";
    }
}

TEST(CheckCommandTest, EverySoldierPartOfEveryShippedSceneFindsItsHub) {
    Engine::Reset();
    RegisterContent();
    const std::vector<std::string> scenes = SceneManager::SceneNames();
    int parts = 0;
    for (const std::string& scene : scenes) {
        Engine::Reset();
        RegisterContent();
        Log::SetEnabled(false);
        SceneManager::LoadSceneImmediate(scene);
        Engine::RunFrames(2);
        WakeHiddenObjects();
        Engine::RunFrames(2);
        ExpectEveryPartHasItsHub<Enemy_CollisionField>(scene, parts);
        ExpectEveryPartHasItsHub<Enemy_TakeDamage>(scene, parts);
        ExpectEveryPartHasItsHub<Enemy_RagdollActivation>(scene, parts);
        ExpectEveryPartHasItsHub<Enemy_Animation>(scene, parts);
        ExpectEveryPartHasItsHub<Enemy_Controller>(scene, parts);
        ExpectEveryPartHasItsHub<Enemy_Health>(scene, parts);
    }
    EXPECT_GT(parts, 0) << "no soldier in any shipped scene";
    Engine::Reset();
}

class CheckExecutableTest : public tests::ExecutableTest {};

TEST_F(CheckExecutableTest, TheCommandPassesOnTheShippedContent) {
    const tests::RunResult r = Run({"check", "--data-dir", (root / "data").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("no set-up mistakes"), std::string::npos) << r.out;
    // The check never touches the player's save.
    EXPECT_FALSE(std::filesystem::exists(root / "data" / "prefs.sqlite3"));
}

TEST_F(CheckExecutableTest, ABrokenDataFileOfTheCheckedContentIsNamed) {
    const std::filesystem::path content = root / "content";
    std::filesystem::copy(DefaultContentDataDir(), content);
    std::ofstream(content / "missions.json") << "{\"missions\": [";
    const tests::RunResult r = Run({"check", "--content-dir", content.string()});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.err.find((content / "missions.json").string()), std::string::npos) << r.err;
}

}  // namespace
}  // namespace sable
