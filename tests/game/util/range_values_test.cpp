/*
 * Checks the arithmetic, text form, random draws and scene loading of the game's value spans. The
 * MinMax types store both ends, while the MinRange types store a minimum, a width and a useRange
 * switch. Draw tests either replace the raw random source to hit exact values or seed the
 * generator and collect many results. The source is shared state, so the fixture restores it after
 * each test.
 */
#include "game/util/range_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <set>

#include "platform/core/random.h"
#include "platform/reflect/field_io.h"

namespace {

using namespace game;
using platform::Random;

// The raw draw that makes a float draw land on its upper end.
constexpr uint32_t kTop = 1u << 24;

class RangeValuesTest : public ::testing::Test {
protected:
    // Some tests install lambdas that capture their own locals by reference, so the source must be
    // cleared before another test draws.
    void TearDown() override { Random::SetRawSourceForTesting({}); }
    // Every raw draw fails the test: for operations that must not draw at all.
    void ForbidDraws() {
        Random::SetRawSourceForTesting([] {
            ADD_FAILURE() << "drew a random number";
            return uint32_t{0};
        });
    }
};

TEST_F(RangeValuesTest, MinMaxFloatOperations) {
    const MinMaxFloat span(2.0f, 4.0f);
    // Lerp clamps its factor to 0..1 and LerpUnclamped does not: at 1.5 they give 4 and 2 + 1.5 *
    // 2 = 5. Scale is the clamped inverse, (3 - 2) / 2 = 0.5. An empty span has no width to divide
    // by, so Scale gives 0 up to its value and 1 above it.
    struct Case {
        const char* what;
        float got, expected;
    } cases[] = {
        {"range", span.range(), 2.0f},
        {"Mid", span.Mid(), 3.0f},
        {"Lerp(1.5)", span.Lerp(1.5f), 4.0f},
        {"Lerp(-1)", span.Lerp(-1.0f), 2.0f},
        {"Lerp(0.25)", span.Lerp(0.25f), 2.5f},
        {"LerpUnclamped(1.5)", span.LerpUnclamped(1.5f), 5.0f},
        {"LerpUnclamped(-1)", span.LerpUnclamped(-1.0f), 0.0f},
        {"Scale(3)", span.Scale(3.0f), 0.5f},
        {"Scale(10)", span.Scale(10.0f), 1.0f},
        {"Scale(0)", span.Scale(0.0f), 0.0f},
        {"reversed range", MinMaxFloat(4.0f, 2.0f).range(), -2.0f},
        {"reversed Lerp(0.25)", MinMaxFloat(4.0f, 2.0f).Lerp(0.25f), 3.5f},
        {"empty Scale below", MinMaxFloat(1.0f, 1.0f).Scale(0.0f), 0.0f},
        {"empty Scale at", MinMaxFloat(1.0f, 1.0f).Scale(1.0f), 0.0f},
        {"empty Scale above", MinMaxFloat(1.0f, 1.0f).Scale(2.0f), 1.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    EXPECT_EQ(span.ToString(), "2 - 4");
    EXPECT_EQ(MinMaxFloat(0.5f, -1.25f).ToString(), "0.5 - -1.25");
    EXPECT_EQ(MinMaxFloat().ToString(), "0 - 0");
}

TEST_F(RangeValuesTest, FloatDrawsIncludeBothEnds) {
    const MinMaxFloat span(2.0f, 4.0f);
    Random::SetRawSourceForTesting([] { return uint32_t{0}; });
    EXPECT_EQ(span.random(), 2.0f);
    Random::SetRawSourceForTesting([] { return kTop; });
    EXPECT_EQ(span.random(), 4.0f);
    // The upper end is min plus range, 1 + 2 = 3.
    EXPECT_EQ(MinRangeFloat(1.0f, 2.0f).random(), 3.0f);
    EXPECT_EQ(MinMaxVector3({0, 0, 0}, {1, 2, 3}).random(), glm::vec3(1, 2, 3));
}

TEST_F(RangeValuesTest, MinMaxIntOperations) {
    const MinMaxInt span(3, 7);
    EXPECT_EQ(span.range(), 4.0f);
    EXPECT_EQ(span.ToString(), "3 - 7");
    // A fixed seed makes the 400 draws repeatable.
    Random::InitState(11);
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) seen.insert(span.random());
    // Integer draws leave out the upper end, unlike float draws, so 7 never appears.
    EXPECT_EQ(seen, (std::set<int>{3, 4, 5, 6}));
    // Equal ends would leave no value to pick under that rule; the draw returns the minimum.
    EXPECT_EQ(MinMaxInt(5, 5).random(), 5);
    EXPECT_EQ(MinMaxInt(9, 2).range(), -7.0f);
    // Wider than an int can hold: no wrap-around.
    EXPECT_EQ(MinMaxInt(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()).range(), 4294967295.0f);
}

TEST_F(RangeValuesTest, VectorSpans) {
    const MinMaxVector2 span({0, 0}, {2, 4});
    // Vector spans do not clamp the factor, unlike MinMaxFloat: 2 * (2, 4) = (4, 8).
    EXPECT_EQ(span.Lerp(2.0f), glm::vec2(4, 8));
    EXPECT_EQ(span.Lerp(-0.5f), glm::vec2(-1, -2));
    EXPECT_EQ(span.range(), glm::vec2(2, 4));
    const MinMaxVector3 box({1, 1, 1}, {0, 3, 5});
    EXPECT_EQ(box.range(), glm::vec3(-1, 2, 4));
    EXPECT_EQ(box.Lerp(0.5f), glm::vec3(0.5f, 2, 3));

    // Draws go x, then y, then z: the n-th raw number feeds the n-th axis.
    uint32_t raws[] = {0, kTop, 0};
    int next = 0;
    Random::SetRawSourceForTesting([&] { return raws[next++ % 3]; });
    EXPECT_EQ(span.random(), glm::vec2(0, 4));
    // The two-axis draw used two raw numbers; starting again at index 0 keeps kTop on the y axis.
    next = 0;
    EXPECT_EQ(MinMaxVector3({0, 0, 0}, {1, 2, 3}).random(), glm::vec3(0, 2, 0));
    next = 0;
    EXPECT_EQ(MinRangeVector3(glm::vec3(1, 1, 1), glm::vec3(1, 1, 1)).random(), glm::vec3(1, 2, 1));
}

TEST_F(RangeValuesTest, MinRangeTypes) {
    MinRangeInt span(4, 6);
    EXPECT_TRUE(span.useRange);
    EXPECT_EQ(span.max(), 10);
    // The text shows min and range, not min and max, so 10 does not appear.
    EXPECT_EQ(span.ToString(), "4 - 6");
    // setMax keeps min and changes the width: 12 - 4 = 8.
    span.setMax(12);
    EXPECT_EQ(span.min, 4);
    EXPECT_EQ(span.range, 8);
    Random::InitState(5);
    std::set<int> seen;
    // The draw covers 4 up to but not including 4 + 3 = 7.
    for (int i = 0; i < 400; ++i) seen.insert(MinRangeInt(4, 3).random());
    EXPECT_EQ(seen, (std::set<int>{4, 5, 6}));

    const MinRangeFloat f(true, 1.0f, 3.0f);
    EXPECT_EQ(f.Lerp(0.5f), 2.5f);
    // The factor is clamped here too: 2 counts as 1, giving 1 + 3 = 4.
    EXPECT_EQ(f.Lerp(2.0f), 4.0f);
    EXPECT_EQ(MinRangeFloat(false, 1.0f, 3.0f).Lerp(1.0f), 4.0f) << "Lerp ignores useRange";
    EXPECT_EQ(f.ToString(), "1 - 3");

    // The switch is off by default, but giving just a minimum and a range turns it on.
    EXPECT_FALSE(MinRangeInt().useRange);
    EXPECT_FALSE(MinRangeInt(false, 1, 2).useRange);
    EXPECT_TRUE(MinRangeVector2(glm::vec2(1), glm::vec2(2)).useRange);
}

TEST_F(RangeValuesTest, MinRangeTypesWithoutTheirRangeReturnMinWithoutDrawing) {
    ForbidDraws();
    EXPECT_EQ(MinRangeInt(false, 4, 6).random(), 4);
    EXPECT_EQ(MinRangeFloat(false, 1.5f, 6.0f).random(), 1.5f);
    EXPECT_EQ(MinRangeVector2(false, {1, 2}, {5, 5}).random(), glm::vec2(1, 2));
    EXPECT_EQ(MinRangeVector3(false, {1, 2, 3}, {5, 5, 5}).random(), glm::vec3(1, 2, 3));
}

// The scene fills them in like any nested record.
struct Holder {
    MinMaxFloat pitch;
    MinRangeInt delay;
    MinMaxVector3 travel;
    template <class V>
    void Fields(V& v) {
        // These names are the JSON keys, so they must match the scene text read below.
        v.Field("pitch", pitch);
        v.Field("delay", delay);
        v.Field("travel", travel);
    }
};

TEST_F(RangeValuesTest, ReadFromSceneJson) {
    Holder h;
    platform::FieldReader reader;
    auto json = platform::Json::parse(R"({"pitch": {"min": 0.9, "max": 1.2}, "delay": {"useRange": true,
        "min": 2, "range": 3}, "travel": {"max": [1, 2, 3]}})");
    ASSERT_TRUE(reader.Read(h, json, "test.json", "Holder")) << reader.error();
    EXPECT_EQ(h.pitch.min, 0.9f);
    EXPECT_EQ(h.pitch.max, 1.2f);
    EXPECT_TRUE(h.delay.useRange);
    EXPECT_EQ(h.delay.max(), 5);
    // The JSON gives travel no min, so it keeps its default of zero.
    EXPECT_EQ(h.travel.min, glm::vec3(0));
    EXPECT_EQ(h.travel.max, glm::vec3(1, 2, 3));

    // A key that no field claims makes the read fail, and the error names its full path.
    auto bad = platform::Json::parse(R"({"delay": {"min": 2, "length": 3}})");
    platform::FieldReader strict;
    EXPECT_FALSE(strict.Read(h, bad, "test.json", "Holder"));
    EXPECT_NE(strict.error().find("/delay/length"), std::string::npos) << strict.error();
}

}  // namespace
