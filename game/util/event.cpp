#include "game/util/event.h"

#include <algorithm>

namespace game {

Event::Subscription Event::Add(std::function<void()> handler) {
    Handlers& h = *handlers_;
    if (!handler) return {};
    uint64_t id = h.nextId++;
    h.list.push_back({id, std::move(handler)});
    ++h.live;
    return Subscription(handlers_, id);
}

void Event::Subscription::Reset() {
    if (id == 0) return;
    if (auto h = handlers.lock()) Event::Remove(*h, id);
    handlers.reset();
    id = 0;
}

void Event::Remove(Handlers& h, uint64_t id) {
    auto it = std::find_if(h.list.begin(), h.list.end(), [id](const Handler& x) { return x.id == id; });
    if (it == h.list.end()) return;
    --h.live;
    if (h.raising > 0) {
        // A raise is walking the list: leave a hole for it to skip and sweep it afterwards.
        it->id = 0;
        it->call = nullptr;
        h.holes = true;
    } else {
        h.list.erase(it);
    }
}

void Event::Raise() {
    // Held for the whole raise, so a handler that destroys the event's owner cannot pull the list away.
    std::shared_ptr<Handlers> keep = handlers_;
    Handlers& h = *keep;
    const size_t count = h.list.size();  // handlers added by a handler wait for the next raise
    ++h.raising;
    for (size_t i = 0; i < count && i < h.list.size(); ++i) {
        if (h.list[i].id == 0) continue;
        // A copy: the handler may add to the list, which can move the stored function.
        std::function<void()> call = h.list[i].call;
        call();
    }
    if (--h.raising == 0 && h.holes) {
        std::erase_if(h.list, [](const Handler& x) { return x.id == 0; });
        h.holes = false;
    }
}

}  // namespace game
