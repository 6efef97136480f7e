/*
 * Builds each registered scene and template alone in a freshly reset engine and gathers every
 * exception and reported diagnostic as a finding. CheckContent registers the content once to learn
 * the names, then hands them one by one to CheckOne, which registers everything again before it
 * builds. RunCheck supplies the registering callback and turns the report into printed lines and
 * an exit status. The engine, scene manager and diagnostics are shared by the whole process, so
 * each item is bracketed by resets.
 */
#include "app/CheckCommand.h"

#include <exception>
#include <ostream>
#include <string_view>

#include "content/Content.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/services/data_file.h"

namespace sable {
namespace {

// Frames before and after waking: enough for every Awake, OnEnable and Start, the first
// Updates and a scene's end-of-frame set-up.
constexpr int kSettleFrames = 5;
// The empty scene templates are built in.
constexpr std::string_view kCheckScene = "ContentCheck";

}  // namespace

// Only objects whose own switch is off are collected; one that is hidden merely by its parent
// wakes along with that parent.
void WakeHiddenObjects() {
    std::vector<Ref<SceneObject>> asleep;
    for (const auto& object : AllSceneObjects())
        if (!object->IsDestroyPending() && !object->activeSelf()) asleep.emplace_back(object.get());
    // Waking may create or destroy objects: the list is taken first and read through handles.
    for (const Ref<SceneObject>& ref : asleep)
        if (SceneObject* object = ref.Get(); object && !object->IsDestroyPending())
            object->SetActive(true);
}

namespace {

// Builds one scene or template in a fresh world and adds what went wrong to `report`.
void CheckOne(const std::function<void()>& registerContent, const std::string& where,
              const std::function<void()>& build, CheckReport& report) {
    Engine::Reset();
    try {
        registerContent();
        // The parts' own log lines are for developers; the mistakes are kept regardless.
        Log::SetEnabled(false);
        build();
        Engine::RunFrames(kSettleFrames);
        WakeHiddenObjects();
        Engine::RunFrames(kSettleFrames);
    } catch (const std::exception& e) {
        // An exception ends this item only, so the items after it are still checked.
        report.findings.push_back({where, std::string("failed to build: ") + e.what()});
    }
    // Read after the try block, so mistakes reported before an exception are kept beside it.
    for (const SetupDiagnostic& d : SetupDiagnostics::Reported())
        report.findings.push_back({where, d.Text()});
    Engine::Reset();
}

}  // namespace

CheckReport CheckContent(const std::function<void()>& registerContent) {
    // This first registration serves only to copy the names out. A throw here reaches the caller,
    // as no CheckOne is around it yet.
    Engine::Reset();
    registerContent();
    const std::vector<std::string> scenes = SceneManager::SceneNames();
    const std::vector<std::string> templates = Resources::Paths();
    Engine::Reset();

    CheckReport report;
    for (const std::string& scene : scenes) {
        CheckOne(
            registerContent, "scene \"" + scene + "\"",
            [&scene] { SceneManager::LoadSceneImmediate(scene); }, report);
        // Counts items tried, including those that failed.
        ++report.scenes;
    }
    for (const std::string& path : templates) {
        CheckOne(
            registerContent, "template \"" + path + "\"",
            [&path] {
                // The empty scene is registered inside the build step because CheckOne has reset
                // the engine just before.
                SceneManager::RegisterScene(std::string(kCheckScene), [] {});
                SceneManager::LoadSceneImmediate(kCheckScene);
                if (const Template* tmpl = Resources::Load(path)) Instantiate(*tmpl);
            },
            report);
        ++report.templates;
    }
    return report;
}

int PrintCheckReport(const CheckReport& report, std::ostream& out, std::ostream& err) {
    const std::string checked = "Checked " + std::to_string(report.scenes) +
                                (report.scenes == 1 ? " scene" : " scenes") + " and " +
                                std::to_string(report.templates) +
                                (report.templates == 1 ? " template" : " templates");
    if (report.findings.empty()) {
        out << checked << ": no set-up mistakes.\n";
        return kExitOk;
    }
    const std::size_t n = report.findings.size();
    err << "sableops: " << checked << ": " << n << (n == 1 ? " set-up mistake" : " set-up mistakes")
        << "\n";
    for (const CheckFinding& f : report.findings)
        err << "  " << f.where << ": " << f.what << "\n";
    return kExitUsage;
}

int RunCheck(const GlobalOptions& options, std::ostream& out, std::ostream& err) {
    ContentOptions content;
    if (options.contentDir) content.dataDir = *options.contentDir;
    // Seeding after each registration starts every item from the same random state, so a finding
    // does not depend on which items ran earlier.
    const auto registerContent = [&options, &content] {
        RegisterContent(content);
        Random::InitState(options.seed);
    };
    CheckReport report;
    try {
        report = CheckContent(registerContent);
    } catch (const DataError& e) {
        // The exception skipped CheckContent's own closing reset, so it is made up for here.
        Engine::Reset();
        err << "sableops: " << e.what() << "\n";
        return kExitUsage;
    }
    return PrintCheckReport(report, out, err);
}

}  // namespace sable
