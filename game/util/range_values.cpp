/*
 * Turns stored spans into concrete numbers: random draws, interpolation and its reverse, and text.
 * Fractions pass through one clamp, integer sums through one saturating narrowing, and both vector
 * families share the same draw helpers. The min-range types work out their upper end when asked,
 * so a changed start moves that end too.
 */
#include "game/util/range_values.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/core/random.h"

namespace game {

using platform::Random;

namespace {
float Clamp01(float t) { return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t; }

// Narrows a 64-bit result to the nearest int: 2147483000 + 1000 becomes 2147483647.
int Saturate(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Each draw its own statement: the order of the draws is part of what a seed replays.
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
}  // namespace

float MinMaxFloat::random() const { return Random::Range(min, max); }

float MinMaxFloat::Lerp(float value) const { return min + Clamp01(value) * (max - min); }

float MinMaxFloat::Scale(float value) const {
    // Handled first because the division below would be by zero. A reversed span does work there:
    // from 10 to 0, the value 7.5 gives -2.5 / -10 = 0.25.
    if (max == min) return value > min ? 1.0f : 0.0f;
    return Clamp01((value - min) / (max - min));
}

std::string MinMaxFloat::ToString() const { return fmt::format("{} - {}", min, max); }

float MinMaxInt::range() const { return static_cast<float>(static_cast<int64_t>(max) - static_cast<int64_t>(min)); }

int MinMaxInt::random() const { return Random::Range(min, max); }

std::string MinMaxInt::ToString() const { return fmt::format("{} - {}", min, max); }

glm::vec2 MinMaxVector2::random() const { return Draw(min, max); }

glm::vec3 MinMaxVector3::random() const { return Draw(min, max); }

float MinRangeFloat::random() const { return useRange ? Random::Range(min, min + range) : min; }

// The length is taken back from the rounded upper end: with min 1e8 and range 1 the float sum
// stays 1e8, so the result is min.
float MinRangeFloat::Lerp(float value) const { return min + Clamp01(value) * ((min + range) - min); }

std::string MinRangeFloat::ToString() const { return fmt::format("{} - {}", min, range); }

int MinRangeInt::max() const { return Saturate(static_cast<int64_t>(min) + range); }

// Stores a length, not an end: with min 5, setMax(12) leaves range at 7. useRange is untouched.
void MinRangeInt::setMax(int value) { range = Saturate(static_cast<int64_t>(value) - min); }

int MinRangeInt::random() const { return useRange ? Random::Range(min, max()) : min; }

std::string MinRangeInt::ToString() const { return fmt::format("{} - {}", min, range); }

glm::vec2 MinRangeVector2::random() const { return useRange ? Draw(min, min + range) : min; }

glm::vec3 MinRangeVector3::random() const { return useRange ? Draw(min, min + range) : min; }

}  // namespace game
