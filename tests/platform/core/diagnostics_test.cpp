// Set-up mistakes are said once per object and missing thing, named by the object's place in
// its scene, kept while the log is off, and forgotten by a fresh world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/diagnostics.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

class DiagnosticsTest : public GameFixture {};

TEST_F(DiagnosticsTest, EachObjectAndMissingThingIsSaidOnceByItsPlace) {
    SceneObject& wave = CreateObject("Wave_0");
    SceneObject& a = CreateObject("Soldier", &wave.transform());
    SceneObject& b = CreateObject("Soldier", &wave.transform());
    for (int i = 0; i < 3; ++i)
        SetupDiagnostics::Missing(a, "Enemy_Master up its hierarchy");
    SetupDiagnostics::Missing(a, "fill Image as its first child");
    SetupDiagnostics::Missing(b, "Enemy_Master up its hierarchy");

    std::vector<std::string> texts;
    for (const SetupDiagnostic& d : SetupDiagnostics::Reported())
        texts.push_back(d.Text());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "\"Wave_0/Soldier\" has no Enemy_Master up its hierarchy",
                         "\"Wave_0/Soldier\" has no fill Image as its first child",
                         "\"Wave_0/Soldier\" has no Enemy_Master up its hierarchy",
                     }));
    EXPECT_EQ(CountLogged(LogLevel::Error, "set-up mistake: \"Wave_0/Soldier\""), 3);
}

TEST_F(DiagnosticsTest, KeptWithTheLogOffAndClearedByAFreshWorld) {
    Log::SetEnabled(false);
    SetupDiagnostics::Missing(CreateObject("Level_Manager"), "PlayerStartPos of level 2");
    EXPECT_TRUE(logged.empty());
    ASSERT_EQ(SetupDiagnostics::Reported().size(), 1u);
    EXPECT_EQ(SetupDiagnostics::Reported()[0].object, "Level_Manager");

    Engine::Reset();
    EXPECT_TRUE(SetupDiagnostics::Reported().empty());
    // A new object in a fresh world reports again.
    SetupDiagnostics::Missing(CreateObject("Level_Manager"), "PlayerStartPos of level 2");
    EXPECT_EQ(SetupDiagnostics::Reported().size(), 1u);
}

}  // namespace
}  // namespace sable::tests
