#include "platform/core/object.h"

namespace sable {
namespace {
// Constant-initialised like the table, so objects destroyed at exit can still give slots back.
constinit std::vector<std::uint32_t> freeSlots;
}  // namespace

namespace handles {
Handle Allocate(Object* target) {
    auto& slots = table;
    if (slots.empty()) slots.emplace_back();  // slot 0: never handed out
    auto& free = freeSlots;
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
    auto& slots = table;
    if (handle.index == 0 || handle.index >= slots.size()) return;
    Slot& s = slots[handle.index];
    if (s.generation != handle.generation) return;
    s.target = nullptr;
    if (++s.generation == 0) s.generation = 1;
    freeSlots.push_back(handle.index);
}
}  // namespace handles

Object::Object() : handle_(handles::Allocate(this)) {}
Object::~Object() {
    handles::Release(handle_);
}

}  // namespace sable
