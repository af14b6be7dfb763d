/*
 * Turns a linear progress fraction into an eased one, and converts between ease values and their
 * names. Evaluate handles both ends of the range itself and passes only fractions strictly between
 * 0 and 1 to Raw, which picks the formula. The bounce and power families share helpers, so their
 * in, out and in-out forms stay mirror images. The name lookups scan the EnumNames table, so a new
 * ease needs both a case in Raw and a table entry. Nothing here keeps state between calls.
 */
#include "platform/tween/ease.h"

#include <cmath>
#include <numbers>

namespace platform {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas with the same curvature, each shifted to its own low point. Since n is d squared,
// n * t * t equals (d * t) squared, so each arc meets the next at height 1.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        // Centres the second arc on its low point: at t = 0.5 the shifted t is about -0.045,
        // giving 0.0156 + 0.75 = 0.7656.
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// The in-out form of a power curve: the in curve over the first half, its mirror over the second.
float InOutPower(float t, int power) {
    // The factor makes both halves meet at 0.5. With power 3, t = 0.25 gives 4 * 0.015625 =
    // 0.0625, and t = 0.75 gives 0.9375.
    if (t < 0.5f) return std::pow(2.0f, static_cast<float>(power - 1)) * std::pow(t, static_cast<float>(power));
    return 1.0f - std::pow(-2.0f * t + 2.0f, static_cast<float>(power)) / 2.0f;
}

// Relies on Evaluate's range: the circular curves would take the square root of a negative number
// for t beyond 1.
float Raw(Ease ease, float t) {
    constexpr float back = 1.70158f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi / 2.0f);
        case Ease::OutSine:
            return std::sin(t * kPi / 2.0f);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1.0f) / 2.0f;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::InOutQuad:
            return InOutPower(t, 2);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1.0f - std::pow(1.0f - t, 3.0f);
        case Ease::InOutCubic:
            return InOutPower(t, 3);
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            return 1.0f - std::pow(1.0f - t, 4.0f);
        case Ease::InOutQuart:
            return InOutPower(t, 4);
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            return 1.0f - std::pow(1.0f - t, 5.0f);
        case Ease::InOutQuint:
            return InOutPower(t, 5);
        case Ease::InExpo:
            // Starts near 2^-10, about 0.001, rather than 0.
            return std::pow(2.0f, 10.0f * t - 10.0f);
        case Ease::OutExpo:
            return 1.0f - std::pow(2.0f, -10.0f * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                            : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
        case Ease::InCirc:
            return 1.0f - std::sqrt(1.0f - t * t);
        case Ease::OutCirc:
            return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                            : (std::sqrt(1.0f - std::pow(-2.0f * t + 2.0f, 2.0f)) + 1.0f) / 2.0f;
        case Ease::InBack:
            // Negative until t reaches back / (back + 1), about 0.63, with a lowest value near
            // -0.1.
            return (back + 1.0f) * t * t * t - back * t * t;
        case Ease::OutBack: {
            float u = t - 1.0f;
            return 1.0f + (back + 1.0f) * u * u * u + back * u * u;
        }
        case Ease::InOutBack: {
            constexpr float c = back * 1.525f;
            float u = 2.0f * t;
            return t < 0.5f ? (u * u * ((c + 1.0f) * u - c)) / 2.0f
                            : ((u - 2.0f) * (u - 2.0f) * ((c + 1.0f) * (u - 2.0f) + c) + 2.0f) / 2.0f;
        }
        case Ease::InElastic:
            return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * (2.0f * kPi / 3.0f));
        case Ease::OutElastic:
            return std::pow(2.0f, -10.0f * t) * std::sin((t * 10.0f - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
        case Ease::InOutElastic: {
            constexpr float c = 2.0f * kPi / 4.5f;
            // The phase makes the sine -1 at t = 0.5, so both branches give 0.5 there.
            float s = std::sin((20.0f * t - 11.125f) * c);
            return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * s) / 2.0f
                            : (std::pow(2.0f, -20.0f * t + 10.0f) * s) / 2.0f + 1.0f;
        }
        case Ease::InBounce:
            // Runs the out curve backwards and upside down.
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
    }
    // Reached only by a value outside the enum, which then moves linearly.
    return t;
}

}  // namespace

// The negated comparison also catches NaN, which yields 0.
float Evaluate(Ease ease, float t) {
    // The ends are pinned: several curves (expo, elastic, bounce) only come close to them, and a value
    // animation must land exactly on its target.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return Raw(ease, t);
}

const char* EaseName(Ease ease) {
    for (const auto& [value, name] : EnumNames<Ease>::values)
        if (value == ease) return name;
    return "Ease?";
}

// The comparison is case-sensitive, so "inquad" is rejected.
bool ParseEase(std::string_view name, Ease& out) {
    for (const auto& [value, text] : EnumNames<Ease>::values) {
        if (name == text) {
            out = value;
            return true;
        }
    }
    return false;
}

}  // namespace platform
