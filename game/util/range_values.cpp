/*
 * Implements the out-of-line parts of the span templates: random draws, which all end in the
 * shared random source, integer arithmetic that clamps at the int limits, and the text forms.
 */
#include "game/util/range_values.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/core/random.h"

namespace game {

using platform::Random;

namespace range_detail {

float Draw(float from, float to) { return Random::Range(from, to); }
int Draw(int from, int to) { return Random::Range(from, to); }

// Each draw its own statement, so the axes are drawn in order whatever the compiler does.
glm::vec2 Draw(glm::vec2 from, glm::vec2 to) {
    glm::vec2 r;
    r.x = Random::Range(from.x, to.x);
    r.y = Random::Range(from.y, to.y);
    return r;
}
glm::vec3 Draw(glm::vec3 from, glm::vec3 to) {
    glm::vec3 r;
    r.x = Random::Range(from.x, to.x);
    r.y = Random::Range(from.y, to.y);
    r.z = Random::Range(from.z, to.z);
    return r;
}

namespace {
// The narrowing cast is lossless because the clamp comes first.
int Saturate(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

// Widening one operand makes the whole addition 64-bit, so it cannot overflow before the clamp:
// 2147483647 + 1 gives 2147483648, which returns as 2147483647.
int SaturatingSum(int a, int b) { return Saturate(static_cast<int64_t>(a) + b); }
int SaturatingDifference(int a, int b) { return Saturate(static_cast<int64_t>(a) - b); }

}  // namespace range_detail

template <class T>
std::string MinMax<T>::ToString() const requires(!range_detail::Vector<T>) {
    return fmt::format("{} - {}", min, max);
}

// Start 2 with length 3 prints "2 - 3", though its upper end is 5.
template <class T>
std::string MinRange<T>::ToString() const requires(!range_detail::Vector<T>) {
    return fmt::format("{} - {}", min, range);
}

// The bodies are visible only here, so another scalar type needs its own instantiation or its
// callers fail to link.
template std::string MinMax<float>::ToString() const;
template std::string MinMax<int>::ToString() const;
template std::string MinRange<float>::ToString() const;
template std::string MinRange<int>::ToString() const;

}  // namespace game
