// Ease curves at known points, their pinned ends, and their names in files.
#include "platform/tween/ease.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/reflect/field_io.h"

namespace platform {
namespace {

// One sample of a curve: the value expected at progress t, where 0 is the start and 1 the end.
struct EasePoint {
    Ease ease;
    float t;
    float expected;
};

TEST(Ease, ValuesAtKnownPoints) {
    // The expected values follow from the curve formulas. InQuad at 0.5 is 0.5 squared, 0.25, and
    // OutQuad mirrors it as 1 - 0.25 = 0.75. An InOut curve runs the In half at double speed and
    // half height, so InOutBounce at 0.25 is InBounce at 0.5 halved: 0.234375 / 2 = 0.1171875.
    const EasePoint points[] = {
        {Ease::Linear, 0.25f, 0.25f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutSine, 0.25f, (1.0f - std::sqrt(0.5f)) / 2.0f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::OutQuart, 0.5f, 0.9375f},
        {Ease::InOutQuart, 0.75f, 0.96875f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::OutQuint, 0.5f, 0.96875f},
        {Ease::InOutQuint, 0.25f, 0.015625f},
        {Ease::InExpo, 0.5f, 0.03125f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InOutExpo, 0.25f, 0.015625f},
        {Ease::InCirc, 0.5f, 1.0f - std::sqrt(0.75f)},
        {Ease::OutCirc, 0.5f, std::sqrt(0.75f)},
        {Ease::InOutCirc, 0.5f, 0.5f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::InElastic, 0.5f, -0.03125f * std::sin((5.0f - 10.75f) * 2.0f * 3.14159265f / 3.0f)},
        {Ease::OutElastic, 0.5f, 1.0f + 0.03125f * std::sin((5.0f - 0.75f) * 2.0f * 3.14159265f / 3.0f)},
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InOutBounce, 0.25f, 0.1171875f},
    };
    for (const EasePoint& p : points)
        EXPECT_NEAR(Evaluate(p.ease, p.t), p.expected, 1e-5f) << EaseName(p.ease) << " at " << p.t;
}

TEST(Ease, EveryCurveLandsExactlyOnItsEndsAndOnlyBackAndElasticOvershoot) {
    // Walks the enum's name table, so a curve added there is covered without touching this test.
    for (const auto& [ease, name] : EnumNames<Ease>::values) {
        EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f) << name;
        EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f) << name;
        // Progress outside 0 to 1 must be clamped, for the overshooting curves as well.
        EXPECT_EQ(Evaluate(ease, -0.5f), 0.0f) << name;
        EXPECT_EQ(Evaluate(ease, 1.5f), 1.0f) << name;
        std::string n = name;
        bool overshoots = n.find("Back") != std::string::npos || n.find("Elastic") != std::string::npos;
        // Starting from the end values means a curve that stays inside gives exactly 0 and 1 as
        // its span.
        float lo = 0.0f, hi = 1.0f;
        for (int i = 1; i < 100; ++i) {
            float v = Evaluate(ease, static_cast<float>(i) / 100.0f);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        // Comparing two booleans tests both directions: Back and Elastic curves must leave the
        // range, and the others must stay in it apart from rounding.
        EXPECT_EQ(lo < -1e-4f || hi > 1.0f + 1e-4f, overshoots) << name << " spans " << lo << ".." << hi;
    }
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

// A minimal type with one serialized field, through which FieldReader is tested on an ease.
struct EaseHolder {
    Ease ease = Ease::InOutSine;
    template <class V>
    void Fields(V& v) {
        v.Field("_Ease", ease);
    }
};

TEST(Ease, NamesRoundTripAndFilesNameThem) {
    for (const auto& [ease, name] : EnumNames<Ease>::values) {
        Ease parsed = Ease::Linear;
        ASSERT_TRUE(ParseEase(name, parsed)) << name;
        EXPECT_EQ(parsed, ease);
        EXPECT_STREQ(EaseName(ease), name);
    }
    Ease untouched = Ease::InBack;
    // Differs from OutQuad only in case, so matching is case-sensitive. A failed parse must also
    // leave the output as it was.
    EXPECT_FALSE(ParseEase("outquad", untouched));
    EXPECT_FALSE(ParseEase("", untouched));
    EXPECT_EQ(untouched, Ease::InBack);

    EaseHolder holder;
    FieldReader reader;
    ASSERT_TRUE(reader.Read(holder, Json::parse(R"({"_Ease": "OutBounce"})"), "steps.json", "Step")) << reader.error();
    EXPECT_EQ(holder.ease, Ease::OutBounce);
    // Files may also store the number. Here 4 has to mean InQuad, so reordering the enum would
    // change what such files say.
    ASSERT_TRUE(reader.Read(holder, Json::parse(R"({"_Ease": 4})"), "steps.json", "Step")) << reader.error();
    EXPECT_EQ(holder.ease, Ease::InQuad);

    // A new reader keeps errors from earlier reads out of the check. The message must give the
    // file, the path of the field and the rejected name.
    FieldReader bad;
    EXPECT_FALSE(bad.Read(holder, Json::parse(R"({"_Ease": "Wobbly"})"), "steps.json", "Step"));
    EXPECT_NE(bad.error().find("steps.json: /_Ease: unknown name \"Wobbly\""), std::string::npos) << bad.error();
    FieldReader outOfRange;
    EXPECT_FALSE(outOfRange.Read(holder, Json::parse(R"({"_Ease": 31})"), "steps.json", "Step"));
}

}  // namespace
}  // namespace platform
