// MarkerTrail: a character's trail, oldest mark first, in a fixed ring so recording never allocates.
//
// Contract: it behaves as a list that is cut to its newest kKeep marks whenever a push makes it reach
// kCutAt marks, so it never holds more than kCutAt - 1 (300) marks. Index 0 is the oldest mark, size() - 1
// the newest. The ring holds kCutAt slots: a push that would make kCutAt marks first lands, then the
// oldest size() - kKeep are dropped by moving the start, with no copying.
//
// Storage: a trail takes its ring when it is made and gives it back when it goes; nothing is allocated
// in between. Rings come from a pool, kBlockRings to a block, the block holding slot s of all its rings
// side by side. A crowd's members record once a step each, usually at the same slot, so a step's writes
// land next to each other instead of one to every 8 KB, and the members' own objects, with no ring
// inside them, lie close together too. Copies copy the marks into a ring of their own.
#pragma once

#include <cstddef>

#include "game/runner/marker.h"

namespace game {

class MarkerTrail {
public:
    static constexpr int kCutAt = 301;
    static constexpr int kKeep = 250;
    static constexpr int kBlockRings = 64;

    MarkerTrail();
    ~MarkerTrail();
    MarkerTrail(const MarkerTrail& other);
    MarkerTrail& operator=(const MarkerTrail& other);

    int size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const Marker& operator[](int index) const { return ring_[Slot(index) * kBlockRings]; }
    const Marker& back() const { return (*this)[count_ - 1]; }

    void push_back(const Marker& marker) { push_back(marker.position, marker.rotation); }
    void push_back(const glm::vec3& position, const glm::quat& rotation) {
        Marker& slot = ring_[Slot(count_) * kBlockRings];
        slot.position = position;
        slot.rotation = rotation;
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

    int start_ = 0;
    int count_ = 0;
    Marker* ring_;  // slot s at ring_[s * kBlockRings]
    void* block_;   // the pool's block the ring belongs to
};

}  // namespace game
