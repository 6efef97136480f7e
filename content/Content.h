// Registers the game's scenes and object templates with the engine. Called once after
// Engine::Reset by the executable and by tests (registration is explicit, never done by static
// initialisers, which a static library may drop).
#pragma once

#include <filesystem>

#include "content/MissionCatalogue.h"

namespace sable {

struct ContentOptions {
    // Folder holding the game's data files (missions.json; mission_1.json, read when a catalogue
    // level plays in the "Mission_1" scene; settings.json with the outside addresses, taken
    // from the shipped folder when this one has none).
    std::filesystem::path dataDir = DefaultContentDataDir();
    // Registers the typed campaign's level objects ("Mission_2_1", ...); tests of the controller
    // that bring level objects of their own leave them out.
    bool typedLevelObjects = true;
};

// Reads the data files and registers every scene ("ConsentScene", "MainMenuUI", ...) and
// template. Throws
// DataError, naming the file and the place of the fault, when a data file is malformed; nothing
// is registered then.
void RegisterContent(const ContentOptions& options = {});

}  // namespace sable
