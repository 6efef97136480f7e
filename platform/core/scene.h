// Scene objects, their transforms and components; finds, templates and scene loading.
//
// Lifecycle of a component, in order: Awake when its object is created (or first becomes active
// in the hierarchy, for an object created inactive); OnEnable whenever it becomes enabled and
// active in the hierarchy; Start once, just before its first Update; Update every frame;
// LateUpdate after every Update of the frame; FixedUpdate on each fixed step; OnDisable when
// disabled, deactivated or destroyed; OnDestroy. Components of inactive objects receive nothing.
// A component that does not override Update (LateUpdate, FixedUpdate) is dropped from that
// list after its first call, so idle components cost nothing per frame.
//
// Objects made by a scene builder or a template builder are awoken together once the builder
// returns, so the builder sets their fields (the editor values) before Awake runs. Outside a
// builder, AddComponent awakens the new component at once.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace sable {

class SceneObject;
class Component;
class Collider;
struct Collision;

// Which component classes are of which looked-up type, learnt once per pair: GetComponent and
// the finds ask it of every component they pass, and a dynamic_cast each time is what made
// them slow. Internal to the engine.
namespace component_types {
// By query id: not asked yet, no, or where the T sits from the Component part of the object
// (one offset per class, so an interface beside Component is reached without a cast).
constexpr std::int32_t kNotAsked = INT32_MIN;
constexpr std::int32_t kNo = INT32_MIN + 1;
struct Class {
    std::vector<std::int32_t> answers;
};
// The record of a component's most-derived class (one per class, kept for the whole run).
Class& ClassOf(const std::type_info& type);
std::uint32_t NewQueryId();
template <class T>
std::uint32_t QueryId() {
    static const std::uint32_t id = NewQueryId();
    return id;
}
// Records (and returns) the answer for `id`: kNo when `cast` is null, else its offset from `c`.
std::int32_t Learn(Class& k, std::uint32_t id, const void* c, const void* cast);
// A search that found no component of some type stays right until one is attached: `stale` is
// set (and the watch dropped) when a component `matches` accepts is attached. Watches end with
// Engine::Reset.
struct MissWatch {
    bool (*matches)(Component&);
    bool* stale;
};
void WatchForMiss(MissWatch watch);
}  // namespace component_types

// Position, rotation and scale of a scene object relative to its parent; world values derived.
class Transform {
public:
    SceneObject& gameObject() const { return *owner_; }

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    // Setting what is already there (bit for bit) is no change: soldiers' rigs set most of their
    // parts every frame to where they stand, and each change costs the physics world a look.
    void SetLocalPosition(Vector3 p) {
        if (SameBits(p, localPosition_)) return;
        localPosition_ = p;
        Touch();
    }
    void SetLocalRotation(Quaternion r) {
        if (SameBits(r, localRotation_)) return;
        localRotation_ = r;
        Touch();
    }
    void SetLocalScale(Vector3 s) {
        if (SameBits(s, localScale_)) return;
        localScale_ = s;
        Touch();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }
    // Goes up whenever any transform in the world moves, turns, scales or changes parent, or an
    // object changes layer.
    static std::uint64_t changeStamp() { return changeStamp_; }
    // The latest change stamp of this transform or any of its parents: equal values mean its
    // world placement (and its object's layer) cannot have changed in between.
    std::uint64_t worldStamp() const {
        std::uint64_t stamp = localStamp_;
        for (const Transform* t = parent_; t; t = t->parent_)
            stamp = std::max(stamp, t->localStamp_);
        return stamp;
    }

    // --- the change feed: how a query structure (the physics world) hears what moved ---
    // The structure watches the transform of each thing it holds (the count goes up this
    // transform's parent chain, so every parent leads to something watched) and installs one
    // listener. A change of a watched transform or of one that leads to a watched one (its local
    // placement, its parent, its object's layer) calls `changed` once, until the structure takes
    // the mark back with ClearChangeMark; `gone` hears of a marked transform being destroyed.
    // A change anywhere else costs a compare.
    using ChangeListener = void (*)(Transform&);
    static void SetChangeListener(ChangeListener changed, ChangeListener gone) {
        changed_ = changed;
        gone_ = gone;
    }
    void Watch() { AddWatchers(1); }
    void Unwatch() { AddWatchers(-1); }
    // Watched things on this transform and below it.
    std::uint32_t watchCount() const { return watchers_; }
    bool changeMarked() const { return changeMarked_; }
    void ClearChangeMark() { changeMarked_ = false; }
    // The structure's own note on this transform (opaque here).
    void* watchData() const { return watchData_; }
    void SetWatchData(void* data) { watchData_ = data; }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void SetPosition(Vector3 world);
    void SetRotation(Quaternion world);
    void SetPositionAndRotation(Vector3 p, Quaternion r) {
        SetPosition(p);
        SetRotation(r);
    }
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const {
        return Quaternion::Inverse(rotation()) * world;
    }
    void Translate(Vector3 delta, bool worldSpace = false);
    void Rotate(Vector3 eulerDegrees, bool worldSpace = false);
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());

    Transform* parent() const { return parent_; }
    Transform& root();
    // Re-parents; `worldPositionStays` keeps the world placement, otherwise the local values are
    // kept under the new parent. A parent inside this object's own subtree is refused.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Transform* GetChild(std::size_t i) const {
        return i < children_.size() ? children_[i] : nullptr;
    }
    // Child by name, or by a path of names separated by '/'; inactive children included.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform& ancestor) const;
    int GetSiblingIndex() const;

