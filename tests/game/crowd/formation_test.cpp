// The level-building tools: the generators' requests, the triggered list, and the authoring command
// that runs them on a scene file and writes the file back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/author.h"
#include "game/crowd/circle_generater.h"
#include "game/crowd/pattern_generator.h"
#include "game/crowd/triggered_list.h"
#include "platform/services/app.h"
#include "tests/game/crowd/crowd_fixture.h"

namespace {

using crowdtest::json;

// The helpers give scene objects as JSON. Generator() refers to Template() by name, so a scene
// that holds the first needs the second as well.
class FormationTest : public crowdtest::CrowdTest {
protected:
    // `_CreatePattern` set to true is the request itself. The "// " entry is a note that the
    // authoring test expects to find again in the written file.
    json Generator(const std::string& pattern, int floors) {
        return {{"name", "Gen"},
                {"// ", "kept as written"},
                {"components",
                 {{{"type", "PatternGenerator"},
                   {"_CreatePattern", true},
                   {"_Pattern", pattern},
                   {"_MeshToGenerateFrom", "Box"},
                   {"_ObjPrefab", "Template"},
                   {"_NumberOfFloors", floors}}}}};
    }
    // Scale and collider size differ on x so that the measured width shows whether both were used:
    // 0.6 * 2 = 1.2. On the other axes the scale is 1, leaving 1.8 and 0.4.
    json Template() {
        return {{"name", "Template"},
                {"active", false},
                {"scale", {2, 1, 1}},
                {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {0.6, 1.8, 0.4}}}}}};
    }
    // Runs the command in this process on the fixture's own folder and returns its exit code.
    // `output` is replaced on each call by both streams joined, so a test can search for a message
    // without knowing which stream carried it.
    int Author(const std::string& scene, std::string& output) {
        std::ostringstream out, err;
        const int rc = app::RunAuthor({scene, "--content", dir.string()}, out, err);
        output = out.str() + err.str();
        return rc;
    }
    json ReadScene(const std::string& name) {
        std::ifstream in(dir / "scenes" / (name + ".json"));
        return json::parse(in);
    }
};

// The order in `ran` counts: for CupPattern and Mesh the rectangle generator must come second,
// after the pattern's own.
TEST_F(FormationTest, ARequestIsTakenOnlyOutOfPlayAndRunsItsKindsGenerators) {
    struct Case {
        const char* pattern;
        std::vector<std::string> ran;
    };
    for (const Case& c : {Case{"Rectangle", {"rectangle"}}, Case{"CupPattern", {"cup", "rectangle"}},
                          Case{"Mesh", {"mesh", "rectangle"}}, Case{"Triangle", {"triangle"}},
                          Case{"TriangleFill", {"triangle_fill"}}}) {
        SCOPED_TRACE(c.pattern);
        // Set before the load, because the checks below follow it directly without running a frame
        // of their own.
        platform::Application::SetPlaying(false);
        LoadCrowd(Level(), crowdtest::Player(), json::array({Generator(c.pattern, 0), Template()}));
        auto* gen = Find("Gen")->GetComponent<game::PatternGenerator>();
        EXPECT_FALSE(gen->createPattern);
        EXPECT_EQ(gen->ran(), c.ran);
        // The request asked for 0 floors, which is raised to 1.
        EXPECT_EQ(gen->numberOfFloors, 1);
        EXPECT_NEAR(gen->prefabWidth, 1.2f, 1e-5f);
        EXPECT_NEAR(gen->prefabHeight, 1.8f, 1e-5f);
        EXPECT_NEAR(gen->prefabLength, 0.4f, 1e-5f);
        ASSERT_TRUE(gen->parent);
        // The holder for the pattern is made directly beneath the generator.
        EXPECT_EQ(gen->parent->parent(), gen->transform());
        EXPECT_EQ(gen->parent->children().size(), 0u);  // nothing placed
    }
    // The same request loaded in play must stay pending, with its 0 floors not raised.
    platform::Application::SetPlaying(true);
    LoadCrowd(Level(), crowdtest::Player(), json::array({Generator("Rectangle", 0), Template()}));
    auto* gen = Find("Gen")->GetComponent<game::PatternGenerator>();
    EXPECT_TRUE(gen->createPattern);
    EXPECT_EQ(gen->numberOfFloors, 0);
}

