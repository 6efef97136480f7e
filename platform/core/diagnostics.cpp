#include "platform/core/diagnostics.h"

#include <cstdint>
#include <set>
#include <tuple>
#include <utility>

#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

struct State {
    // The object's handle (index and generation) and the missing thing: a destroyed object's
    // slot may be reused by a new object, which then reports for itself.
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::string>> seen;
    std::vector<SetupDiagnostic> reported;
};

State& S() {
    static State state;
    return state;
}

}  // namespace

std::string SetupDiagnostic::Text() const {
    return "\"" + object + "\" has no " + missing;
}

std::string HierarchyPath(const SceneObject& object) {
    std::string path = object.name();
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}

void SetupDiagnostics::Missing(const SceneObject& object, std::string_view missing) {
    State& s = S();
    const Handle h = object.GetHandle();
    if (!s.seen.emplace(h.index, h.generation, std::string(missing)).second) return;
    SetupDiagnostic d{HierarchyPath(object), std::string(missing)};
    Log::Error("set-up mistake: " + d.Text());
    s.reported.push_back(std::move(d));
}

const std::vector<SetupDiagnostic>& SetupDiagnostics::Reported() {
    return S().reported;
}

void SetupDiagnostics::Clear() {
    S().seen.clear();
    S().reported.clear();
}

}  // namespace sable
