// Range values: small spans of numbers and vectors that components hold and the scene fills in.
//
// Min-max types hold both ends; min-range types hold a start, a length and whether the length is used.
// All are plain values with all-zero defaults, and nothing checks their ends: min may exceed max and a
// range may be negative. Random draws come from the shared platform::Random source: float draws include
// both ends, integer draws run from the lower end up to but not including the upper one (the lower end
// when the span is empty). Integer sums and differences saturate at the int limits instead of wrapping.
// Only the text forms allocate.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

namespace game {

struct MinMaxFloat {
    float min = 0.0f;
    float max = 0.0f;

    MinMaxFloat() = default;
    MinMaxFloat(float newmin, float newmax) : min(newmin), max(newmax) {}

    float range() const { return max - min; }
    float random() const;
    float Mid() const { return (min + max) * 0.5f; }
    float Lerp(float value) const;
    float LerpUnclamped(float value) const { return min + (max - min) * value; }
    // Where value lies in the span, as a fraction in 0..1. An empty span (max == min) is a step at min:
    // 0 up to and including min, 1 above it.
    float Scale(float value) const;
    std::string ToString() const;

    template <class V>
    void Fields(V& v) {
        v.Field("min", min);
        v.Field("max", max);
    }
};

struct MinMaxInt {
    int min = 0;
    int max = 0;

    MinMaxInt() = default;
    MinMaxInt(int newmin, int newmax) : min(newmin), max(newmax) {}

    // The difference is taken in 64 bits, so spans wider than an int still read right.
    float range() const;
    int random() const;
    std::string ToString() const;

    template <class V>
    void Fields(V& v) {
        v.Field("min", min);
        v.Field("max", max);
    }
};

struct MinMaxVector2 {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};

    MinMaxVector2() = default;
    MinMaxVector2(glm::vec2 minNew, glm::vec2 maxNew) : min(minNew), max(maxNew) {}

    glm::vec2 range() const { return max - min; }
    glm::vec2 random() const;                                                // x drawn first, then y
    glm::vec2 Lerp(float value) const { return min + (max - min) * value; }  // not clamped

    template <class V>
    void Fields(V& v) {
        v.Field("min", min);
        v.Field("max", max);
    }
};

struct MinMaxVector3 {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};

    MinMaxVector3() = default;
    MinMaxVector3(glm::vec3 minNew, glm::vec3 maxNew) : min(minNew), max(maxNew) {}

    glm::vec3 range() const { return max - min; }
    glm::vec3 random() const;                                                // x, y, z drawn in that order
    glm::vec3 Lerp(float value) const { return min + (max - min) * value; }  // not clamped

    template <class V>
    void Fields(V& v) {
        v.Field("min", min);
        v.Field("max", max);
    }
};

struct MinRangeFloat {
    bool useRange = false;
    float min = 0.0f;
    float range = 0.0f;

    MinRangeFloat() = default;
    MinRangeFloat(float newmin, float newrange) : useRange(true), min(newmin), range(newrange) {}
    MinRangeFloat(bool newuseRange, float newmin, float newrange)
        : useRange(newuseRange), min(newmin), range(newrange) {}

    // Like the other min-range types: a draw from min to min + range when the range is used, else min.
    float random() const;
    // Ignores useRange.
    float Lerp(float value) const;
    std::string ToString() const;  // min and the length, not the upper end

    template <class V>
    void Fields(V& v) {
        v.Field("useRange", useRange);
        v.Field("min", min);
        v.Field("range", range);
    }
};

struct MinRangeInt {
    bool useRange = false;
    int min = 0;
    int range = 0;

    MinRangeInt() = default;
    MinRangeInt(int newmin, int newrange) : useRange(true), min(newmin), range(newrange) {}
    MinRangeInt(bool newuseRange, int newmin, int newrange) : useRange(newuseRange), min(newmin), range(newrange) {}

    int max() const;
    // Moves the upper end; min stays.
    void setMax(int value);
    int random() const;
    std::string ToString() const;  // min and the length

    template <class V>
    void Fields(V& v) {
        v.Field("useRange", useRange);
        v.Field("min", min);
        v.Field("range", range);
    }
};

struct MinRangeVector2 {
    bool useRange = false;
    glm::vec2 min{0.0f};
    glm::vec2 range{0.0f};

    MinRangeVector2() = default;
    MinRangeVector2(glm::vec2 minNew, glm::vec2 rangeNew) : useRange(true), min(minNew), range(rangeNew) {}
    MinRangeVector2(bool useRangeNew, glm::vec2 minNew, glm::vec2 rangeNew)
        : useRange(useRangeNew), min(minNew), range(rangeNew) {}

    glm::vec2 random() const;

    template <class V>
    void Fields(V& v) {
        v.Field("useRange", useRange);
        v.Field("min", min);
        v.Field("range", range);
    }
};

struct MinRangeVector3 {
    bool useRange = false;
    glm::vec3 min{0.0f};
    glm::vec3 range{0.0f};

    MinRangeVector3() = default;
    MinRangeVector3(glm::vec3 minNew, glm::vec3 rangeNew) : useRange(true), min(minNew), range(rangeNew) {}
    MinRangeVector3(bool useRangeNew, glm::vec3 minNew, glm::vec3 rangeNew)
        : useRange(useRangeNew), min(minNew), range(rangeNew) {}

    glm::vec3 random() const;

    template <class V>
    void Fields(V& v) {
        v.Field("useRange", useRange);
        v.Field("min", min);
        v.Field("range", range);
    }
};

}  // namespace game
