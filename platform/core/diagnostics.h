// Set-up mistakes: references that only a mistake in the content can leave unset (a template
// without the child it must have, a soldier part with no soldier above it, a level without one
// of its markers).
//
// The game still skips the step that needs the missing thing, as it does for optional
// references, but says so once, loudly, instead of in silence:
//
//   if (!hub) SetupDiagnostics::Missing(gameObject(), "Enemy_Master up its hierarchy");
//
// Each (object, missing thing) is logged once as an error and kept in a list, which the content
// check (`sableops check`) reads after running every scene and template. Engine::Reset clears it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sable {

class SceneObject;

struct SetupDiagnostic {
    std::string object;        // the object's place in its scene, "Levels/Level_0/Wave_1/Soldier"
    std::string missing;       // what it lacks, "Enemy_Master up its hierarchy"
    std::string Text() const;  // "\"<object>\" has no <missing>"
};

class SetupDiagnostics {
public:
    // Reports that `object` lacks `missing`; later reports of the same pair are dropped. The
    // list is kept whether or not the log is switched on.
    static void Missing(const SceneObject& object, std::string_view missing);
    // Every report since the last Clear, in the order they came.
    static const std::vector<SetupDiagnostic>& Reported();
    static void Clear();
};

// The names from the hierarchy root down to `object`, joined by '/'.
std::string HierarchyPath(const SceneObject& object);

}  // namespace sable
