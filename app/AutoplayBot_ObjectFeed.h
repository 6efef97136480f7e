// What the autoplay bot follows of a scene between two looks: the objects made since its last
// look, found from the end of the scene's list (kept in the order objects were made), so a look
// needs no walk over the whole scene.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class ObjectFeed {
public:
    // Hands `each(SceneObject&)` every object made since the last call, oldest first. The first
    // time, and whenever all of the newest objects it remembers are gone (made and destroyed in
    // between), it calls `restart()` and then hands over every object of the scene.
    template <class Restart, class Each>
    void Follow(Restart&& restart, Each&& each) {
        const auto& objects = AllSceneObjects();
        const SceneObject* kept[kKept] = {};
        std::size_t keptCount = 0;
        for (const Ref<SceneObject>& ref : newest_)
            if (const SceneObject* o = ref.Get()) kept[keptCount++] = o;
        if (keptCount > 0 && !objects.empty() && objects.back().get() == kept[keptCount - 1])
            return;
        // Everything after the newest remembered object still there is new (the newer ones
        // are gone).
        std::size_t first = keptCount > 0 ? objects.size() : 0;
        while (first > 0 &&
               std::find(kept, kept + keptCount, objects[first - 1].get()) == kept + keptCount)
            --first;
        if (first == 0) restart();
        for (std::size_t i = first; i < objects.size(); ++i)
            each(*objects[i]);
        newest_.clear();
        for (std::size_t i = objects.size() > kKept ? objects.size() - kKept : 0;
             i < objects.size(); ++i)
            newest_.emplace_back(objects[i].get());
    }

    // Forgets the scene: the next Follow starts over.
    void Reset() { newest_.clear(); }

private:
    static constexpr std::size_t kKept = 16;
    std::vector<Ref<SceneObject>> newest_;  // the newest objects handed over, oldest first
};

}  // namespace sable
