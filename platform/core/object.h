// Identity of engine objects and the weak references the game holds to them.
//
// Every scene object and component owns a slot in one handle table; a `Ref<T>` remembers the
// slot and its generation, so once the target is destroyed the reference reads empty ("a
// destroyed one counts as none") instead of dangling.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace sable {

struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 never names a live object
    friend constexpr bool operator==(Handle, Handle) = default;
};

class Object;

// The table behind every Handle. Internal to the engine; game code uses Ref<T>.
namespace handles {
Handle Allocate(Object* target);
void Release(Handle handle);

struct Slot {
    Object* target = nullptr;
    std::uint32_t generation = 1;
};
// Constant-initialised, so it exists before any object and outlives every one; slot 0 stays
// unused so that a default Handle never resolves. Only Allocate and Release change it.
inline constinit std::vector<Slot> table;

// The live object behind `handle`, or nullptr once it is destroyed. O(1), and inline: every
// Ref read goes through here.
inline Object* Resolve(Handle handle) {
    if (handle.index >= table.size()) return nullptr;
    const Slot& s = table[handle.index];
    return s.generation == handle.generation ? s.target : nullptr;
}
}  // namespace handles

// Base of scene objects and components: a name and a handle.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Handle GetHandle() const { return handle_; }
    // True once Destroy() was called on it (or on what owns it); the object itself goes away at
    // the end of the frame, and references read empty from then on.
    bool IsDestroyPending() const { return destroyPending_; }

private:
    friend class Engine;
    friend struct EngineAccess;
    friend class SceneObject;
    Handle handle_;
    bool destroyPending_ = false;
};

// A weak reference. Reads as empty (nullptr, false) once the target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->GetHandle() : Handle{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        Object* o = handles::Resolve(handle_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { handle_ = {}; }
    Handle GetHandle() const { return handle_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

private:
    Handle handle_;
};

}  // namespace sable
