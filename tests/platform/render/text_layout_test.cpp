// The font atlas and text layout, on the CPU: the atlas holds a distance field, advances and kerning
// place the letters, alignment places lines and blocks, '\n' breaks lines, and what the font lacks
// becomes '?'.
#include <gtest/gtest.h>

#include "platform/render/font.h"

namespace platform {
namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        font = Fonts::Default();
        ASSERT_NE(font, nullptr) << "the font ships in content/fonts";
    }
    TextBlock Lay(std::string_view text, TextAnchor alignment = TextAnchor::LowerLeft, float spacing = 1.0f) {
        TextBlock block;
        LayoutText(*font, text, alignment, spacing, block);
        return block;
    }
    const FontAtlas* font = nullptr;
};

TEST_F(TextLayoutTest, TheAtlasIsADistanceFieldOfTheGameFont) {
    EXPECT_NE(Fonts::DefaultPath().find("content/fonts/DejaVuSans-Bold.ttf"), std::string::npos)
        << "read from the game's own content, not the system's: " << Fonts::DefaultPath();
    ASSERT_GT(font->width() * font->height(), 0);
    for (uint32_t c : {uint32_t{'0'}, uint32_t{'X'}, uint32_t{'+'}, uint32_t{'/'}, 0xD7u})
        EXPECT_NE(font->Find(c), nullptr) << c;
    EXPECT_EQ(font->Find(0x4E2D), nullptr);
    // The middle of 'l' (a bold vertical stroke) is inside (above 0.5), the corners of its box outside.
    const Glyph* l = font->Find('l');
    auto at = [&](float u, float v) {
        int x = static_cast<int>(u * static_cast<float>(font->width()));
        int y = static_cast<int>(v * static_cast<float>(font->height()));
        return font->pixels()[static_cast<size_t>(y * font->width() + x)];
    };
    EXPECT_GT(at(0.5f * (l->uv.x + l->uv.z), 0.5f * (l->uv.y + l->uv.w)), 160);
    EXPECT_LT(at(l->uv.x + 0.001f, l->uv.w + 0.001f), 60);
    // Ems: ascent to descent is one.
    EXPECT_NEAR(font->ascent() - font->descent(), 1.0f, 1e-4f);
    EXPECT_GT(font->capHeight(), 0.6f);
    EXPECT_LT(font->capHeight(), font->ascent());
}

