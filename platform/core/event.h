// Ordered multicast events: the game's event hubs and the UI's listener lists.
//
// Components subscribe on enable and let go on disable through `Subscription` handles:
//
//   void Enemy_Animation::OnEnable() {
//       subscriptions_ += master->EventEnemyDie.Subscribe(this, &Enemy_Animation::DisableAnimator);
//   }
//   void Enemy_Animation::OnDisable() { subscriptions_.Reset(); }
//
// A handle removes its handler when it is reset, reassigned or destroyed, and does nothing when
// the event went first, so a forgotten unsubscribe can never leave a handler pointing at a
// destroyed component. Raising calls the handlers in the order they were added; handlers added
// while the event is being raised wait for the next raise, handlers removed meanwhile are
// skipped. The lower-level `Add`/`Remove` pairs stay for code that is not a component.
#pragma once

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace sable {

// Owns one handler on one event; move-only. Transient state of a component: never stored in
// another object.
class Subscription {
public:
    Subscription() = default;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& o) noexcept
        : anchor_(std::move(o.anchor_)), remove_(o.remove_), id_(o.id_) {
        o.remove_ = nullptr;
    }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            anchor_ = std::move(o.anchor_);
            remove_ = o.remove_;
            id_ = o.id_;
            o.remove_ = nullptr;
        }
        return *this;
    }
    ~Subscription() { Reset(); }

    // Removes the handler now; afterwards the handle is empty.
    void Reset() {
        if (remove_) {
            if (auto event = anchor_.lock()) remove_(*event, id_);
        }
        anchor_.reset();
        remove_ = nullptr;
    }
    bool active() const { return remove_ && !anchor_.expired(); }

private:
    template <class...>
    friend class Event;
    using RemoveFn = void (*)(void* event, std::size_t id);
    Subscription(std::weak_ptr<void*> anchor, RemoveFn remove, std::size_t id)
        : anchor_(std::move(anchor)), remove_(remove), id_(id) {}

    std::weak_ptr<void*> anchor_;  // expires with the event
    RemoveFn remove_ = nullptr;
    std::size_t id_ = 0;
};

// A component's handles, reset together on disable.
class Subscriptions {
public:
    Subscriptions& operator+=(Subscription s) {
        items_.push_back(std::move(s));
        return *this;
    }
    // Removes every handler, newest first.
    void Reset() {
        while (!items_.empty()) items_.pop_back();
    }
    bool empty() const { return items_.empty(); }

private:
    std::vector<Subscription> items_;
};

template <class... Args>
class Event {
public:
    using Function = std::function<void(Args...)>;

    Event() = default;
    // A copy has the same handlers, but handles taken on the original watch only the original.
    Event(const Event& o) : handlers_(o.handlers_), lastId_(o.lastId_) {}
    Event& operator=(const Event& o) {
        handlers_ = o.handlers_;
        lastId_ = o.lastId_;
        return *this;
    }
    ~Event() = default;

    // Adds a member handler held by the returned handle.
    template <class C>
    [[nodiscard]] Subscription Subscribe(C* owner, void (C::*method)(Args...)) {
        return Subscribe([owner, method](Args... a) { (owner->*method)(a...); });
    }
    // Adds a free handler held by the returned handle.
    [[nodiscard]] Subscription Subscribe(Function fn) {
        std::size_t id = Add(std::move(fn));
        if (!anchor_) anchor_ = std::make_shared<void*>(this);
        return Subscription(anchor_, &Event::RemoveById, id);
    }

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

    static void RemoveById(void* event, std::size_t id) { static_cast<Event*>(event)->Remove(id); }

    std::shared_ptr<void*> anchor_;  // what handles watch to know the event still exists
    std::deque<Entry> handlers_;  // stable elements: a running handler may add another
    std::size_t lastId_ = 0;
    int raising_ = 0;
    bool dirty_ = false;
};

}  // namespace sable
