#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <glm/geometric.hpp>
#include <limits>
#include <set>
#include <vector>

using platform::Random;

namespace {

class RandomTest : public ::testing::Test {
protected:
    void TearDown() override { Random::SetRawSourceForTesting({}); }

    // Feeds the given raw draws, in order, to the next draws.
    void Force(std::vector<uint32_t> raws) {
        queue = std::deque<uint32_t>(raws.begin(), raws.end());
        Random::SetRawSourceForTesting([this] {
            EXPECT_FALSE(queue.empty()) << "more raw draws than forced";
            if (queue.empty()) return uint32_t{0};
            uint32_t r = queue.front();
            queue.pop_front();
            return r;
        });
    }

    std::deque<uint32_t> queue;
};

constexpr uint32_t kTop = 1u << 24;  // the raw draw that maps to 1.0

TEST_F(RandomTest, SameSeedGivesTheSameSequence) {
    auto run = [](uint32_t seed) {
        Random::InitState(seed);
        std::vector<float> out;
        for (int i = 0; i < 100; ++i) {
            out.push_back(Random::Value());
            out.push_back(Random::Range(-3.0f, 9.0f));
            out.push_back(static_cast<float>(Random::Range(0, 1000)));
            glm::vec2 c = Random::InsideUnitCircle();
            glm::vec3 s = Random::OnUnitSphere();
            out.insert(out.end(), {c.x, c.y, s.x, s.y, s.z});
        }
        return out;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

// Replays recorded on one platform must replay on another, so draws may not depend on the standard library's
// distributions. These values follow from the generator's raw outputs alone.
TEST_F(RandomTest, DrawsArePinnedToTheRawGenerator) {
    Random::InitState(5489u);  // mt19937's first raw outputs are 3499211612, 581869302, 3890346734, 3586334585
    EXPECT_EQ(Random::Value(), static_cast<float>(3499211612u % (kTop + 1)) / static_cast<float>(kTop));
    EXPECT_EQ(Random::Range(0, 10), static_cast<int>(581869302u % 10));
    EXPECT_EQ(Random::Range(-5, 5), -5 + static_cast<int>(3890346734u % 10));
}

TEST_F(RandomTest, IntegerRangeExcludesMax) {
    Random::InitState(1);
    std::set<int> seen;
    for (int i = 0; i < 10000; ++i) seen.insert(Random::Range(3, 7));
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(7, 3), 7);

    // The widest span: the top raw draw is redrawn rather than mapped onto max.
    constexpr int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
    Force({0xffffffffu, 0xfffffffeu, 0u});
    EXPECT_EQ(Random::Range(lo, hi), hi - 1);
    EXPECT_EQ(Random::Range(lo, hi), lo);
}

TEST_F(RandomTest, FloatDrawsReachBothEnds) {
    Force({0u, kTop, 0u, kTop, kTop, 0xffffffffu, kTop, 0u, kTop, kTop / 2});
    EXPECT_EQ(Random::Value(), 0.0f);
    EXPECT_EQ(Random::Value(), 1.0f);
    EXPECT_EQ(Random::Range(0.1f, 0.7f), 0.1f);
    EXPECT_EQ(Random::Range(0.1f, 0.7f), 0.7f);  // exactly max, not max give or take rounding
    EXPECT_EQ(Random::Range(-1e-3f, 3e7f), 3e7f);
    EXPECT_EQ(Random::Value(), 1.0f);            // the unusable top raw draw was redrawn
    EXPECT_EQ(Random::Range(5.0f, 2.0f), 5.0f);  // reversed bounds: the same two ends
    EXPECT_EQ(Random::Range(5.0f, 2.0f), 2.0f);
    EXPECT_EQ(Random::Range(4.0f, 4.0f), 4.0f);
}

TEST_F(RandomTest, FloatDrawsStayInsideTheirBounds) {
    Random::InitState(3);
    for (int i = 0; i < 20000; ++i) {
        float v = Random::Value();
        ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
        float r = Random::Range(0.1f, 0.7f);
        ASSERT_TRUE(r >= 0.1f && r <= 0.7f) << r;
        float reversed = Random::Range(1.0f, -1.0f);
        ASSERT_TRUE(reversed >= -1.0f && reversed <= 1.0f) << reversed;
    }
}

// Besides the length bound, the share of points in the inner half-radius shows uniformity: a quarter of the
// disc's area, an eighth of the ball's volume (picking a uniform radius instead would give a half).
TEST_F(RandomTest, UnitCircleAndSpherePointsAreUniformAndInside) {
    Random::InitState(11);
    constexpr int n = 20000;
    int innerCircle = 0, innerBall = 0;
    for (int i = 0; i < n; ++i) {
        glm::vec2 c = Random::InsideUnitCircle();
        glm::vec3 b = Random::InsideUnitSphere();
        glm::vec3 s = Random::OnUnitSphere();
        ASSERT_LE(glm::length(c), 1.0f);
        ASSERT_LE(glm::length(b), 1.0f);
        ASSERT_NEAR(glm::length(s), 1.0f, 1e-5f);
        innerCircle += glm::length(c) < 0.5f;
        innerBall += glm::length(b) < 0.5f;
    }
    EXPECT_NEAR(innerCircle / double(n), 0.25, 0.02);
    EXPECT_NEAR(innerBall / double(n), 0.125, 0.02);
}

}  // namespace
