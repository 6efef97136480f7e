// Ordered multicast events: the game's event hubs and the UI's listener lists.
//
// Handlers are added and removed the way the game's hubs subscribe on enable and unsubscribe on
// disable: a member handler is identified by its object and method, so `Remove(this,
// &C::Handler)` undoes `Add(this, &C::Handler)`. Raising calls the handlers in the order they
// were added; handlers added while the event is being raised wait for the next raise, handlers
// removed meanwhile are skipped.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <utility>

namespace sable {

template <class... Args>
class Event {
public:
    using Function = std::function<void(Args...)>;

    // Adds a member handler. Adding the same (object, method) twice calls it twice, as the
    // game's delegates do.
    template <class C>
    void Add(C* owner, void (C::*method)(Args...)) {
        handlers_.push_back(
            {owner, MethodKey(method), [owner, method](Args... a) { (owner->*method)(a...); }});
    }
    // Removes the last added entry for (object, method); does nothing when there is none.
    template <class C>
    void Remove(C* owner, void (C::*method)(Args...)) {
        RemoveKey(owner, MethodKey(method));
    }
    // Adds a free handler; the returned id removes it.
    std::size_t Add(Function fn) {
        std::size_t id = ++lastId_;
        handlers_.push_back({nullptr, Key{id, 0, 0}, std::move(fn)});
        return id;
    }
    void Remove(std::size_t id) { RemoveKey(nullptr, Key{id, 0, 0}); }
    // Removes every handler that `owner` added.
    void RemoveAll(const void* owner) {
        for (auto& h : handlers_)
            if (h.owner == owner && h.alive) Kill(h);
        Compact();
    }

    bool HasHandlers() const {
        for (const auto& h : handlers_)
            if (h.alive) return true;
        return false;
    }
    std::size_t HandlerCount() const {
        std::size_t n = 0;
        for (const auto& h : handlers_)
            n += h.alive ? 1 : 0;
        return n;
    }
    void Clear() {
        for (auto& h : handlers_)
            Kill(h);
        Compact();
    }

    void Invoke(Args... args) {
        ++raising_;
        const std::size_t n = handlers_.size();
        for (std::size_t i = 0; i < n; ++i) {
            // A handler that removes itself only clears `alive`, so the function stays intact
            // while it runs.
            if (handlers_[i].alive) handlers_[i].fn(args...);
        }
        --raising_;
        Compact();
    }
    void operator()(Args... args) { Invoke(args...); }

private:
    struct Key {
        std::size_t a = 0, b = 0, c = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Entry {
        const void* owner;
        Key key;
        Function fn;
        bool alive = true;
    };
    template <class M>
    static Key MethodKey(M method) {
        static_assert(sizeof(M) <= sizeof(Key));
        Key k;
        std::memcpy(static_cast<void*>(&k), &method, sizeof(M));
        return k;
    }
    void RemoveKey(const void* owner, Key key) {
        for (auto it = handlers_.rbegin(); it != handlers_.rend(); ++it) {
            if (it->alive && it->owner == owner && it->key == key) {
                Kill(*it);
                break;
            }
        }
        Compact();
    }
    void Kill(Entry& e) {
        e.alive = false;
        dirty_ = true;
    }
    void Compact() {
        if (raising_ || !dirty_) return;
        std::erase_if(handlers_, [](const Entry& e) { return !e.alive; });
        dirty_ = false;
    }

    std::deque<Entry> handlers_;  // stable elements: a running handler may add another
    std::size_t lastId_ = 0;
    int raising_ = 0;
    bool dirty_ = false;
};

}  // namespace sable
