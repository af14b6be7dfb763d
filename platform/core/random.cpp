#include "platform/core/random.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <random>
#include <utility>

namespace platform {

namespace {

// Float draws pick one of 2^24 + 1 evenly spaced steps of [0, 1]; 2^24 is where floats stop being exact
// integers, so every step is an exact float and both 0 and 1 are reachable.
constexpr uint32_t kFloatSteps = 1u << 24;

struct RandomState {
    std::mt19937 engine{std::random_device{}()};
    std::function<uint32_t()> testSource;
};

RandomState& State() {
    static RandomState state;
    return state;
}

uint32_t Raw() {
    auto& s = State();
    if (s.testSource) return s.testSource();
    return static_cast<uint32_t>(s.engine());
}

// An integer in [0, count), unbiased: raw draws past the last whole multiple of `count` are redrawn.
// count == 0 stands for the full 2^32 range.
uint32_t Below(uint64_t count) {
    if (count == 0 || count > 0xffffffffull) return Raw();
    uint64_t limit = (0x100000000ull / count) * count;
    for (;;) {
        uint64_t r = Raw();
        if (r < limit) return static_cast<uint32_t>(r % count);
    }
}

float Unit() { return static_cast<float>(Below(uint64_t{kFloatSteps} + 1)) / static_cast<float>(kFloatSteps); }

float Lerp(float a, float b, float t) {
    if (t >= 1.0f) return b;  // a + (b - a) * 1 can round off b
    float v = a + (b - a) * t;
    float lo = a < b ? a : b, hi = a < b ? b : a;
    return v < lo ? lo : (v > hi ? hi : v);
}

}  // namespace

void Random::InitState(uint32_t seed) { State().engine.seed(seed); }

void Random::SetRawSourceForTesting(std::function<uint32_t()> source) { State().testSource = std::move(source); }

float Random::Value() { return Unit(); }

float Random::Range(float min, float max) { return Lerp(min, max, Unit()); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - static_cast<int64_t>(min));
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(Below(span)));
}

glm::vec2 Random::InsideUnitCircle() {
    // Rejection from the square keeps the points uniform over the disc.
    for (;;) {
        glm::vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec3 Random::InsideUnitSphere() {
    for (;;) {
        glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec3 Random::OnUnitSphere() {
    // Directions of uniform points in the ball are uniform on the sphere; points too near the centre are
    // redrawn because their direction is lost to rounding.
    for (;;) {
        glm::vec3 p = InsideUnitSphere();
        float lengthSquared = glm::dot(p, p);
        if (lengthSquared > 1e-8f) return p / std::sqrt(lengthSquared);
    }
}

}  // namespace platform
