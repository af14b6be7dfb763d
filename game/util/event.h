// Event: a list of handlers without arguments that anyone can join and that is raised as a whole
// (the swipe events are four of them, shared by the whole program).
//
// Joining hands back a Subscription, a move-only token that leaves the list when it is reset or
// destroyed, so a component that holds its token as a member can never be called after it is gone.
// Tokens and events may die in either order. Raising calls the handlers in the order they joined;
// handlers may join, leave or raise again while it runs: one that joins during a raise is first called
// by the next raise, one that leaves is never called again. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace game {

class Event {
    struct Handler {
        uint64_t id = 0;
        std::function<void()> call;
    };
    struct Handlers {
        std::vector<Handler> list;
        uint64_t nextId = 1;
        int raising = 0;
        bool holes = false;
        size_t live = 0;
    };

public:
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept : handlers(std::move(other.handlers)), id(other.id) {
            other.id = 0;
        }
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                Reset();
                handlers = std::move(other.handlers);
                id = other.id;
                other.id = 0;
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { Reset(); }

        // Leaves the event (nothing when already out).
        void Reset();
        bool active() const { return id != 0 && !handlers.expired(); }

    private:
        friend class Event;
        Subscription(std::weak_ptr<Handlers> h, uint64_t i) : handlers(std::move(h)), id(i) {}
        std::weak_ptr<Handlers> handlers;
        uint64_t id = 0;
    };

    Event() : handlers_(std::make_shared<Handlers>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription Add(std::function<void()> handler);
    bool hasHandlers() const { return handlers_->live > 0; }
    size_t handlerCount() const { return handlers_->live; }
    void Raise();

private:
    static void Remove(Handlers& h, uint64_t id);
    std::shared_ptr<Handlers> handlers_;
};

}  // namespace game
