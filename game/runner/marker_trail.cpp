#include "game/runner/marker_trail.h"

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace game {

namespace {

// kBlockRings rings, slot-major: slot s of ring r is slots[s * kBlockRings + r].
struct RingBlock {
    std::unique_ptr<Marker[]> slots{new Marker[static_cast<size_t>(MarkerTrail::kCutAt) * MarkerTrail::kBlockRings]};
    uint64_t used = 0;  // a bit a ring
};
static_assert(MarkerTrail::kBlockRings == 64, "a block's use is one 64-bit mask");

// Main thread only, like the objects that own the trails. Made once and never destroyed, so a trail
// that outlives the other statics at exit can still give its ring back.
class RingPool {
public:
    static RingPool& Get() {
        static RingPool* pool = new RingPool;
        return *pool;
    }

    Marker* Take(RingBlock*& block) {
        // The first block with room: rings are handed out in order, so trails made one after another
        // sit side by side.
        for (size_t i = firstWithRoom_; i < blocks_.size(); ++i) {
            if (~blocks_[i]->used == 0) continue;
            firstWithRoom_ = i;
            return TakeFrom(*blocks_[i], block);
        }
        blocks_.push_back(std::make_unique<RingBlock>());
        firstWithRoom_ = blocks_.size() - 1;
        return TakeFrom(*blocks_.back(), block);
    }

    void Give(RingBlock* block, const Marker* ring) {
        const int r = static_cast<int>(ring - block->slots.get());
        block->used &= ~(uint64_t{1} << r);
        size_t i = 0;
        while (blocks_[i].get() != block) ++i;
        if (block->used == 0 && blocks_.size() > 1) {
            // An empty block goes back to the heap, so a crowd that is gone keeps no memory; the last
            // one stays, so one trail made and dropped over and over does not make a block each time.
            blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(i));
            if (firstWithRoom_ > i) --firstWithRoom_;
        } else if (i < firstWithRoom_) {
            firstWithRoom_ = i;
        }
    }

private:
    static Marker* TakeFrom(RingBlock& from, RingBlock*& block) {
        const int r = std::countr_one(from.used);
        from.used |= uint64_t{1} << r;
        block = &from;
        return from.slots.get() + r;
    }

    std::vector<std::unique_ptr<RingBlock>> blocks_;
    size_t firstWithRoom_ = 0;
};

}  // namespace

MarkerTrail::MarkerTrail() {
    RingBlock* block = nullptr;
    ring_ = RingPool::Get().Take(block);
    block_ = block;
}

MarkerTrail::~MarkerTrail() { RingPool::Get().Give(static_cast<RingBlock*>(block_), ring_); }

MarkerTrail::MarkerTrail(const MarkerTrail& other) : MarkerTrail() { *this = other; }

MarkerTrail& MarkerTrail::operator=(const MarkerTrail& other) {
    if (this == &other) return *this;
    clear();
    for (int i = 0; i < other.size(); ++i) push_back(other[i]);
    return *this;
}

}  // namespace game
