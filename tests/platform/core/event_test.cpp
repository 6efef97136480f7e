/*
 * Checks that a subscription lasts as long as its handle and no longer. Subscribe returns a handle
 * that removes its handler when it is reset, overwritten or destroyed. The handle may outlive the
 * event, and may be reset while the event is being raised.
 */
#include "platform/core/event.h"

#include <gtest/gtest.h>

#include <string>

namespace sable {
namespace {

// log is borrowed, so the string must outlive the listener.
struct Listener {
    std::string* log;
    char mark;
    void On(int v) { *log += mark + std::to_string(v); }
};

TEST(SubscriptionTest, HandlersRunInSubscriptionOrderAndLeaveWhenTheirHandleGoes) {
    Event<int> ev;
    std::string log;
    Listener a{&log, 'a'}, b{&log, 'b'};
    Subscriptions subs;
    subs += ev.Subscribe(&a, &Listener::On);
    {
        Subscription inner = ev.Subscribe(&b, &Listener::On);
        ev.Invoke(1);
        EXPECT_TRUE(inner.active());
    }
    ev.Invoke(2);
    subs.Reset();
    ev.Invoke(3);
    EXPECT_EQ(log, "a1b1a2");
    EXPECT_FALSE(ev.HasHandlers());
}

TEST(SubscriptionTest, AHandleOutlivingItsEventIsHarmless) {
    Subscription s;
    {
        Event<int> ev;
        s = ev.Subscribe([](int) {});
        EXPECT_TRUE(s.active());
    }
    EXPECT_FALSE(s.active());
    s.Reset();  // must not touch the destroyed event
}

TEST(SubscriptionTest, AHandlerResettingItsOwnHandleWhileRaisedFinishesTheRaise) {
    Event<> ev;
    int calls = 0;
    Subscription self;
    self = ev.Subscribe([&] {
        ++calls;
        self.Reset();
    });
    Subscription other = ev.Subscribe([&] { ++calls; });
    ev.Invoke();
    ev.Invoke();
    // The first raise runs both handlers, because the reset does not cut it short; the second
    // reaches only other: 2 + 1 = 3.
    EXPECT_EQ(calls, 3);
}

TEST(SubscriptionTest, MovingAHandleMovesTheHandler) {
    Event<> ev;
    int calls = 0;
    Subscription a = ev.Subscribe([&] { ++calls; });
    Subscription b = std::move(a);
    EXPECT_FALSE(a.active());
    ev.Invoke();
    // Assigning an empty handle drops the subscription held by b.
    b = Subscription();
    ev.Invoke();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace sable