private:
    friend class SceneObject;
    friend class Engine;
    friend struct EngineAccess;
    explicit Transform(SceneObject* owner) : owner_(owner) {}
    ~Transform() {
        if (changeMarked_ && gone_) gone_(*this);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    template <class V>
    static bool SameBits(const V& a, const V& b) {
        static_assert(std::is_trivially_copyable_v<V>);
        return std::memcmp(&a, &b, sizeof(V)) == 0;
    }
    // World position, rotation and scale together, in one walk up the parents.
    void WorldPlacement(Vector3& position, Quaternion& rotation, Vector3& scale) const;
    void Touch() {
        localStamp_ = ++changeStamp_;
        if (watchers_ != 0 && !changeMarked_ && changed_) {
            changeMarked_ = true;
            changed_(*this);
        }
    }
    void AddWatchers(std::int64_t n) {
        for (Transform* t = this; t; t = t->parent_)
            t->watchers_ = static_cast<std::uint32_t>(static_cast<std::int64_t>(t->watchers_) + n);
    }

    static inline std::uint64_t changeStamp_ = 0;
    static inline ChangeListener changed_ = nullptr;
    static inline ChangeListener gone_ = nullptr;
    std::uint64_t localStamp_ = 0;
    std::uint32_t watchers_ = 0;
    bool changeMarked_ = false;
    void* watchData_ = nullptr;
    SceneObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
};

// A thing in a scene: name, tag, layer, active flag, transform and components.
class SceneObject final : public Object {
public:
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l);  // 0..31

    bool activeSelf() const { return activeSelf_; }
    // It and every parent are active. Kept up to date by SetActive and SetParent, so finds and
    // physics reports can ask it of every object without walking the hierarchy.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    // The scene the object belongs to ("DontDestroyOnLoad" once marked to survive loads).
    const std::string& sceneName() const;

    template <class T, class... A>
    T& AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // Self first, then children depth first.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        VisitSubtree(includeInactive, [&](const SceneObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitSubtree(includeInactive, [&](const SceneObject& o) {
            for (T* t : o.GetComponents<T>())
                out.push_back(t);
            return true;
        });
        return out;
    }
    // Self first, then the parents up to the root.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Active objects only, in scene order; nullptr when none.
    static SceneObject* Find(std::string_view name);
    static SceneObject* FindWithTag(std::string_view tag);
    static std::vector<SceneObject*> FindGameObjectsWithTag(std::string_view tag);

private:
    friend class Engine;
    friend struct EngineAccess;
    friend class Component;
    friend class Transform;
    SceneObject(std::string name, int sceneIndex);
    void Attach(std::unique_ptr<Component> c);
    // Calls `f` on this object and its descendants, depth first, until it returns false.
    template <class F>
    bool VisitSubtree(bool includeInactive, F&& f) const {
        if (!includeInactive && !activeInHierarchy()) return true;
        if (!f(*this)) return false;
        for (Transform* child : transform_.children_)
            if (!child->gameObject().VisitSubtree(includeInactive, f)) return false;
        return true;
    }

    // Recomputes activeInHierarchy_ here and below, after this object's own flag or its
    // parent changed.
    void RefreshActivity();

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool awoken_ = false;        // the first activation in the hierarchy has happened
    bool constructing_ = false;  // made inside a construction scope that has not ended yet
    int sceneIndex_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Base of every behaviour attached to a scene object.
class Component : public Object {
public:
    ~Component() override;

    SceneObject& gameObject() const { return *owner_; }
    Transform& transform() const { return owner_->transform(); }
    const std::string& name() const { return owner_->name(); }
    const std::string& tag() const { return owner_->tag(); }
    bool CompareTag(std::string_view t) const { return owner_->CompareTag(t); }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    // Enabled, its object active in the hierarchy, and awoken.
    bool isActiveAndEnabled() const { return live_; }