TEST_F(TextLayoutTest, LettersFollowTheirAdvancesAndKerning) {
    const Glyph* one = font->Find('1');
    TextBlock ones = Lay("111");
    ASSERT_EQ(ones.quads.size(), 3u);
    for (int i = 1; i < 3; ++i)
        EXPECT_NEAR(ones.quads[i].min.x - ones.quads[i - 1].min.x, one->advance, 1e-5f) << "digits are even";
    EXPECT_NEAR(ones.max.x - ones.min.x, 3 * one->advance, 1e-5f);
    EXPECT_NEAR(font->LineWidth("111"), 3 * one->advance, 1e-5f);
    // Spaces move the pen and make no quad.
    TextBlock spaced = Lay("1 1");
    ASSERT_EQ(spaced.quads.size(), 2u);
    EXPECT_NEAR(spaced.quads[1].min.x - spaced.quads[0].min.x, one->advance + font->Find(' ')->advance, 1e-5f);
    // A kerning pair sits closer than its two advances.
    const Glyph* a = font->Find('A');
    const Glyph* v = font->Find('V');
    EXPECT_LT(font->Kerning(*a, *v), 0.0f);
    EXPECT_NEAR(font->LineWidth("AV"), a->advance + v->advance + font->Kerning(*a, *v), 1e-5f);
    // What the font lacks, and broken UTF-8, become '?'; the signs the game uses are there.
    TextBlock odd = Lay("\xE4\xB8\xAD\xFF");
    ASSERT_EQ(odd.quads.size(), 2u);
    EXPECT_EQ(odd.quads[0].uv, Lay("?").quads[0].uv);
    EXPECT_EQ(odd.quads[1].uv, Lay("?").quads[0].uv);
    EXPECT_NE(Lay("\xC3\x97").quads[0].uv, Lay("?").quads[0].uv) << "× is in the atlas";
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesAndTheBlock) {
    const float width = font->LineWidth("X3");
    struct Case {
        TextAnchor alignment;
        float left;      // where the line starts
        float baseline;  // of the (only) line
    };
    const float up = -font->ascent(), mid = -0.5f * font->capHeight(), low = 0.0f;
    const Case cases[] = {
        {TextAnchor::UpperLeft, 0, up},
        {TextAnchor::UpperCenter, -width / 2, up},
        {TextAnchor::UpperRight, -width, up},
        {TextAnchor::MiddleLeft, 0, mid},
        {TextAnchor::MiddleCenter, -width / 2, mid},
        {TextAnchor::MiddleRight, -width, mid},
        {TextAnchor::LowerLeft, 0, low},
        {TextAnchor::LowerCenter, -width / 2, low},
        {TextAnchor::LowerRight, -width, low},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumNameOf(c.alignment));
        TextBlock b = Lay("X3", c.alignment);
        EXPECT_NEAR(b.min.x, c.left, 1e-5f);
        EXPECT_NEAR(b.max.x, c.left + width, 1e-5f);
        EXPECT_NEAR(b.min.y, c.baseline, 1e-5f) << "the box's bottom is the baseline";
        EXPECT_NEAR(b.max.y, c.baseline + font->capHeight(), 1e-5f) << "its top the capitals'";
    }
    // Middle centres the capitals on the origin, as a number on a wall wants.
    TextBlock centred = Lay("25", TextAnchor::MiddleCenter);
    EXPECT_NEAR(centred.min.y + centred.max.y, 0.0f, 1e-5f);
    EXPECT_NEAR(centred.min.x + centred.max.x, 0.0f, 1e-5f);
}

TEST_F(TextLayoutTest, LineBreaksStackLinesEachPlacedByTheAlignment) {
    const float step = font->lineHeight();
    TextBlock b = Lay("Level 3\nCompleted", TextAnchor::UpperCenter);
    EXPECT_EQ(b.lines, 2);
    const float firstBaseline = b.quads[0].min.y - font->Find('L')->min.y;
    const float secondBaseline = b.quads[6].min.y - font->Find('C')->min.y;
    EXPECT_NEAR(firstBaseline - secondBaseline, step, 1e-5f);
    EXPECT_NEAR(firstBaseline, -font->ascent(), 1e-5f) << "upper: the first line's ascent at 0";
    // Each line is centred on its own.
    const float first = font->LineWidth("Level 3"), second = font->LineWidth("Completed");
    EXPECT_NEAR(b.quads.front().min.x - font->Find('L')->min.x, -first / 2, 1e-5f);
    EXPECT_NEAR(b.quads[6].min.x - font->Find('C')->min.x, -second / 2, 1e-5f);
    EXPECT_NEAR(b.max.x - b.min.x, std::max(first, second), 1e-5f);
    EXPECT_NEAR(b.max.y - b.min.y, font->capHeight() + step, 1e-5f);

    // lineSpacing scales the step; empty lines count; lower alignment keeps the last baseline at 0.
    TextBlock wide = Lay("1\n\n1", TextAnchor::LowerLeft, 2.0f);
    EXPECT_EQ(wide.lines, 3);
    ASSERT_EQ(wide.quads.size(), 2u);
    EXPECT_NEAR(wide.quads[0].min.y - wide.quads[1].min.y, 4.0f * step, 1e-4f);
    EXPECT_NEAR(wide.min.y, 0.0f, 1e-5f);
    // A middle-aligned block of three lines has its middle line's capitals about the origin.
    TextBlock three = Lay("1\n1\n1", TextAnchor::MiddleLeft);
    EXPECT_NEAR(three.min.y + three.max.y, 0.0f, 1e-5f);
    EXPECT_TRUE(Lay("").quads.empty());
}

}  // namespace
}  // namespace platform
