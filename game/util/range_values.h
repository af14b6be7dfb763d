// Range values: small spans of numbers and vectors that components hold and the scene fills in.
//
// Two shapes, each for float, int, vec2 and vec3: MinMax<T> holds both ends; MinRange<T> holds a start,
// a length and whether the length is used. The names the components and tests use (MinMaxFloat,
// MinRangeInt, ...) are aliases of these. All are plain values with all-zero defaults, and nothing
// checks their ends: min may exceed max and a range may be negative. Random draws come from the shared
// platform::Random source: float draws include both ends, integer draws run from the lower end up to
// but not including the upper one (the lower end when the span is empty), vectors draw x, then y, then
// z. Integer sums and differences saturate at the int limits instead of wrapping. Only the text forms
// allocate.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <type_traits>

namespace game {

namespace range_detail {
// One draw per axis, in axis order: the order of the draws is part of what a seed replays.
float Draw(float from, float to);
int Draw(int from, int to);
glm::vec2 Draw(glm::vec2 from, glm::vec2 to);
glm::vec3 Draw(glm::vec3 from, glm::vec3 to);

inline float Clamp01(float t) { return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t; }
// a + b and a - b in 64 bits, brought back into the int range.
int SaturatingSum(int a, int b);
int SaturatingDifference(int a, int b);

template <class T>
concept Vector = std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3>;
}  // namespace range_detail

template <class T>
struct MinMax {
    T min = T(0);
    T max = T(0);

    MinMax() = default;
    MinMax(T newmin, T newmax) : min(newmin), max(newmax) {}

    // An int span is read as a float taken from the 64-bit difference, so spans wider than an int
    // still read right.
    auto range() const {
        if constexpr (std::is_same_v<T, int>)
            return static_cast<float>(static_cast<long long>(max) - static_cast<long long>(min));
        else
            return max - min;
    }
    T random() const { return range_detail::Draw(min, max); }

    T Mid() const requires std::is_same_v<T, float> { return (min + max) * 0.5f; }
    T LerpUnclamped(float value) const requires(!std::is_same_v<T, int>) { return min + (max - min) * value; }
    // A number's span stops at its ends; a vector's is followed past them, which is what the
    // components moving along one want.
    T Lerp(float value) const requires(!std::is_same_v<T, int>) {
        if constexpr (range_detail::Vector<T>)
            return LerpUnclamped(value);
        else
            return min + range_detail::Clamp01(value) * (max - min);
    }
    // Where value lies in the span, as a fraction in 0..1. An empty span (max == min) is a step at min:
    // 0 up to and including min, 1 above it.
    float Scale(float value) const requires std::is_same_v<T, float> {
        if (max == min) return value > min ? 1.0f : 0.0f;
        return range_detail::Clamp01((value - min) / (max - min));
    }
    std::string ToString() const requires(!range_detail::Vector<T>);  // "min - max"

    template <class V>
    void Fields(V& v) {
        v.Field("min", min);
        v.Field("max", max);
    }
};

template <class T>
struct MinRange {
    bool useRange = false;
    T min = T(0);
    T range = T(0);

    MinRange() = default;
    MinRange(T newmin, T newrange) : useRange(true), min(newmin), range(newrange) {}
    MinRange(bool newuseRange, T newmin, T newrange) : useRange(newuseRange), min(newmin), range(newrange) {}

    T max() const {
        if constexpr (std::is_same_v<T, int>)
            return range_detail::SaturatingSum(min, range);
        else
            return min + range;
    }
    // Moves the upper end; min stays.
    void setMax(T value) requires std::is_same_v<T, int> { range = range_detail::SaturatingDifference(value, min); }

    // A draw from min to the upper end when the range is used, else min without drawing.
    T random() const { return useRange ? range_detail::Draw(min, max()) : min; }
    // Ignores useRange.
    T Lerp(float value) const requires std::is_same_v<T, float> {
        return min + range_detail::Clamp01(value) * (max() - min);
    }
    std::string ToString() const requires(!range_detail::Vector<T>);  // min and the length, not the upper end

    template <class V>
    void Fields(V& v) {
        v.Field("useRange", useRange);
        v.Field("min", min);
        v.Field("range", range);
    }
};

using MinMaxFloat = MinMax<float>;
using MinMaxInt = MinMax<int>;
using MinMaxVector2 = MinMax<glm::vec2>;
using MinMaxVector3 = MinMax<glm::vec3>;
using MinRangeFloat = MinRange<float>;
using MinRangeInt = MinRange<int>;
using MinRangeVector2 = MinRange<glm::vec2>;
using MinRangeVector3 = MinRange<glm::vec3>;

}  // namespace game