    template <class T>
    T* GetComponent() const {
        return owner_->GetComponent<T>();
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return owner_->GetComponentInChildren<T>(includeInactive);
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        return owner_->GetComponentsInChildren<T>(includeInactive);
    }
    template <class T>
    T* GetComponentInParent() const {
        return owner_->GetComponentInParent<T>();
    }

    // --- timed routines run by this component ---
    // Runs `r` at once up to its first wait. On an inactive object nothing runs (a warning is
    // logged) and the returned handle reads as not running.
    RoutineHandle StartRoutine(Routine r);
    // As above, under a name that StopRoutine(name) and IsRoutineRunning(name) know.
    RoutineHandle StartRoutine(std::string_view name, Routine r);
    void StopRoutine(RoutineHandle h);
    void StopRoutine(std::string_view name);  // every running routine of that name
    void StopAllRoutines();
    bool IsRoutineRunning(std::string_view name) const;

    // --- delayed calls by name, on game time ---
    // The method must have been registered with RegisterInvokable; an unknown name logs a
    // warning and does nothing. Pending calls survive disabling and deactivation and end with
    // the component.
    void Invoke(std::string_view name, float seconds);
    void InvokeRepeating(std::string_view name, float seconds, float repeatRate);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;
    bool IsInvoking() const;

    // --- lifecycle, overridden by components ---
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { skipUpdate_ = true; }
    virtual void LateUpdate() { skipLateUpdate_ = true; }
    virtual void FixedUpdate() { skipFixedUpdate_ = true; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Physics reports (delivered by the physics system). A component that does not override one
    // stops getting it after the first call, so reports cost nothing where nobody listens.
    enum Report : std::uint8_t {
        kCollisionEnter = 1 << 0,
        kCollisionStay = 1 << 1,
        kCollisionExit = 1 << 2,
        kTriggerEnter = 1 << 3,
        kTriggerStay = 1 << 4,
        kTriggerExit = 1 << 5,
    };
    virtual void OnCollisionEnter(const Collision&) { deafTo_ |= kCollisionEnter; }
    virtual void OnCollisionStay(const Collision&) { deafTo_ |= kCollisionStay; }
    virtual void OnCollisionExit(const Collision&) { deafTo_ |= kCollisionExit; }
    virtual void OnTriggerEnter(Collider&) { deafTo_ |= kTriggerEnter; }
    virtual void OnTriggerStay(Collider&) { deafTo_ |= kTriggerStay; }
    virtual void OnTriggerExit(Collider&) { deafTo_ |= kTriggerExit; }
    // False once the report turned out not to be handled here.
    bool Hears(Report r) const { return (deafTo_ & r) == 0; }

    // `this` as a T, or nullptr: dynamic_cast's answer, remembered per class.
    template <class T>
    T* As() {
        if constexpr (std::is_same_v<T, Component>) {
            return this;
        } else {
            using namespace component_types;
            if (!class_) return dynamic_cast<T*>(this);  // not attached to an object yet
            const std::uint32_t id = QueryId<T>();
            std::int32_t a = id < class_->answers.size() ? class_->answers[id] : kNotAsked;
            if (a == kNotAsked) a = Learn(*class_, id, this, dynamic_cast<T*>(this));
            if (a == kNo) return nullptr;
            if constexpr (std::is_base_of_v<Component, T>)
                return static_cast<T*>(this);
            else  // an interface beside Component
                return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + a);
        }
    }

protected:
    Component() = default;
    void RegisterInvokable(std::string name, std::function<void()> method);
    template <class C>
    void RegisterInvokable(std::string name, void (C::*method)()) {
        C* self = static_cast<C*>(this);
        RegisterInvokable(std::move(name), [self, method] { (self->*method)(); });
    }

private:
    friend class Engine;
    friend struct EngineAccess;
    friend class SceneObject;
    friend class RoutineScheduler;
    SceneObject* owner_ = nullptr;
    component_types::Class* class_ = nullptr;  // set when attached
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable was called and OnDisable not yet
    bool destroyed_ = false;
    bool skipUpdate_ = false, skipLateUpdate_ = false, skipFixedUpdate_ = false;
    std::uint8_t deafTo_ = 0;  // Report bits of the handlers left at their default
    int listIndex_[4] = {-1, -1, -1, -1};  // positions in the engine's start/update lists
    RoutineState* routines_ = nullptr;     // intrusive list of the routines this component runs
    std::vector<std::pair<std::string, std::function<void()>>> invokables_;
    std::vector<std::uint32_t> invokes_;  // slots of pending delayed calls
};

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_)
        if (T* t = c->template As<T>(); t && !c->destroyed_) return t;
    return nullptr;
}
template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (T* t = c->template As<T>(); t && !c->destroyed_) out.push_back(t);
    return out;
}

