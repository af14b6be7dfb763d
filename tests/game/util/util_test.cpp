#include "game/util/util.h"

#include <gtest/gtest.h>

#include <numbers>

#include "game/util/text_case.h"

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

// Letter case by Unicode's simple folding: one code point to one, the same in every language.
TEST(TextCaseTest, NamesMatchAfterSimpleCaseFoldingOnly) {
    struct Case {
        const char *a, *b;
        bool same;
    };
    for (Case c : {Case{"Blue", "BLUE", true}, Case{"Gr\u00fcn", "GR\u00dcN", true},          // Grün, GRÜN
                   Case{"\u00c9t\u00e9", "\u00e9T\u00c9", true},                            // Été, éTÉ
                   Case{"\u03a3\u039f\u03a6\u039f\u03a3", "\u03c3\u03bf\u03c6\u03bf\u03c2", true},  // ΣΟΦΟΣ, σοφος
                   Case{"\u0416\u0401\u041b\u0422\u042b\u0419", "\u0436\u0451\u043b\u0442\u044b\u0439", true},
                   Case{"\u212a", "k", true},                                              // the Kelvin sign
                   Case{"STRA\u1e9eE", "stra\u00dfe", true},                              // capital sharp s
                   Case{"Stra\u00dfe", "STRASSE", false},                                  // no ß -> SS
                   Case{"\u0130", "i", false}, Case{"\u0131", "I", false},                 // no Turkish rules
                   Case{"\u00e9", "e\u0301", false},                                      // no normalising
                   Case{"Blue", "Blu", false}, Case{"", "", true}, Case{"\xff", "\xff", true},
                   Case{"\xc3", "\xc3\xa9", false}, Case{"\xff", "\xfe", false}}) {
        EXPECT_EQ(game::EqualsIgnoringCase(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(game::EqualsIgnoringCase(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

}  // namespace