// Unlike the pattern test, this one never turns play off, and the request is still spent. The
// holder exists but stays empty although `count` is 8.
TEST_F(FormationTest, ACircleRequestIsTakenInPlayAndPlacesNothing) {
    json circle = {{"name", "Ring"},
                   {"components",
                    {{{"type", "CircleGenerater"},
                      {"_Generate", true},
                      {"_ObjPrefab", "Template"},
                      {"radius", 3},
                      {"count", 8}}}}};
    LoadCrowd(Level(), crowdtest::Player(), json::array({circle, Template()}));
    auto* ring = Find("Ring")->GetComponent<game::CircleGenerater>();
    EXPECT_FALSE(ring->generate);
    ASSERT_TRUE(ring->parent);
    EXPECT_EQ(ring->parent->children().size(), 0u);
}

// The handler is called directly, so no physics step is needed: the same volume enters twice and
// is kept once, and the SawBlade one is passed over.
TEST_F(FormationTest, ATriggeredListRecordsEachVolumeOfItsTagOnce) {
    LoadCrowd(Level());
    platform::GameObject* holder = engine->ActiveScene().CreateObject("List");
    auto* list = holder->AddComponent<game::TriggeredList>();
    list->tagToRecord = "Ally";
    platform::Collider& ally = MakeVolume("A", "Ally", 1);
    platform::Collider& saw = MakeVolume("S", "SawBlade", 2);
    list->OnTriggerEnter(ally);
    list->OnTriggerEnter(ally);
    list->OnTriggerEnter(saw);
    ASSERT_EQ(list->triggeredCols.size(), 1u);
    EXPECT_EQ(list->triggeredCols[0].Get(), &ally);
}

TEST_F(FormationTest, TheAuthoringCommandWritesBackOnlyWhatTheToolsChanged) {
    // The prefab has to be on disk before the command loads the scene. The unnamed stream closes
    // at the end of this statement, which flushes the file in time.
    std::ofstream(dir / "prefabs" / "Thing.json") << json{{"objects", {{{"name", "Thing"}}}}}.dump(2);
    // The order matters, as the checks below index it: 0 is the generator, 2 the prefab instance.
    // Its repeat of 3 must come back as one entry, not as three objects.
    json scene = {{"// about", "a level being built"},
                  {"objects",
                   {Generator("CupPattern", 0),
                    Template(),
                    {{"prefab", "Thing"}, {"name", "Row"}, {"repeat", {{"count", {3, 1, 1}}, {"step", {1, 0, 0}}}}}}}};
    WriteScene("Build", scene);
    std::string output;
    ASSERT_EQ(Author("Build", output), 0) << output;
    EXPECT_NE(output.find("ran cup rectangle"), std::string::npos) << output;
    json after = ReadScene("Build");
    EXPECT_EQ(after["// about"], "a level being built");
    const json& gen = after["objects"][0];
    EXPECT_EQ(gen["// "], "kept as written");
    const json& fields = gen["components"][0];
    EXPECT_EQ(fields["_CreatePattern"], false);
    EXPECT_EQ(fields["_NumberOfFloors"], 1);
    EXPECT_NEAR(fields["_PrefabWidth"].get<float>(), 1.2f, 1e-5f);
    // References are written as a path from the root object: the generator's name, then its new
    // child's.
    EXPECT_EQ(fields["_Parent"], "Gen/Gen Pattern");
    EXPECT_FALSE(fields.contains("_ScaleFactor"));  // untouched defaults stay unwritten
    ASSERT_EQ(gen["children"].size(), 1u);
    EXPECT_EQ(gen["children"][0]["name"], "Gen Pattern");
    EXPECT_EQ(after["objects"][2], scene["objects"][2]);  // the prefab instance as written
    // Pattern requests are taken only out of play, so the command must have play switched on again
    // when it returns.
    EXPECT_TRUE(platform::Application::IsPlaying());

    // The request is spent: a second run finds nothing to do and leaves the file as it is.
    ASSERT_EQ(Author("Build", output), 0);
    EXPECT_NE(output.find("0 requests taken"), std::string::npos) << output;
    // Compares parsed JSON, so key values and array order count but not the file's spacing.
    EXPECT_EQ(ReadScene("Build"), after);
}

TEST_F(FormationTest, TheAuthoringCommandRefusesABadSceneAndKeepsTheFile) {
    std::ofstream(dir / "scenes" / "Broken.json") << "{\"objects\": [";
    std::string output;
    EXPECT_EQ(Author("Broken", output), 2);
    EXPECT_NE(output.find("Broken.json"), std::string::npos) << output;
    // Read as raw text, since the cut-off JSON could not go through ReadScene().
    std::ifstream in(dir / "scenes" / "Broken.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{\"objects\": [");
    // An empty scene name ends with the same exit code as a file that does not parse.
    EXPECT_EQ(Author("", output), 2);
}

}  // namespace