// --- creating and destroying ----------------------------------------------------------------

// Creates an empty active object in the current scene, under `parent` when given (local
// placement zero).
SceneObject& CreateObject(std::string name, Transform* parent = nullptr);

// Marks the object or component for destruction at the end of this frame, or after `delay`
// game seconds. Destroying an object destroys its children and components.
void Destroy(Object* target, float delay = 0.0f);
inline void Destroy(Object& target, float delay = 0.0f) {
    Destroy(&target, delay);
}

// The object's hierarchy root survives scene loads from now on.
void DontDestroyOnLoad(SceneObject& object);

// Every scene object in creation order, those pending destruction included (for finds and
// tools). Transient: do not store.
const std::vector<std::unique_ptr<SceneObject>>& AllSceneObjects();

// Components of type T in creation order: by default only enabled ones on objects active in the
// hierarchy; with includeInactive, every one. Objects and components pending destruction are
// skipped either way.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    for (const auto& o : AllSceneObjects()) {
        if (o->IsDestroyPending() || (!includeInactive && !o->activeInHierarchy())) continue;
        for (const auto& c : o->components()) {
            T* t = c->template As<T>();
            if (t && !c->IsDestroyPending() && (includeInactive || c->enabled())) out.push_back(t);
        }
    }
    return out;
}
// The first of FindObjectsOfType, or nullptr.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    for (const auto& o : AllSceneObjects()) {
        if (o->IsDestroyPending() || (!includeInactive && !o->activeInHierarchy())) continue;
        for (const auto& c : o->components()) {
            T* t = c->template As<T>();
            if (t && !c->IsDestroyPending() && (includeInactive || c->enabled())) return t;
        }
    }
    return nullptr;
}

// --- templates ------------------------------------------------------------------------------

// An object template: a builder that fills a freshly made root object (components, fields,
// children). Templates live in the resource registry.
struct Template {
    std::string name;
    std::function<void(SceneObject& root)> build;
};

class Resources {
public:
    // Registers (or replaces) the template at a resource path such as "PrefabUI/PausePanel".
    static void Register(std::string path, std::string objectName,
                         std::function<void(SceneObject& root)> build);
    // The template at `path`, or nullptr (with a warning in the log) when none is registered.
    static const Template* Load(std::string_view path);
    static bool Has(std::string_view path);
    // Every registered path, sorted (for tools such as the content check).
    static std::vector<std::string> Paths();
};

// Builds an instance of `tmpl` under `parent` (scene root when null). With
// worldPositionStays the template's placement is taken as world placement, otherwise as local.
SceneObject& Instantiate(const Template& tmpl, Transform* parent = nullptr,
                         bool worldPositionStays = false);
SceneObject& Instantiate(const Template& tmpl, Vector3 position, Quaternion rotation,
                         Transform* parent = nullptr);

// Groups object creation so that the new objects are awoken together at the end of the scope
// (as a template or scene builder does). Scopes nest.
class ConstructionScope {
public:
    ConstructionScope();
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;
};

// --- scenes ---------------------------------------------------------------------------------

class AsyncOperation {
public:
    float progress() const { return progress_; }
    bool isDone() const { return isDone_; }
    // While false, loading stops at progress 0.9 and the scene is not switched.
    bool allowSceneActivation = true;

private:
    friend class Engine;
    friend struct EngineAccess;
    friend class SceneManager;
    std::string sceneName_;
    float progress_ = 0.0f;
    bool isDone_ = false;
    int framesLeft_ = 0;
};

class SceneManager {
public:
    // Registers the builder of the scene called `name`; it runs inside a construction scope.
    static void RegisterScene(std::string name, std::function<void()> build);
    static bool HasScene(std::string_view name);
    // Every registered scene name, sorted (for tools such as the content check).
    static std::vector<std::string> SceneNames();
    // Loads at the end of this frame: every object not marked to survive is destroyed first,
    // then the builder runs. An unknown name logs an error and changes nothing.
    static void LoadScene(std::string_view name);
    // Loads over several frames (progress rising to 0.9, then 1 when switched), then as above.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
    // Loads now; only between frames (start-up, tests).
    static void LoadSceneImmediate(std::string_view name);
    static const std::string& GetActiveSceneName();
    // Frames an asynchronous load takes (at least 1); the game's loading bars watch it rise.
    static void SetAsyncLoadFrames(int frames);

    // Raised after a scene's builder ran, before its objects awake.
    static Event<const std::string&>& sceneBuilt();
    // Raised once the new scene's objects are awake and enabled (the navigation mesh is built
    // here, from the colliders that are now in the world).
    static Event<const std::string&>& sceneLoaded();
};

}  // namespace sable
