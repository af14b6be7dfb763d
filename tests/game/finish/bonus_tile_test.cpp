// A bonus tile on its own: the label it writes on creation, its own copy of a shared material, the blink
// colour, and the blink of the tile the crowd ends on.
#include <gtest/gtest.h>

#include "tests/game/finish/finish_fixture.h"

namespace {

using finishtest::json;

class BonusTileTest : public finishtest::FinishTest {};

TEST(DecimalText, IsTheGeneralFormatWithAtMostSevenDigits) {
    struct Case {
        float value;
        const char* text;
    };
    for (const Case& c :
         {Case{1.0f, "1"}, Case{1.2f, "1.2"}, Case{1.4f, "1.4"}, Case{2.0f, "2"}, Case{10.5f, "10.5"},
          Case{0.1f, "0.1"}, Case{1234567.0f, "1234567"}, Case{3.14159265f, "3.141593"}, Case{-0.5f, "-0.5"}}) {
        EXPECT_EQ(game::DecimalText(c.value), c.text);
    }
    EXPECT_DOUBLE_EQ(game::DecimalValue(1.4f), 1.4);
}

TEST_F(BonusTileTest, OnCreationATilePaintsItsOwnMaterialAndWritesItsLabel) {
    json plain = finishtest::Tile("Plain", 300, 1.4f);
    plain["components"][0]["_SetColor"] = {0.8, 0.4, 0.2, 0.5};
    json bonus = finishtest::Tile("Bonus", 306, 2.5f);
    bonus["components"][0]["_IsBonusTile"] = true;
    bonus["components"][0]["_SetColor"] = {0.1, 0.2, 0.3, 1};
    // Without a _Text the label is the first world text below the tile on switched-on objects.
    bonus["children"] = {{{"name", "Off"}, {"active", false}, {"components", {{{"type", "TextMesh"}}}}},
                         {{"name", "Label"}, {"components", {{{"type", "TextMesh"}}}}}};
    LoadCrowd(Level(), crowdtest::Player(), json::array({plain, bonus}));

    EXPECT_EQ(TileLabel("Plain"), "1.4X");
    EXPECT_EQ(TileLabel("Bonus"), "BONUS");
    EXPECT_EQ(Find("Bonus/Off")->GetComponent<platform::TextMesh>()->text, "");

    game::BonusTile& a = TileNamed("Plain");
    game::BonusTile& b = TileNamed("Bonus");
    ASSERT_TRUE(a.instanceMat && b.instanceMat);
    EXPECT_NE(a.instanceMat, b.instanceMat);
    EXPECT_EQ(a.rend->sharedMaterial(), a.instanceMat);
    EXPECT_EQ(a.instanceMat->mainColor, (platform::Color{0.8f, 0.4f, 0.2f, 0.5f}));
    EXPECT_EQ(b.instanceMat->mainColor, (platform::Color{0.1f, 0.2f, 0.3f, 1.0f}));
    std::string error;
    EXPECT_EQ(platform::Materials::Load("Tile", error)->mainColor, platform::Color::White());  // the file's own
    EXPECT_EQ(a.color, a.instanceMat->mainColor);
    // The blink colour: red, green and blue times 1.5, not clamped, fully opaque.
    EXPECT_FLOAT_EQ(a.lighterColor.r, 1.2f);
    EXPECT_FLOAT_EQ(a.lighterColor.g, 0.6f);
    EXPECT_FLOAT_EQ(a.lighterColor.b, 0.3f);
    EXPECT_FLOAT_EQ(a.lighterColor.a, 1.0f);

    // A "BONUS" tile still hands its multiplier to the level's completion.
    StartRun();
    Touch(*Find("Bonus")->GetComponent<platform::BoxCollider>());
    RunSeconds(1.6);
    EXPECT_FLOAT_EQ(ui().lastMultiplier(), 2.5f);
}

TEST_F(BonusTileTest, TheTileTheCrowdEndsOnBlinksEveryTenthOfASecondBaseColourFirst) {
    json tile = finishtest::Tile("Last", 300, 1.2f);
    tile["components"][0]["_SetColor"] = {0.2, 0.4, 0.6, 1};
    LoadCrowd(Level(), crowdtest::Player(), json::array({tile}));
    StartRun();
    game::BonusTile& t = TileNamed("Last");
    Touch(*Find("Last")->GetComponent<platform::BoxCollider>());
    std::vector<bool> lighter;
    for (int i = 0; i < 6; ++i) {
        Frame(3);  // 0.05 s, then 0.1 s steps sampled in their middle
        lighter.push_back(t.instanceMat->mainColor == t.lighterColor);
        EXPECT_TRUE(lighter.back() || t.instanceMat->mainColor == t.color);
        Frame(3);
    }
    EXPECT_EQ(lighter, (std::vector<bool>{false, true, false, true, false, true}));
    // The blink belongs to the runner that hosts it; a tile gone meanwhile ends it quietly.
    platform::Destroy(t.gameObject());
    Frame(12);
    EXPECT_EQ(log.Count(platform::LogLevel::Error), 0);
}

}  // namespace
