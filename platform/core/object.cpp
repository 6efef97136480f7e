#include "platform/core/object.h"

#include <vector>

namespace sable {
namespace {
struct Slot {
    Object* target = nullptr;
    std::uint32_t generation = 1;
};
// Slot 0 stays unused so that a default Handle never resolves.
std::vector<Slot>& Slots() {
    static std::vector<Slot> slots(1);
    return slots;
}
std::vector<std::uint32_t>& FreeSlots() {
    static std::vector<std::uint32_t> free;
    return free;
}
}  // namespace

namespace handles {
Handle Allocate(Object* target) {
    auto& slots = Slots();
    auto& free = FreeSlots();
    std::uint32_t index;
    if (!free.empty()) {
        index = free.back();
        free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots.size());
        slots.emplace_back();
    }
    slots[index].target = target;
    return {index, slots[index].generation};
}

void Release(Handle handle) {
    auto& slots = Slots();
    if (handle.index == 0 || handle.index >= slots.size()) return;
    Slot& s = slots[handle.index];
    if (s.generation != handle.generation) return;
    s.target = nullptr;
    if (++s.generation == 0) s.generation = 1;
    FreeSlots().push_back(handle.index);
}

Object* Resolve(Handle handle) {
    const auto& slots = Slots();
    if (handle.index >= slots.size()) return nullptr;
    const Slot& s = slots[handle.index];
    return s.generation == handle.generation ? s.target : nullptr;
}
}  // namespace handles

Object::Object() : handle_(handles::Allocate(this)) {}
Object::~Object() {
    handles::Release(handle_);
}

}  // namespace sable
