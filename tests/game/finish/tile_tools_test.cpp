// The tile row's authoring tools (TileChilds lays out and numbers, ColorPattern colours) and the
// authoring command that runs them on a scene file and writes the tiles back through their prefab
// instances.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/author.h"
#include "game/finish/color_pattern.h"
#include "game/finish/tile_childs.h"
#include "tests/game/finish/finish_fixture.h"

namespace {

using finishtest::json;

// Checks the tile row tools in two ways: as components that act once a scene is loaded, and
// through the authoring command that saves their result. For the first, Row builds a holder as
// JSON, LoadCrowd loads it with the tool's switch on, and Tiles or the tool itself gives back what
// was placed or coloured. For the second, a scene is written to the content folder, Author runs
// the command on it in this process, and ReadScene or ReadText shows what the file holds
// afterwards. The rounding that both layouts rely on is tested alone, without a scene.
class TileToolsTest : public finishtest::FinishTest {
protected:
    // A row holder at `at` with `tools` and `count` tiles named T0, T1, ... all at the origin.
    json Row(const json& tools, int count, glm::vec3 at = {0, 0, 0}) {
        json tiles = json::array();
        // Every tile starts with the same values, so any difference between tiles after a run
        // comes from the tool under test.
        for (int i = 0; i < count; ++i) tiles.push_back(finishtest::Tile("T" + std::to_string(i), 0, 1));
        return {{"name", "Row"}, {"position", {at.x, at.y, at.z}}, {"components", tools}, {"children", tiles}};
    }
    std::vector<game::BonusTile*> Tiles() {
        std::vector<game::BonusTile*> out;
        // Looks at direct children only, in hierarchy order. A child without a BonusTile is left
        // out, and so is a tile nested under another tile.
        for (platform::Transform* child : Find("Row")->transform()->children())
            if (auto* t = child->gameObject()->GetComponent<game::BonusTile>()) out.push_back(t);
        return out;
    }
    int Author(const std::string& scene, std::string& output) {
        std::ostringstream out, err;
        // Calls the command's entry point directly, so no process is started and its return value
        // is the exit code the tests check.
        const int rc = app::RunAuthor({scene, "--content", dir.string()}, out, err);
        // Both streams are joined, normal output first, so a test can search for a message without
        // knowing which stream carried it.
        output = out.str() + err.str();
        return rc;
    }
    json ReadScene(const std::string& name) {
        std::ifstream in(dir / "scenes" / (name + ".json"));
        return json::parse(in);
    }
    std::string ReadText(const std::string& name) {
        std::ifstream in(dir / "scenes" / (name + ".json"));
        // Returns the raw characters, so that a comparison also catches changes of layout or key
        // order that parsing would hide.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST(TileMultiplier, IsATenthRoundedToOneDecimalWithHalvesToEven) {
    struct Case {
        float tenfold, multiplier;
    };
    // The ties show the rule: 12.5 lies between 12 and 13 and goes to the even 12, giving 1.2,
    // while 17.5 goes up to 18, giving 1.8, and 16.5 down to 16. Plain rounding of halves upward
    // would give 1.3 and 1.7 for the first and last.
    for (const Case& c : {Case{10, 1.0f}, Case{12, 1.2f}, Case{14, 1.4f}, Case{38, 3.8f}, Case{12.5f, 1.2f},
                          Case{17.5f, 1.8f}, Case{16.5f, 1.6f}, Case{13.49f, 1.3f}, Case{0, 0.0f}}) {
        SCOPED_TRACE(c.tenfold);
        // Compares floats exactly, so the result must be the very float that the literal gives,
        // not merely a close one.
        EXPECT_EQ(game::TileMultiplier(c.tenfold), c.multiplier);
    }
}

TEST_F(TileToolsTest, TheLayoutPlacesNumbersAndNamesTheRowFromTheHoldersWorldXAndY) {
    // Scene values of multiplier and multiStep do not matter: each layout starts again at 10 and 2.
    json layout = {{"type", "TileChilds"}, {"_Set", true}, {"multiplier", 55}, {"multiStep", 7}};
    // The holder's z of 100 differs from every expected tile z, so a layout that copied it along
    // with x and y would fail.
    json row = Row(json::array({layout}), 6, {2, 0.5, 100});
    row["children"].push_back({{"name", "Bare"}});  // no BonusTile: placed, logged, not numbered
    LoadCrowd(Level(), crowdtest::Player(), json::array({row}));

    auto* tool = Find("Row")->GetComponent<game::TileChilds>();
    // The switch acts as a one-shot button: the tool clears it after the run, so later frames
    // leave the row alone.
    EXPECT_FALSE(tool->set);
    const std::vector<game::BonusTile*> tiles = Tiles();
    ASSERT_EQ(tiles.size(), 6u);
    // Tile k gets a tenth of 10 + 2k: the fourth has 10 + 6 = 16, so 1.6. With the scene's 55 and
    // 7 it would start at 5.5.
    const std::vector<float> multipliers = {1, 1.2f, 1.4f, 1.6f, 1.8f, 2};
    const std::vector<std::string> names = {"Bonus_1", "Bonus_1.2", "Bonus_1.4", "Bonus_1.6", "Bonus_1.8", "Bonus_2"};
    for (size_t k = 0; k < tiles.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(tiles[k]->multiplier, multipliers[k]);
        EXPECT_EQ(tiles[k]->gameObject()->name, names[k]);
        // The holder's world x and y become each tile's local x and y, while z starts at 0 and
        // grows by 6 per child.
        EXPECT_EQ(tiles[k]->transform()->localPosition(), glm::vec3(2, 0.5f, 6.0f * k));
        EXPECT_EQ(TileLabel("Row/" + names[k]), "1X");  // labels follow on the next creation
    }
    // Bare is the seventh child, so it stands at 6 x 6 = 36: a child without a tile still takes up
    // a place.
    EXPECT_EQ(Find("Row/Bare")->transform()->localPosition(), glm::vec3(2, 0.5f, 36));
    EXPECT_EQ(log.Count(platform::LogLevel::Error, "Bare"), 1);
    // Seven steps of 2 from 10 make 24, so Bare moved the count on too, although it got no number.
    // A tile placed after it would have had 2.4.
    EXPECT_EQ(tool->multiplier, 24.0f);
    // The next free place after seven children, 7 x 6 = 42.
    EXPECT_EQ(tool->newPos, glm::vec3(2, 0.5f, 42));

    // With the switch off the check does nothing.
    Find("Row/Bonus_2")->transform()->SetLocalPosition({0, 0, 0});
    Frame(2);
    // A second layout would have put this tile, the sixth, back at z 30.
    EXPECT_EQ(Find("Row/Bonus_2")->transform()->localPosition(), glm::vec3(0, 0, 0));
}

TEST_F(TileToolsTest, TheGradientRunsEachGroupTowardTheNextKeyColourAndStartsOverWhenTheyRunOut) {
    // C has alpha 0 where the others have 1, so the test also shows that alpha is blended along
    // with the colour.
    const platform::Color A{1, 0, 0, 1}, B{0, 1, 0, 1}, C{0, 0, 1, 0};
    auto lerp = [](platform::Color a, platform::Color b, float t) {
        return platform::Color{a.r + t * (b.r - a.r), a.g + t * (b.g - a.g), a.b + t * (b.b - a.b),
                               a.a + t * (b.a - a.a)};
    };
    struct Case {
        std::vector<platform::Color> keys;
        int perColor;
        int tiles;
        std::vector<platform::Color> expected;
    };
    std::vector<platform::Color> three, two;
    for (int k = 0; k < 15; ++k) {
        const float t = static_cast<float>(k % 5) / 5.0f;
        // Groups of five run A to B, then B to C; C has no key after it, so the third group starts
        // again at A. Tile 7 has t = 2/5 between B and C, which gives green 0.6, blue 0.4 and
        // alpha 0.6. The step stops at 4/5, so a group ends just short of the next key.
        three.push_back(k < 5 ? lerp(A, B, t) : k < 10 ? lerp(B, C, t) : lerp(A, B, t));
    }
    // With two keys there is a single pair, so every group of three runs A to B, and tile 6 is
    // plain A again.
    for (int k = 0; k < 7; ++k) two.push_back(lerp(A, B, static_cast<float>(k % 3) / 3.0f));
    for (const Case& c : {Case{{A, B, C}, 5, 15, three}, Case{{A, B}, 3, 7, two}}) {
        SCOPED_TRACE(c.keys.size());
        json keys = json::array();
        for (auto& k : c.keys) keys.push_back({k.r, k.g, k.b, k.a});
        json tool = {{"type", "ColorPattern"}, {"_SetColors", true}, {"_TilesPerColor", c.perColor}, {"_Colors", keys}};
        // One tile fewer than the case asks for, because the nested one added below makes up the
        // number.
        json row = Row(json::array({tool}), c.tiles - 1);
        // Tiles are taken in hierarchy order, nested ones too; switched-off ones are passed over.
        row["children"].back()["children"].push_back(finishtest::Tile("Nested", 0, 1));
        json off = finishtest::Tile("Off", 0, 1);
        off["active"] = false;
        row["children"].push_back(off);
        LoadCrowd(Level(), crowdtest::Player(), json::array({row}));

        auto* pattern = Find("Row")->GetComponent<game::ColorPattern>();
        EXPECT_FALSE(pattern->setColors);
        // Stops here on a wrong count, since the loop below indexes the expected colours by tile.
        ASSERT_EQ(pattern->tiles.size(), static_cast<size_t>(c.tiles));
        for (size_t k = 0; k < pattern->tiles.size(); ++k) {
            SCOPED_TRACE(k);
            const platform::Color got = pattern->tiles[k]->setColor, want = c.expected[k];
            EXPECT_NEAR(got.r, want.r, 1e-6f);
            EXPECT_NEAR(got.g, want.g, 1e-6f);
            EXPECT_NEAR(got.b, want.b, 1e-6f);
            EXPECT_NEAR(got.a, want.a, 1e-6f);
        }
        EXPECT_EQ(pattern->tiles.back()->name(), "Nested");
        EXPECT_EQ(Find("Row/Off")->GetComponent<game::BonusTile>()->setColor, platform::Color::White());
    }
}

TEST_F(TileToolsTest, AGradientOfFewerThanTwoColoursIsLoggedAndChangesNothing) {
    for (json keys : {json::array(), json::array({{0, 1, 0, 1}})}) {
        SCOPED_TRACE(keys.dump());
        // Cleared on each pass, so the count of 1 below belongs to this set of keys alone.
        log.Clear();
        json tool = {{"type", "ColorPattern"}, {"_SetColors", true}, {"_Colors", keys}};
        LoadCrowd(Level(), crowdtest::Player(), json::array({Row(json::array({tool}), 3)}));
        auto* pattern = Find("Row")->GetComponent<game::ColorPattern>();
        EXPECT_FALSE(pattern->setColors);
        EXPECT_EQ(log.Count(platform::LogLevel::Info, "Set Atleast 2 Colors"), 1);
        for (game::BonusTile* t : Tiles()) EXPECT_EQ(t->setColor, platform::Color::White());
    }
    // A group of no tiles cannot load.
    json tool = {{"type", "ColorPattern"}, {"_TilesPerColor", 0}, {"_Colors", {{0, 0, 0, 1}, {1, 1, 1, 1}}}};
    // Two colours are given and the switch is left out, so the load is refused for the group size
    // alone, before any colouring is asked for.
    WriteScene("Zero", {{"objects", json::array({Row(json::array({tool}), 1)})}});
    std::string error;
    EXPECT_FALSE(engine->LoadSceneNow("Zero", &error));
    EXPECT_NE(error.find("_TilesPerColor must be at least 1, got 0"), std::string::npos) << error;
}

TEST_F(TileToolsTest, TheAuthoringCommandLaysOutAndColoursARowOfPrefabTilesAndWritesThemBack) {
    json tilePrefab = {{"objects", {finishtest::Tile("Tile", 0, 1)}}};
    std::ofstream(dir / "prefabs" / "Tile.json") << tilePrefab.dump(2);
    // Neither tool has its switch set: the command runs them all the same.
    json tools = {{{"type", "TileChilds"}}, {{"type", "ColorPattern"}, {"_Colors", {{1, 0, 0, 1}, {0, 0, 1, 1}}}}};
    json tiles = json::array();
    for (int i = 0; i < 3; ++i) tiles.push_back({{"prefab", "Tile"}});
    json row = {{"name", "Row"}, {"position", {0, 0, 50}}, {"components", tools}, {"children", tiles}};
    json repeated = {{"name", "Repeated"},
                     {"components", tools},
                     {"children", json::array({{{"prefab", "Tile"}, {"repeat", {{"count", {1, 1, 2}}}}}})}};
    json level = {{"name", "Level"}, {"// ", "kept as written"}, {"children", json::array({row, repeated})}};
    json scene = {{"objects", json::array({level})}};
    WriteScene("Build", scene);
    std::string output;
    ASSERT_EQ(Author("Build", output), 0) << output;
    EXPECT_NE(output.find("TileChilds Level/Row: 3 tiles laid out, multipliers 1 to 1.4"), std::string::npos) << output;
    EXPECT_NE(output.find("ColorPattern Level/Row: 3 tiles coloured"), std::string::npos) << output;
    // Copies of a repeated instance share one entry: reported, not written.
    EXPECT_NE(output.find("Level/Repeated/Bonus_1.2: its name or place in a repeated instance: not written back"),
              std::string::npos)
        << output;

    const json after = ReadScene("Build");
    EXPECT_EQ(after["objects"][0]["// "], "kept as written");
    const json& written = after["objects"][0]["children"][0]["children"];
    // The whole entry is compared, so it also shows what is left out: position 0 and multiplier 1
    // are not written for the first tile, while later tiles do get theirs.
    EXPECT_EQ(written[0], (json{{"prefab", "Tile"},
                                {"name", "Bonus_1"},
                                {"overrides", {{"BonusTile", {{"_SetColor", {1.0, 0.0, 0.0, 1.0}}}}}}}));
    EXPECT_EQ(written[1]["name"], "Bonus_1.2");
    EXPECT_EQ(written[1]["position"], json({0.0, 0.0, 6.0}));
    EXPECT_EQ(written[2]["position"], json({0.0, 0.0, 12.0}));
    // Compared with the double 1.4, so the file must hold the short decimal and not the float
    // widened to 1.39999998.
    EXPECT_EQ(written[2]["overrides"]["BonusTile"]["_Multiplier"], 1.4);
    // The second tile is one fifth of the way from red to blue, which shows a group size of 5 when
    // the scene gives none.
    EXPECT_NEAR(written[1]["overrides"]["BonusTile"]["_SetColor"][2].get<double>(), 0.2, 1e-6);
    EXPECT_FALSE(written[1]["overrides"]["BonusTile"].contains("_Text"));  // a renamed tile's label is the same one
    EXPECT_EQ(after["objects"][0]["children"][1]["children"], scene["objects"][0]["children"][1]["children"]);

    // The file loads as written, and a second run finds the row as it leaves it.
    std::string error;
    EXPECT_TRUE(engine->LoadSceneNow("Build", &error)) << error;
    const std::string text = ReadText("Build");
    ASSERT_EQ(Author("Build", output), 0) << output;
    EXPECT_NE(output.find("0 written"), std::string::npos) << output;
    // Running the command on its own result must leave the text the same, character for character.
    EXPECT_EQ(ReadText("Build"), text);
}

TEST_F(TileToolsTest, TheAuthoringCommandKeepsTheFileWhenARenameWouldBreakAReference) {
    // The layout would rename First to Bonus_1, and Pointer's path Row/First/Label would then lead
    // nowhere.
    json scene = {{"objects",
                   {{{"name", "Row"},
                     {"components", {{{"type", "TileChilds"}}}},
                     {"children", {finishtest::Tile("First", 0, 1)}}},
                    {{"name", "Pointer"}, {"components", {{{"type", "BonusTile"}, {"_Text", "Row/First/Label"}}}}}}}};
    WriteScene("Named", scene);
    const std::string text = ReadText("Named");
    std::string output;
    // The refusal shows up as exit code 1, and the message names the path that would break, so the
    // scene's author can find it.
    EXPECT_EQ(Author("Named", output), 1);
    EXPECT_NE(output.find("would not load"), std::string::npos) << output;
    EXPECT_NE(output.find("Row/First/Label"), std::string::npos) << output;
    EXPECT_EQ(ReadText("Named"), text);
}

}  // namespace
