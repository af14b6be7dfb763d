// MarkerTrail: a character's trail, oldest mark first, in a fixed ring so recording never allocates.
//
// Contract: it behaves as a list that is cut to its newest kKeep marks whenever a push makes it reach
// kCutAt marks, so it never holds more than kCutAt - 1 (300) marks. Index 0 is the oldest mark, size() - 1
// the newest. The ring holds kCutAt slots: a push that would make kCutAt marks first lands, then the
// oldest size() - kKeep are dropped by moving the start, with no copying.
#pragma once

#include <array>
#include <cstddef>

#include "game/runner/marker.h"

namespace game {

class MarkerTrail {
public:
    static constexpr int kCutAt = 301;
    static constexpr int kKeep = 250;

    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Marker& operator[](int index) const { return slots_[Slot(index)]; }
    const Marker& back() const { return (*this)[count_ - 1]; }

    void push_back(const Marker& marker) {
        slots_[Slot(count_)] = marker;
        ++count_;
        if (count_ >= kCutAt) {
            start_ = static_cast<int>(Slot(count_ - kKeep));
            count_ = kKeep;
        }
    }
    // Removes the newest `count` marks; fewer marks than that empties the trail.
    void PopNewest(int count) { count_ = count >= count_ ? 0 : count_ - (count > 0 ? count : 0); }
    void clear() {
        start_ = 0;
        count_ = 0;
    }

private:
    // start_ and index both lie in [0, kCutAt], so one subtraction wraps their sum.
    size_t Slot(int index) const {
        int slot = start_ + index;
        if (slot >= kCutAt) slot -= kCutAt;
        return static_cast<size_t>(slot);
    }

    // The bookkeeping sits before the slots, on the cache line of the owner's own fields, so a push
    // touches that line and the one slot it writes.
    int start_ = 0;
    int count_ = 0;
    std::array<Marker, kCutAt> slots_{};
};

}  // namespace game
