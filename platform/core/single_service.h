// The game's single service objects (catalogue, wallet, store model, sound, ad manager, ...):
// a class-wide instance plus a created flag. The first object registers and, for long-lived
// services, survives scene loads; a later copy (its scene loaded again) destroys itself; the
// accessor falls back to a search of the loaded scenes when nothing is registered.
//
//   void MissionManager::Awake() {
//       if (!Service::Claim(this)) return;   // a later copy: it is being destroyed
//       ...
//   }
//   MissionManager* MissionManager::Instance() { return Service::Instance(); }
//
// The class-wide state is cleared by Engine::Reset, so every test starts from a fresh game.
#pragma once

#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

enum class ServiceLifetime { SurvivesSceneLoads, PerScene };

template <class T, ServiceLifetime Lifetime = ServiceLifetime::SurvivesSceneLoads>
class SingleService {
public:
    // Whether an instance has ever been claimed in this run (the game's "created" flag).
    static bool IsCreated() { return State().created; }

    // Called from the object's Awake. Long-lived services: the first caller is registered,
    // marked to survive scene loads and gets true; a later copy destroys its own object and
    // gets false, and the first instance keeps its state. Per-scene services: the caller is
    // registered when none is (a destroyed one counts as none), and always gets true.
    static bool Claim(T* self) {
        auto& s = State();
        if constexpr (Lifetime == ServiceLifetime::PerScene) {
            if (!s.instance || s.instance->IsDestroyPending()) s.instance = self;
            s.created = true;
            return true;
        }
        if (s.created) {
            Destroy(&self->gameObject());
            return false;
        }
        s.created = true;
        if (!s.instance) s.instance = self;
        if constexpr (Lifetime == ServiceLifetime::SurvivesSceneLoads)
            DontDestroyOnLoad(self->gameObject());
        return true;
    }

    // The registered instance; when none (or it was destroyed), the first live one found in the
    // loaded scenes, which is then registered; nullptr when there is none.
    static T* Instance() {
        auto& s = State();
        if (T* t = s.instance.Get(); t && !t->IsDestroyPending()) return t;
        // Scenes without the service (benchmarks, tools) ask for it every frame for every
        // soldier; searching the whole scene each time would make the frame grow with its square.
        if (s.missed && !s.missStale) return nullptr;
        s.instance = FindObjectOfType<T>(true);
        s.missed = !s.instance.Get();
        if (s.missed) {
            s.missStale = false;
            component_types::WatchForMiss(
                {[](Component& c) { return c.As<T>() != nullptr; }, &s.missStale});
        }
        return s.instance.Get();
    }

private:
    struct Data {
        Ref<T> instance;
        bool created = false;
        bool missed = false;     // the last search found none,
        bool missStale = true;   // and a component of the type has been attached since
    };
    static Data& State() {
        static Data data;
        static bool hooked = [] {
            Engine::OnReset([] { data = {}; });
            return true;
        }();
        (void)hooked;
        return data;
    }
};

}  // namespace sable
