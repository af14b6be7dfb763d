// LayerMask: a set of the 32 object layers (GameObject::layer, 0..31), one bit per layer.
//
// Contract:
// - Bit n stands for layer n. Scene files write a mask as its number (256 is layer 8 alone,
//   4294967295 every layer); LayerMaskOf builds one in code.
// - A layer outside 0..31 belongs to no mask.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace platform {

enum class LayerMask : uint32_t { Nothing = 0, Everything = 0xFFFFFFFFu };

constexpr LayerMask operator|(LayerMask a, LayerMask b) {
    return static_cast<LayerMask>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr LayerMask operator&(LayerMask a, LayerMask b) {
    return static_cast<LayerMask>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr LayerMask operator~(LayerMask a) { return static_cast<LayerMask>(~static_cast<uint32_t>(a)); }

// The mask of the given layers.
constexpr LayerMask LayerMaskOf(std::initializer_list<int> layers) {
    uint32_t bits = 0;
    for (int layer : layers)
        if (layer >= 0 && layer < 32) bits |= 1u << layer;
    return static_cast<LayerMask>(bits);
}
constexpr LayerMask LayerMaskOf(int layer) { return LayerMaskOf({layer}); }

constexpr bool InMask(LayerMask mask, int layer) {
    return layer >= 0 && layer < 32 && (static_cast<uint32_t>(mask) >> layer & 1u) != 0;
}

}  // namespace platform
