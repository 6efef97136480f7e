/*
 * Holds the world's tree of objects and takes them and their components through creation,
 * activation, scene changes and destruction. Transforms store local placement and work out world
 * values through their parents. A change of parent or active flag first refreshes the cached
 * activity flags, then runs the enable or disable callbacks through EngineAccess, on the World
 * that W() returns. Objects made inside a construction scope are awoken together when the
 * outermost scope closes. Destroying only marks and queues; ProcessPendingDestroys does the
 * teardown, and ProcessSceneLoads turns queued loads into LoadNow calls.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <unordered_set>
#include <cassert>
#include <unordered_map>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

namespace sable {

namespace {
// Scene index of objects that LoadNow leaves alone; an object with another index goes when a scene
// is loaded.
constexpr int kSurvivingScene = 0;
constexpr int kActiveScene = 1;
const std::string kSurvivingSceneName = "DontDestroyOnLoad";

// Objects of `root`'s subtree in depth-first order, root first.
void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) {
    out.push_back(&root);
    Transform& t = root.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i)
        CollectSubtree(t.GetChild(i)->gameObject(), out);
}
}  // namespace

// --- component classes -------------------------------------------------------------------------

namespace component_types {
// One Class per dynamic type, made on first request. Entries are not removed, so the pointer
// Attach stores in a component stays good.
Class& ClassOf(const std::type_info& type) {
    static std::unordered_map<const std::type_info*, std::unique_ptr<Class>> classes;
    auto& k = classes[&type];
    if (!k) k = std::make_unique<Class>();
    return *k;
}

std::uint32_t NewQueryId() {
    static std::uint32_t next = 0;
    return next++;
}

namespace {
std::vector<MissWatch>& MissWatches() {
    static std::vector<MissWatch> watches;
    // The static initialiser runs once, so the reset hook is registered a single time however
    // often the list is asked for.
    static bool hooked = [] {
        Engine::OnReset([] { watches.clear(); });
        return true;
    }();
    (void)hooked;
    return watches;
}

void TellMissWatches(Component& c) {
    auto& watches = MissWatches();
    // A watch fires once: the first matching component sets its flag and drops it from the list.
    std::erase_if(watches, [&](const MissWatch& w) {
        if (!w.matches(c)) return false;
        *w.stale = true;
        return true;
    });
}
}  // namespace

// The flag behind watch.stale must stay valid until a matching component is attached or the engine
// resets, since TellMissWatches writes through it.
void WatchForMiss(MissWatch watch) {
    MissWatches().push_back(watch);
}

// Records the answer to query id for one class: the byte distance from the component to the
// queried type inside it, or kNo when the cast failed. The distance is the same in every object of
// one dynamic type, so one cast answers for them all. A base lying 16 bytes in is stored as 16.
std::int32_t Learn(Class& k, std::uint32_t id, const void* c, const void* cast) {
    // Ids may arrive out of order: id 5 on a table of 2 fills entries 2 to 5 with kNotAsked before
    // its own is set.
    if (id >= k.answers.size()) k.answers.resize(id + 1, kNotAsked);
    return k.answers[id] = cast ? static_cast<std::int32_t>(static_cast<const char*>(cast) -
                                                            static_cast<const char*>(c))
                                : kNo;
}
}  // namespace component_types

// --- Transform -------------------------------------------------------------------------------

// World placement is composed from the root down in one walk. Each level is worked out with
// exactly the operations (and in the order) of "parent's point, parent's rotation times the
// parent-scaled local offset", so the floats are the same as composing parent by parent.
void Transform::WorldPlacement(Vector3& position, Quaternion& rotation, Vector3& scale) const {
    // The chain is gathered on the stack, without a heap allocation. With 66 transforms from here
    // to the root, this call and its parent's take the fallback, and the third finds 64 and walks
    // them.
    constexpr int kMaxDepth = 64;
    const Transform* chain[kMaxDepth];
    int n = 0;
    for (const Transform* t = this; t; t = t->parent_) {
        if (n == kMaxDepth) {
            // Deeper than any real scene: the parent's answers, one level at a time.
            parent_->WorldPlacement(position, rotation, scale);
            position = position + rotation * Vector3::Scale(scale, localPosition_);
            rotation = rotation * localRotation_;
            scale = Vector3::Scale(scale, localScale_);
            return;
        }
        chain[n++] = t;
    }
    // The last one gathered has no parent, so its local values are already world values.
    const Transform* root = chain[n - 1];
    position = root->localPosition_;
    rotation = root->localRotation_;
    scale = root->localScale_;
    // With the root at x = 10 and scale 2, unrotated, a child at local x = 1 lands at 10 + 2 * 1 =
    // 12. Position must be updated first, as it needs the parent's rotation and scale before this
    // level's are mixed in.
    for (int i = n - 2; i >= 0; --i) {
        const Transform* t = chain[i];
        position = position + rotation * Vector3::Scale(scale, t->localPosition_);
        rotation = rotation * t->localRotation_;
        scale = Vector3::Scale(scale, t->localScale_);
    }
}

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    // A transform's own rotation and scale do not move its origin, so the parent's mapping of the
    // local offset is enough.
    return parent_->TransformPoint(localPosition_);
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    // From the root down, each level's own rotation multiplied on the right of its parent's.
    constexpr int kMaxDepth = 64;
    const Transform* chain[kMaxDepth];
    int n = 0;
    for (const Transform* t = this; t; t = t->parent_) {
        if (n == kMaxDepth) return parent_->rotation() * localRotation_;
        chain[n++] = t;
    }
    Quaternion r = chain[n - 1]->localRotation_;
    for (int i = n - 2; i >= 0; --i)
        r = r * chain[i]->localRotation_;
    return r;
}

Vector3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    // Multiplied axis by axis up the chain; rotations between the levels are not taken into
    // account.
    return Vector3::Scale(parent_->lossyScale(), localScale_);
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 p, s;
    Quaternion r;
    WorldPlacement(p, r, s);
    return p + r * Vector3::Scale(s, local);
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    Vector3 p, s;
    Quaternion r;
    WorldPlacement(p, r, s);
    // Undoes TransformPoint in reverse: offset, then rotation, then scale. With the origin at x =
    // 10, scale 2 and no rotation, world x = 14 gives (14 - 10) / 2 = 2.
    Vector3 v = Quaternion::Inverse(r) * (world - p);
    // A zero scale flattens the axis, so no local value can be recovered; 0 is returned instead of
    // an infinity.
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}

void Transform::SetPosition(Vector3 world) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quaternion world) {
    // Solves parent * local = world for local, hence the inverse on the left.
    SetLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * world : world);
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
    // A local delta is turned but not scaled, so its length is in world units even under a scaled
    // parent.
    SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::Rotate(Vector3 eulerDegrees, bool worldSpace) {
    Quaternion r = Quaternion::Euler(eulerDegrees);
    // Multiplying on the left turns about the world's axes, on the right about the transform's
    // own.
    if (worldSpace)
        SetRotation(r * rotation());
    else
        SetLocalRotation(localRotation_ * r);
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    Vector3 d = worldTarget - position();
    // A target at the transform's own position gives no direction, so the rotation is left as it
    // is.
    if (d.sqrMagnitude() > 0.0f) SetRotation(Quaternion::LookRotation(d, worldUp));
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

int Transform::GetSiblingIndex() const {
    // Root transforms have no sibling list here, so each of them answers 0.
    if (!parent_) return 0;
    auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // IsChildOf counts a transform as its own child, so this refuses parenting to itself as well
    // as to a descendant. Either would close a loop that the walks up to the root could not leave.
    if (newParent && newParent->IsChildOf(*this)) {
        Log::Error("SetParent: '" + newParent->gameObject().name() + "' is inside '" +
                   owner_->name() + "'; parent left unchanged");
        return;
    }
    SceneObject& self = gameObject();
    // Activity and world placement are read before the link changes, because afterwards they would
    // be worked out through the new parent.
    const bool wasActive = self.activeInHierarchy();
    Vector3 p = position();
    Quaternion r = rotation();
    Vector3 s = lossyScale();
    if (parent_) std::erase(parent_->children_, this);
    // What is watched below moves with this transform to its new parents.
    const std::uint32_t watched = watchers_;
    // An ancestor's count includes what is watched below it. Moving a subtree with 3 watched takes
    // 3 from each old ancestor and, once parent_ has changed, adds 3 to each new one.
    if (watched) {
        for (Transform* t = parent_; t; t = t->parent_)
            t->watchers_ -= watched;
    }
    parent_ = newParent;
    // Only the cached flags change here. The callbacks wait until the end of the method, so they
    // see the finished hierarchy and placement.
    self.RefreshActivity();
    if (watched) {
        for (Transform* t = parent_; t; t = t->parent_)
            t->watchers_ += watched;
    }
    Touch();
    if (parent_) {
        parent_->children_.push_back(this);
        // A child of a surviving object survives with it.
        if (parent_->gameObject().sceneIndex_ == kSurvivingScene) {
            std::vector<SceneObject*> sub;
            CollectSubtree(self, sub);
            for (SceneObject* o : sub)
                o->sceneIndex_ = kSurvivingScene;
        }
    }
    // Without this the local values are kept and the object moves along with its new parent's
    // frame.
    if (worldPositionStays) {
        SetPosition(p);
        SetRotation(r);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
        // World scale 6 under a parent of scale 2 becomes local 3. On an axis where the parent's
        // scale is 0 the old world value is kept, as there is nothing to divide by.
        auto div = [](float a, float b) { return b != 0.0f ? a / b : a; };
        SetLocalScale({div(s.x, ps.x), div(s.y, ps.y), div(s.z, ps.z)});
    }
    const bool nowActive = self.activeInHierarchy();
    if (wasActive && !nowActive) EngineAccess::DeactivateSubtree(self);
    if (!wasActive && nowActive) EngineAccess::ActivateSubtree(self);
}

// Follows names separated by slashes, one level per call, and returns null when a step has no
// match. Inactive children count too. A path ending in a slash, such as "Arm/", finds Arm itself.
Transform* Transform::Find(std::string_view path) const {
    std::string_view head = path, rest;
    if (auto slash = path.find('/'); slash != std::string_view::npos) {
        head = path.substr(0, slash);
        rest = path.substr(slash + 1);
    }
    for (Transform* c : children_) {
        // The first child with the name decides: if the rest of the path is not under it, later
        // siblings of the same name are not tried.
        if (c->gameObject().name() == head) return rest.empty() ? c : c->Find(rest);
    }
    return nullptr;
}

// --- SceneObject ------------------------------------------------------------------------------

SceneObject::SceneObject(std::string name, int sceneIndex)
    : name_(std::move(name)), sceneIndex_(sceneIndex), transform_(this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int l) {
    assert(l >= 0 && l < 32);
    // With assertions compiled out a wrong layer is pulled into range: 40 becomes 31.
    layer_ = std::clamp(l, 0, 31);
    transform_.Touch();
}

// Recomputes the cached flag from the object's own flag and its parent's cached one, then goes on
// downwards. The parent's flag must be right already. No callbacks run here; SetActive and
// SetParent compare the flag before and after and run them.
void SceneObject::RefreshActivity() {
    const Transform* parent = transform_.parent_;
    const bool now = activeSelf_ && (!parent || parent->owner_->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // nothing below can have changed either
    activeInHierarchy_ = now;
    for (Transform* child : transform_.children_)
        child->owner_->RefreshActivity();
}

void SceneObject::SetActive(bool active) {
    // Under an inactive parent activeSelf_ changes but the effective state does not, so neither
    // branch below runs. The new value takes effect once the parent is activated.
    if (activeSelf_ == active) return;
    const bool wasActive = activeInHierarchy();
    activeSelf_ = active;
    RefreshActivity();
    const bool nowActive = activeInHierarchy();
    if (wasActive && !nowActive) EngineAccess::DeactivateSubtree(*this);
    if (!wasActive && nowActive) EngineAccess::ActivateSubtree(*this);
}

const std::string& SceneObject::sceneName() const {
    return sceneIndex_ == kSurvivingScene ? kSurvivingSceneName : W().activeScene;
}

void SceneObject::Attach(std::unique_ptr<Component> c) {
    Component& comp = *c;
    // Owner and class are set before Awake, which may already use them.
    comp.owner_ = this;
    comp.class_ = &component_types::ClassOf(typeid(comp));
    components_.push_back(std::move(c));
    // Watches are told before Awake runs, so code there already finds their flags set.
    if (!component_types::MissWatches().empty()) component_types::TellMissWatches(comp);
    // Inside a builder the object is awoken as a whole when the scope ends.
    if (EngineAccess::IsObjectLive(*this) && activeInHierarchy()) {
        comp.awoken_ = true;
        comp.Awake();
        // Awake may have switched off the component or its object, so the state is checked again
        // before enabling.
        if (comp.enabled_ && !comp.destroyed_ && activeInHierarchy())
            EngineAccess::EnableComponent(comp);
    }
}

SceneObject* SceneObject::Find(std::string_view name) {
    // Goes through the world's list in order and returns the first match. Inactive objects and
    // those marked for destruction are passed over; entries can be null while destroyed objects
    // are being freed.
    for (const auto& o : W().objects)
        if (o && !o->IsDestroyPending() && o->name_ == name && o->activeInHierarchy())
            return o.get();
    return nullptr;
}

SceneObject* SceneObject::FindWithTag(std::string_view tag) {
    for (const auto& o : W().objects)
        if (o && !o->IsDestroyPending() && o->tag_ == tag && o->activeInHierarchy()) return o.get();
    return nullptr;
}

std::vector<SceneObject*> SceneObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<SceneObject*> out;
    for (const auto& o : W().objects)
        if (o && !o->IsDestroyPending() && o->tag_ == tag && o->activeInHierarchy())
            out.push_back(o.get());
    return out;
}

// --- Component --------------------------------------------------------------------------------

Component::~Component() = default;

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (e) {
        // A component that is not awoken yet, or whose object is inactive, only records the flag;
        // AwakenObject reads it later.
        if (awoken_ && !destroyed_ && EngineAccess::IsObjectLive(*owner_) &&
            owner_->activeInHierarchy())
            EngineAccess::EnableComponent(*this);
    } else if (live_) {
        EngineAccess::DisableComponent(*this);
    }
}

// --- lists and lifecycle ----------------------------------------------------------------------

void EngineAccess::ListAdd(ComponentList& list, Component* c) {
    // listIndex_ holds the component's place in each list, or a negative number when it is absent,
    // which makes adding twice harmless and removal possible without a search.
    if (c->listIndex_[list.slot] >= 0) return;
    c->listIndex_[list.slot] = static_cast<int>(list.items.size());
    list.items.push_back(c);
}

void EngineAccess::ListRemove(ComponentList& list, Component* c) {
    int i = c->listIndex_[list.slot];
    if (i < 0) return;
    // The entry is emptied, not erased, so the places of the others stay right until ListCompact.
    // Removing B from A, B, C, D leaves a hole at 1; compacting then moves C to 1 and D to 2 and
    // cuts the list to 3.
    list.items[static_cast<std::size_t>(i)] = nullptr;
    c->listIndex_[list.slot] = -1;
    ++list.holes;
    list.firstHole = std::min(list.firstHole, static_cast<std::size_t>(i));
}

void EngineAccess::ListCompact(ComponentList& list) {
    if (!list.holes) return;
    // What goes is mostly what came last (a bullet): only the members behind the first hole
    // move, so the components before it are not written to (nor read) every frame.
    std::size_t j = list.firstHole;
    for (std::size_t k = list.firstHole, n = list.items.size(); k < n; ++k) {
        Component* c = list.items[k];
        if (!c) continue;
        c->listIndex_[list.slot] = static_cast<int>(j);
        list.items[j++] = c;
    }
    list.items.resize(j);
    list.holes = 0;
    // The largest value means no hole, so the next removal's minimum picks its own place.
    list.firstHole = SIZE_MAX;
}

void EngineAccess::EnableComponent(Component& c) {
    if (c.live_) return;
    World& w = W();
    // Set before OnEnable, so a nested enable returns at once. The lists are joined before it too,
    // so an OnEnable that disables the component takes it off them again.
    c.live_ = true;
    // A component that has not started goes on the starting list alone; the update lists are for
    // started ones.
    if (!c.started_) {
        ListAdd(w.starting, &c);
    } else {
        if (!c.skipUpdate_) ListAdd(w.updating, &c);
        if (!c.skipLateUpdate_) ListAdd(w.lateUpdating, &c);
        if (!c.skipFixedUpdate_) ListAdd(w.fixedUpdating, &c);
    }
    c.OnEnable();
}

void EngineAccess::DisableComponent(Component& c) {
    if (!c.live_) return;
    World& w = W();
    c.live_ = false;
    // It may be on none, one or several of these lists; ListRemove ignores those it is not on.
    ListRemove(w.starting, &c);
    ListRemove(w.updating, &c);
    ListRemove(w.lateUpdating, &c);
    ListRemove(w.fixedUpdating, &c);
    c.OnDisable();
}

void EngineAccess::AwakenObject(SceneObject& o) {
    o.awoken_ = true;
    // Index loop: Awake may add components to this very object.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        // An Awake or OnEnable before this one may have deactivated or destroyed the object.
        // Components not reached keep awoken_ false and get their Awake on a later activation.
        if (!o.activeInHierarchy() || o.IsDestroyPending()) return;
        Component& c = *o.components_[i];
        if (c.destroyed_) continue;
        // Awake runs once in a component's life; a later activation goes straight to enabling.
        if (!c.awoken_) {
            c.awoken_ = true;
            c.Awake();
        }
        if (c.enabled_ && !c.destroyed_ && o.activeInHierarchy()) EnableComponent(c);
    }
}

void EngineAccess::ActivateSubtree(SceneObject& root) {
    // The subtree is copied first because the callbacks may change the hierarchy while it is
    // walked. For the same reason each object's state is checked again at its turn.
    std::vector<SceneObject*> sub;
    CollectSubtree(root, sub);
    for (SceneObject* o : sub) {
        // Objects still under construction are left to EndConstruction.
        if (o->constructing_ || !o->activeInHierarchy() || o->IsDestroyPending()) continue;
        AwakenObject(*o);
    }
}

void EngineAccess::DeactivateSubtree(SceneObject& root) {
    std::vector<SceneObject*> sub;
    CollectSubtree(root, sub);
    for (SceneObject* o : sub) {
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            Component& c = *o->components_[i];
            DisableComponent(c);
            // Routines end with their runner's object; delayed calls do not.
            W().routines.KillAllOf(c);
        }
    }
    // KillAllOf only marks and queues the routines; this destroys their frames, except for one
    // that is executing right now, which stays queued.
    W().routines.FlushFinished();
}

void EngineAccess::EndConstruction() {
    World& w = W();
    // Only the outermost scope awakens objects; an inner one just lowers the count.
    if (--w.constructionDepth > 0) return;
    std::vector<Handle> made;
    // Awake may open scopes of its own and fill the world's list again, so this batch is taken out
    // first. Handles are used because a callback may also destroy objects of the batch.
    made.swap(w.constructed);
    // All marks are cleared before the first Awake. If that one activates a later object of the
    // batch, ActivateSubtree no longer skips it, and the awoken_ test below keeps it from being
    // awoken twice.
    for (Handle h : made)
        if (auto* o = static_cast<SceneObject*>(handles::Resolve(h))) o->constructing_ = false;
    for (Handle h : made) {
        auto* o = static_cast<SceneObject*>(handles::Resolve(h));
        if (o && !o->awoken_ && o->activeInHierarchy() && !o->IsDestroyPending()) AwakenObject(*o);
    }
}

ConstructionScope::ConstructionScope() {
    ++W().constructionDepth;
}
ConstructionScope::~ConstructionScope() {
    EngineAccess::EndConstruction();
}

// --- creating ---------------------------------------------------------------------------------

SceneObject& CreateObject(std::string name, Transform* parent) {
    return EngineAccess::NewObject(std::move(name), parent);
}

SceneObject& EngineAccess::NewObject(std::string name, Transform* parent) {
    World& w = W();
    // A child belongs to its parent's scene, so what is made under a surviving object survives as
    // well.
    int scene = parent ? parent->gameObject().sceneIndex_ : kActiveScene;
    std::unique_ptr<SceneObject> o(new SceneObject(std::move(name), scene));
    SceneObject& ref = *o;
    w.objects.push_back(std::move(o));
    if (parent) {
        // Linked directly, not through SetParent: the new object has no components, so there is no
        // activity change to report.
        ref.transform_.parent_ = parent;
        parent->children_.push_back(&ref.transform_);
        ref.activeInHierarchy_ = parent->owner_->activeInHierarchy_;
    }
    ref.transform_.Touch();
    if (w.constructionDepth > 0) {
        ref.constructing_ = true;
        w.constructed.push_back(ref.GetHandle());
    } else if (ref.activeInHierarchy()) {
        // There are no components to awaken yet, so marking the object is enough; Attach awakens
        // what is added later.
        ref.awoken_ = true;
    }
    return ref;
}

SceneObject& Instantiate(const Template& tmpl, Transform* parent, bool worldPositionStays) {
    // The scope closes after the placement is set, so Awake sees the object in its final place.
    // Inside an outer scope the awakening waits for that one.
    ConstructionScope scope;
    SceneObject& root = CreateObject(tmpl.name, parent);
    if (tmpl.build) tmpl.build(root);
    if (worldPositionStays && parent) {
        Transform& t = root.transform();
        // The placement the builder left as local is taken as world placement. Under a parent at x
        // = 10, unrotated and with scale 1, an object built at x = 1 ends at world x = 1, local x
        // = -9. Scale is not converted.
        Vector3 p = t.localPosition();
        Quaternion r = t.localRotation();
        t.SetPosition(p);
        t.SetRotation(r);
    }
    return root;
}

SceneObject& Instantiate(const Template& tmpl, Vector3 position, Quaternion rotation,
                         Transform* parent) {
    ConstructionScope scope;
    SceneObject& root = CreateObject(tmpl.name, parent);
    if (tmpl.build) tmpl.build(root);
    root.transform().SetPosition(position);
    root.transform().SetRotation(rotation);
    return root;
}

const std::vector<std::unique_ptr<SceneObject>>& AllSceneObjects() {
    return W().objects;
}

void DontDestroyOnLoad(SceneObject& object) {
    EngineAccess::MarkSurviving(object);
}

void EngineAccess::MarkSurviving(SceneObject& object) {
    std::vector<SceneObject*> sub;
    // Starts from the root, so marking a child keeps its whole tree, parents and siblings
    // included.
    CollectSubtree(object.transform().root().gameObject(), sub);
    for (SceneObject* o : sub)
        o->sceneIndex_ = kSurvivingScene;
}

// --- destroying -------------------------------------------------------------------------------

void Destroy(Object* target, float delay) {
    if (!target) return;
    if (delay > 0.0f) {
        World& w = W();
        // Queued by handle, since the target may be gone before its time comes; the handle then
        // resolves to null and the entry is dropped.
        w.delayedDestroy.push({w.time + delay, ++w.destroySeq, target->GetHandle()});
        return;
    }
    EngineAccess::MarkForDestroy(target);
}

void EngineAccess::MarkForDestroy(Object* target) {
    if (target->destroyPending_) return;
    World& w = W();
    if (auto* o = dynamic_cast<SceneObject*>(target)) {
        // The whole subtree is marked at once, so the Find methods stop returning its objects in
        // the same frame. Only the top object is queued, as its subtree is collected again at
        // teardown.
        std::vector<SceneObject*> sub;
        CollectSubtree(*o, sub);
        for (SceneObject* s : sub) {
            s->destroyPending_ = true;
            for (auto& c : s->components_)
                c->destroyPending_ = true;
        }
    } else {
        target->destroyPending_ = true;
    }
    w.pendingDestroy.push_back(target->GetHandle());
}

void EngineAccess::KillRoutinesAndInvokes(Component& c) {
    // Goes further than deactivation, which leaves delayed calls running.
    W().routines.KillAllOf(c);
    for (std::uint32_t slot : c.invokes_)
        CancelInvokeSlot(slot);
    c.invokes_.clear();
}

void EngineAccess::ProcessPendingDestroys() {
    World& w = W();
    // Destroying may destroy more (OnDestroy handlers); go on until nothing is left.
    while (!w.pendingDestroy.empty()) {
        std::vector<Handle> batch;
        // Taken out of the world first, so what the handlers queue forms the next batch and does
        // not change the one being walked.
        batch.swap(w.pendingDestroy);
        std::vector<SceneObject*> doomed;
        for (Handle h : batch) {
            Object* t = handles::Resolve(h);
            if (!t) continue;
            if (auto* o = dynamic_cast<SceneObject*>(t)) {
                CollectSubtree(*o, doomed);
                continue;
            }
            auto* c = static_cast<Component*>(t);
            if (c->destroyed_) continue;
            // Disabling comes first, so OnDisable runs before OnDestroy.
            DisableComponent(*c);
            KillRoutinesAndInvokes(*c);
            // Its routines are finished now, while it exists: a routine's state points at its
            // runner until then.
            w.routines.FlushFinished();
            c->destroyed_ = true;
            // A component that never had its Awake gets no OnDestroy either.
            if (c->awoken_) c->OnDestroy();
            auto& list = c->owner_->components_;
            // Looked up only now, because OnDestroy may have changed the owner's component list.
            // Erasing the entry frees the component.
            auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
            if (it != list.end()) list.erase(it);
        }
        if (doomed.empty()) continue;
        // Torn down in the order they were destroyed (each object before what lies under it),
        // never in the order they happen to sit in memory: what their components do on the
        // way out (leaving the physics world, above all) must not hang on the allocator.
        std::vector<Handle> doomedHandles;
        {
            std::unordered_set<const SceneObject*> seen;
            // An object can turn up twice, as when a child and then its parent are destroyed: B,
            // then A with B below it, gives B, A, B. The first sighting counts, so the order is B,
            // A.
            for (SceneObject* o : doomed)
                if (seen.insert(o).second) doomedHandles.push_back(o->GetHandle());
        }
        // Sorting by address serves the binary search below; the teardown goes by doomedHandles.
        std::sort(doomed.begin(), doomed.end());
        doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
        auto alive = [](Handle h) { return static_cast<SceneObject*>(handles::Resolve(h)); };
        // Every doomed component is disabled and loses its routines before the first OnDestroy
        // below, so no handler meets a neighbour that is still running.
        for (Handle h : doomedHandles)
            if (SceneObject* o = alive(h))
                for (std::size_t i = 0; i < o->components_.size(); ++i) {
                    DisableComponent(*o->components_[i]);
                    KillRoutinesAndInvokes(*o->components_[i]);
                }
        w.routines.FlushFinished();
        for (Handle h : doomedHandles)
            if (SceneObject* o = alive(h))
                for (std::size_t i = 0; i < o->components_.size(); ++i) {
                    Component& c = *o->components_[i];
                    if (c.destroyed_) continue;
                    c.destroyed_ = true;
                    if (c.awoken_) c.OnDestroy();
                }
        // Unhook from the hierarchy, then free.
        for (Handle h : doomedHandles) {
            SceneObject* o = alive(h);
            if (!o) continue;
            Transform& t = o->transform_;
            // Only a parent that stays needs its list corrected; a doomed parent's list is cleared
            // at its own turn.
            if (t.parent_ && !t.parent_->gameObject().destroyPending_)
                std::erase(t.parent_->children_, &t);
            t.parent_ = nullptr;
            t.children_.clear();
            o->activeInHierarchy_ = o->activeSelf_;
        }
        // Found from the back, as what goes is mostly what was made last (a bullet, a tracer),
        // so a frame that frees a few objects does not read the thousands made before them;
        // freed in creation order all the same.
        std::size_t left = 0;
        // Counting what is to be found lets the backward search stop as soon as it has the last
        // one.
        for (SceneObject* o : doomed)
            left += o->destroyPending_ ? 1 : 0;
        std::vector<std::size_t> found;
        for (std::size_t i = w.objects.size(); i-- > 0 && left > 0;) {
            SceneObject* o = w.objects[i].get();
            // The doomed are few and at hand: the objects passed over are not read.
            if (o && std::binary_search(doomed.begin(), doomed.end(), o) && o->destroyPending_) {
                found.push_back(i);
                --left;
            }
        }
        // The indices were gathered from high to low, so this runs from low to high. With doomed
        // objects at 4 and 8, found holds 8, 4; slot 4 is freed first, and closing the holes
        // starts at 4.
        for (auto i = found.rbegin(); i != found.rend(); ++i) {
            // The slot stays as an empty entry, so the remaining indices in found still fit.
            w.objects[*i].reset();
            ++w.objectHoles;
        }
        if (w.objectHoles) {
            // Holes are made only here and closed at once, so none lies before the first one
            // made now: the objects before it are not walked.
            const auto first = w.objects.begin() + static_cast<std::ptrdiff_t>(found.back());
            const auto kept =
                std::remove_if(first, w.objects.end(), [](const auto& p) { return !p; });
            w.objects.erase(kept, w.objects.end());
            w.objectHoles = 0;
        }
    }
}

void EngineAccess::DestroyObjectsWhere(const std::function<bool(const SceneObject&)>& pred) {
    World& w = W();
    for (const auto& o : w.objects)
        if (o && !o->transform_.parent_ && pred(*o)) MarkForDestroy(o.get());
    ProcessPendingDestroys();
}

void EngineAccess::RunDueDelayedDestroys() {
    World& w = W();
    // The small slack keeps rounding in the summed game time from putting a destroy off by a
    // frame.
    while (!w.delayedDestroy.empty() && w.delayedDestroy.top().wake <= w.time + 1e-9) {
        Handle h = w.delayedDestroy.top().target;
        w.delayedDestroy.pop();
        // This only marks; the object is freed by the next ProcessPendingDestroys.
        if (Object* t = handles::Resolve(h)) MarkForDestroy(t);
    }
}

// --- templates --------------------------------------------------------------------------------

void Resources::Register(std::string path, std::string objectName,
                         std::function<void(SceneObject& root)> build) {
    // Registering a path again replaces its Template and frees the old one, so a pointer from Load
    // holds only until then.
    W().templates[std::move(path)] =
        std::make_unique<Template>(Template{std::move(objectName), std::move(build)});
}

const Template* Resources::Load(std::string_view path) {
    auto& t = W().templates;
    auto it = t.find(path);
    if (it == t.end()) {
        Log::Warning("Resources: nothing at '" + std::string(path) + "'");
        return nullptr;
    }
    return it->second.get();
}

bool Resources::Has(std::string_view path) {
    return W().templates.count(path) > 0;
}

std::vector<std::string> Resources::Paths() {
    std::vector<std::string> paths;
    for (const auto& [path, tmpl] : W().templates)
        paths.push_back(path);
    return paths;
}

// --- scenes -----------------------------------------------------------------------------------

void SceneManager::RegisterScene(std::string name, std::function<void()> build) {
    W().sceneBuilders[std::move(name)] = std::move(build);
}

bool SceneManager::HasScene(std::string_view name) {
    return W().sceneBuilders.count(name) > 0;
}

std::vector<std::string> SceneManager::SceneNames() {
    std::vector<std::string> names;
    for (const auto& [name, build] : W().sceneBuilders)
        names.push_back(name);
    return names;
}

void SceneManager::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("LoadScene: no scene called '" + std::string(name) + "'");
        return;
    }
    // Queued, not loaded here: the caller may belong to the scene that is about to be destroyed.
    W().pendingLoads.push_back({std::string(name), nullptr});
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto op = std::make_shared<AsyncOperation>();
    op->sceneName_ = std::string(name);
    if (!HasScene(name)) {
        Log::Error("LoadSceneAsync: no scene called '" + std::string(name) + "'");
        op->isDone_ = true;  // nothing will happen; a waiting loader must not hang
        return op;
    }
    // At least one frame is counted, so progress is never worked out from an empty wait.
    op->framesLeft_ = std::max(1, W().asyncLoadFrames);
    W().asyncLoads.push_back(op);
    return op;
}

void SceneManager::LoadSceneImmediate(std::string_view name) {
    // It frees the old scene's objects before it returns, which code running inside a frame could
    // still be using.
    assert(!Engine::InFrame() && "LoadSceneImmediate is for between frames");
    if (!HasScene(name)) {
        Log::Error("LoadScene: no scene called '" + std::string(name) + "'");
        return;
    }
    EngineAccess::LoadNow(std::string(name));
}

const std::string& SceneManager::GetActiveSceneName() {
    return W().activeScene;
}
void SceneManager::SetAsyncLoadFrames(int frames) {
    W().asyncLoadFrames = std::max(1, frames);
}
Event<const std::string&>& SceneManager::sceneBuilt() {
    return W().sceneBuilt;
}
Event<const std::string&>& SceneManager::sceneLoaded() {
    return W().sceneLoaded;
}

void EngineAccess::LoadNow(const std::string& name) {
    World& w = W();
    // The old scene goes while activeScene still holds its name, so OnDestroy handlers read the
    // name of the scene they belong to.
    DestroyObjectsWhere([](const SceneObject& o) { return o.sceneIndex_ != kSurvivingScene; });
    w.activeScene = name;
    {
        // Raised by hand so that the objects the builder makes are not awoken one by one.
        // sceneBuilt handlers run before the Awakes and can still add or change objects;
        // sceneLoaded comes after EndConstruction.
        ++w.constructionDepth;
        auto it = w.sceneBuilders.find(name);
        if (it != w.sceneBuilders.end() && it->second) it->second();
        w.sceneBuilt.Invoke(name);
        EndConstruction();
    }
    w.sceneLoaded.Invoke(name);
}

void EngineAccess::ProcessSceneLoads() {
    World& w = W();
    for (std::size_t i = 0; i < w.asyncLoads.size();) {
        auto& op = w.asyncLoads[i];
        if (op->framesLeft_ > 0) --op->framesLeft_;
        int total = std::max(1, w.asyncLoadFrames);
        // Progress climbs to 0.9 while waiting and jumps to 1 after the load. With 4 frames in
        // total, 3 left gives 0.9 * (1 - 3/4) = 0.225. If activation is not allowed it rests at
        // 0.9.
        op->progress_ = 0.9f * (1.0f - static_cast<float>(op->framesLeft_) / total);
        if (op->framesLeft_ == 0 && op->allowSceneActivation) {
            // The pending entry takes its own copy of the shared pointer before the erase, which
            // ends the reference op. The index stays put, as the next operation moves into this
            // place.
            w.pendingLoads.push_back({op->sceneName_, op});
            w.asyncLoads.erase(w.asyncLoads.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    while (!w.pendingLoads.empty()) {
        // Moved out before loading, because building a scene may call LoadScene and grow this
        // list. Such loads are carried out in the same loop, in the order they were asked for.
        PendingLoad load = std::move(w.pendingLoads.front());
        w.pendingLoads.erase(w.pendingLoads.begin());
        LoadNow(load.name);
        if (load.op) {
            load.op->progress_ = 1.0f;
            load.op->isDone_ = true;
        }
        // Destroys requested while the scene was built or awoken are finished before the next load
        // starts.
        ProcessPendingDestroys();
    }
}

}  // namespace sable
