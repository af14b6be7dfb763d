/*
 * Checks that Util::Rotate turns a vector's x and z by an angle in radians and returns them as x
 * and y.
 */
#include "game/util/util.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using game::Util;

TEST(UtilTest, RotateTurnsXAndZIntoXAndY) {
    const float third = 2.0f * std::numbers::pi_v<float> / 3.0f;
    // Turning (0, 0, 1) by 120 degrees gives x = -sin = -0.866 and y = cos = -0.5; the negative
    // angle flips only x.
    struct Case {
        glm::vec3 v;
        float angle;
        glm::vec3 expected;
    } cases[] = {
        {{0, 0, 1}, third, {-0.8660254f, -0.5f, 0}},
        {{0, 0, 1}, -third, {0.8660254f, -0.5f, 0}},
        {{1, 5, 0}, 0.0f, {1, 0, 0}},  // the input's y is dropped
        {{1, 0, 0}, std::numbers::pi_v<float> / 2, {0, 1, 0}},
        {{2, 7, 3}, 0.0f, {2, 3, 0}},  // z lands in y, and z is always 0
    };
    for (const Case& c : cases) {
        glm::vec3 r = Util::Rotate(c.v, c.angle);
        EXPECT_NEAR(r.x, c.expected.x, 1e-6f) << c.angle;
        EXPECT_NEAR(r.y, c.expected.y, 1e-6f) << c.angle;
        EXPECT_EQ(r.z, 0.0f);
    }
}

}  // namespace
