/*
 * Checks that handlers run in the order they were added and stay joined only while their
 * Subscription token holds them. Resetting, destroying or overwriting a token removes its handler.
 */
#include "game/util/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using game::Event;

TEST(EventTest, HandlersRunInJoiningOrderAndLeaveWithTheirToken) {
    Event event;
    std::vector<int> calls;
    Event::Subscription a = event.Add([&] { calls.push_back(1); });
    auto b = std::make_unique<Event::Subscription>(event.Add([&] { calls.push_back(2); }));
    Event::Subscription c = event.Add([&] { calls.push_back(3); });
    event.Raise();
    b.reset();
    // The move carries the registration along, so handler 3 still runs exactly once in the second
    // raise.
    Event::Subscription moved = std::move(c);
    event.Raise();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 1, 3}));
    EXPECT_EQ(event.handlerCount(), 2u);
    moved.Reset();
    a = Event::Subscription();
    EXPECT_FALSE(event.hasHandlers());
}

TEST(EventTest, JoiningAndLeavingDuringARaise) {
    Event event;
    std::vector<std::string> calls;
    Event::Subscription late, victim;
    Event::Subscription first = event.Add([&] {
        calls.push_back("first");
        // The victim loses its place before its turn in this same raise, so it never runs.
        victim.Reset();
        // A handler added mid-raise first runs in the next raise; the active() check stops that
        // raise from adding another.
        if (!late.active()) late = event.Add([&] { calls.push_back("late"); });
    });
    victim = event.Add([&] { calls.push_back("victim"); });
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(EventTest, ATokenMayOutliveItsEvent) {
    Event::Subscription token;
    {
        Event event;
        token = event.Add([] {});
        EXPECT_TRUE(token.active());
    }
    EXPECT_FALSE(token.active());
    token.Reset();  // nothing left to leave
}

}  // namespace
