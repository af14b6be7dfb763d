// The content check on small scenes held in memory: a clean level, then one fault at a time, each
// reported as one line at the file and JSON pointer where it is written.
#include "game/check/content_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/register_components.h"
#include "platform/core/color.h"
#include "platform/core/log.h"
#include "platform/reflect/register.h"
#include "platform/scene/component.h"

namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// A colour pattern as files write it, for as long as the game has none of its own: the rule reads the
// file's values, so any type of that name serves.
struct PatternStandIn : platform::Component {
    // An entry that gives only its type keeps five tiles per colour and an empty list, and the
    // case with no colours written expects a line for _Colors alone.
    bool setColors = false;
    int tilesPerColor = 5;
    std::vector<platform::Color> colors;
    template <class V>
    void Fields(V& v) {
        // The keys must match the scene text to the letter, and an error's pointer ends in the
        // same key, as in .../components/0/_TilesPerColor.
        v.Field("_SetColors", setColors);
        v.Field("_TilesPerColor", tilesPerColor);
        v.Field("_Colors", colors);
    }
};

// A component whose load warning the check passes on.
struct CheckNotes : platform::Component {
    std::string note;
    template <class V>
    void Fields(V& v) {
        v.Field("note", note);
    }
    // The text opens with a pointer relative to the component, and the check puts the file and the
    // component's own pointer in front. A note of "left over" on the sixth object comes out as
    // "content/scenes/Level.json: /objects/5/components/0/note: left over". An empty note gives no
    // warning.
    void Warnings(std::vector<std::string>& out) const {
        if (!note.empty()) out.push_back("/note: " + note);
    }
};

// The order of the arrays is part of the tests, because every expected pointer counts into them:
// the player is /objects/2, the level manager /objects/4, and an object a test appends becomes
// /objects/5. New entries belong at the end of their array. The platforms are placed with care
// too: Upper has its top at 3.5 over z 30 to 70, and High starts at that same z 70 but with its
// top at 6.5, so neither continues the other.
const char* kLevel = R"({"objects": [
  {"name": "ColorTable", "components": [{"type": "MaterialWithString", "_ColorNames": ["Blue", "Red"],
                                         "_Mats": [null, null], "_Colors": ["#0000ff", "#ff0000"]}]},
  {"name": "Session", "components": [{"type": "GameController"}]},
  {"name": "Player", "tag": "Player",
   "components": [{"type": "PlayerController", "indexCountGap": 1, "_Color": "Blue"},
                  {"type": "Rigidbody", "isKinematic": true}],
   "children": [{"name": "MainChar", "tag": "Ally",
                 "components": [{"type": "AllyCharController", "_Color": "Blue"},
                                {"type": "BoxCollider", "isTrigger": true}]}]},
  {"name": "UI", "children": [{"name": "Continue", "components": [
    {"type": "Button", "onClick": [{"target": "Session", "component": "GameController", "method": "Restart"}]}]}]},
  {"name": "LevelManager", "components": [{"type": "LevelManager", "_Levels": ["LevelManager/Level_1"]}],
   "children": [{"name": "Level_1",
     "components": [{"type": "LevelDetailScript", "_Color": "Blue", "_EndSystem": "LevelManager/Level_1/EndSystem",
                     "_FinishLine": "LevelManager/Level_1/FinishLine",
                     "_StartPlatform": "LevelManager/Level_1/Platforms/Start"}],
     "children": [
       {"name": "Platforms", "children": [
         {"name": "Start", "tag": "ColorPlatform", "layer": 8, "position": [0, -0.5, 100], "scale": [4, 1, 200],
          "components": [{"type": "BoxCollider"}]},
         {"name": "Upper", "tag": "ColorPlatform", "layer": 8, "position": [0, 3, 50], "scale": [4, 1, 40],
          "components": [{"type": "BoxCollider"}]},
         {"name": "High", "tag": "ColorPlatform", "layer": 8, "position": [0, 6, 90], "scale": [4, 1, 40],
          "components": [{"type": "BoxCollider"}]}]},
       {"name": "Track", "children": [
         {"prefab": "Gate", "name": "Gate_1", "position": [0, 0, 40],
          "overrides": {"Multiplier": {"_Type": "Multiply", "value": 2}}},
         {"name": "Changer", "tag": "ColorChanger", "position": [0, 0, 60],
          "components": [{"type": "ColorChanger", "_Color": "Red"}, {"type": "BoxCollider", "isTrigger": true}]},
         {"name": "Blocker", "tag": "Blocker", "position": [0, 0, 80],
          "components": [{"type": "BoxCollider", "isTrigger": true}]},
         {"name": "Enemy", "tag": "Enemy", "position": [0, 0, 90],
          "components": [{"type": "EnemyCharController"}, {"type": "BoxCollider", "isTrigger": true}]},
         {"name": "Waiting", "position": [0, 0, 20],
          "components": [{"type": "AllyCharController", "_Color": "Red"}, {"type": "BoxCollider", "isTrigger": true}]}]},
       {"name": "FinishLine", "tag": "FinishLine", "position": [0, 0, 150],
        "components": [{"type": "BoxCollider", "isTrigger": true}]},
       {"name": "EndSystem", "children": [
         {"name": "Tile_1", "tag": "Bonus",
          "components": [{"type": "BonusTile", "_Multiplier": 1.2}, {"type": "BoxCollider", "isTrigger": true}]}]}]}]}
]})";

// The prefab leaves its Multiplier component bare; Gate_1 in the level fills in _Type and value
// through its overrides, so a fault in them belongs to the scene file and not to this one.
const char* kGatePrefab = R"({"objects": [{"name": "Gate", "tag": "Multiplier",
  "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "Multiplier"}]}]})";
// The level does not place this prefab; one case adds an instance of it. Every other case still
// has it in the source and expects no line about its tag, so a prefab is judged only where a scene
// uses it.
const char* kSignPrefab = R"({"objects": [{"name": "Sign", "tag": "Signpost",
  "components": [{"type": "BoxCollider", "isTrigger": true}]}]})";

// The root given to the source, "content", followed by the path the text is added under; both must
// agree with Check below or no expected line matches.
const std::string kFile = "content/scenes/Level.json";
// Level_1, the first child of LevelManager. The track is its second child, after Platforms. These
// are namespace constants, so the changes below can use them without capturing anything, and
// kTrackAt has to stay after kLevelAt because it is built from it.
const std::string kLevelAt = "/objects/4/children/0";
const std::string kTrackAt = kLevelAt + "/children/1";

class ContentCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::RegisterComponents();
        if (!platform::ComponentRegistry::Find("ColorPattern"))
            platform::ComponentRegistry::Register<PatternStandIn>("ColorPattern");
        // No lookup is needed here: the name belongs to these tests alone, and the same type is
        // registered under it each time.
        platform::ComponentRegistry::Register<CheckNotes>("CheckNotes");
    }

    // Checks the level above after `change`.
    game::ContentReport Check(const std::function<void(json&)>& change = {}) {
        // Parsed anew on every call, so a change made for one case cannot reach the next.
        json scene = json::parse(kLevel);
        // Calling an empty std::function throws, so the default argument has to be tested for;
        // without a change the level is checked as written.
        if (change) change(scene);
        platform::FileSceneSource source("content");
        source.AddText("prefabs/Gate.json", kGatePrefab);
        source.AddText("prefabs/Sign.json", kSignPrefab);
        // Writing the document out again loses the layout and the order of keys but keeps the
        // order of arrays. Pointers therefore still hold, while line numbers in kLevel would mean
        // nothing.
        source.AddText("scenes/Level.json", scene.dump());
        return game::CheckContent(source, "Level");
    }

    // Gives a reference into the scene, so assigning through it edits the document. A pointer that
    // leads nowhere throws instead of adding a node, which catches a path gone stale; only the []
    // that callers put after it may create a key. It is static so that lambdas without a captured
    // this can call it.
    static json& At(json& scene, const std::string& pointer) { return scene.at(json::json_pointer(pointer)); }
};

// Each entry starts on a new line of its own, which lets the result follow straight after a
// failure message; an empty list adds nothing.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
}

// The ground for all the cases below: they count the lines they get, so a level that gave a line
// of its own would upset each of them.
TEST_F(ContentCheckTest, ACompleteLevelIsClean) {
    const game::ContentReport report = Check();
    EXPECT_TRUE(report.clean()) << Lines(report.errors);
    EXPECT_THAT(report.warnings, IsEmpty()) << Lines(report.warnings);
}

// Each fault alone, with the lines it must give: where (file and JSON pointer) and what.
TEST_F(ContentCheckTest, EachRuleNamesTheFileAndPointerOfItsFault) {
    struct Expect {
        std::string place;  // "<file>: <pointer>"
        std::string says;
    };
    // The list has to be complete: a fault that gives a line not written here fails its case just
    // as a missing line does.
    struct Case {
        const char* rule;
        std::function<void(json&)> change;
        std::vector<Expect> lines;
    };
    // A local, unlike the pointers above, so the changes that use it capture by reference. That
    // holds because they run only inside this function.
    const std::string player = "/objects/2/components/0";
    // Where a limit is derived, the message shows the sum. A knock-back distance of 300 gives 5 /
    // 300 / 0.02 = 0.833333, under one step and so refused; a distance of 0 cannot be divided by
    // and is expected to give a message of its own.
    const std::vector<Case> cases = {
        {"a gate dividing by less than 1",
         [](json& s) {
             // Replaces the whole override. The expected pointer runs through the instance's
             // overrides in the scene, since that is where the 0 is written.
             At(s, kTrackAt + "/children/0/overrides/Multiplier") = {{"_Type", "Divide"}, {"value", 0}};
         },
         {{kFile + ": " + kTrackAt + "/children/0/overrides/Multiplier/value", "a divisor of at least 1, not 0"}}},
        {"a knock-back of no step",
         [&](json& s) { At(s, player)["_KnockbackDist"] = 300; },
         {{kFile + ": " + player + "/_KnockbackDist", "(5 / 300 / 0.02 = 0.833333) must be at least 1"}}},
        {"a knock-back distance of 0",
         [&](json& s) { At(s, player)["_KnockbackDist"] = 0; },
         {{kFile + ": " + player + "/_KnockbackDist", "must be above 0"}}},
        {"a freeze shorter than a step, and the trail gap left at its default",
         [&](json& s) {
             At(s, player)["_ObstacleFreezeTime"] = 0.02;
             // With the key gone the component keeps its default, 0, which the rule refuses. The
             // line still points at indexCountGap, the place where a value would have to be
             // written.
             At(s, player).erase("indexCountGap");
         },
         {{kFile + ": " + player + "/_ObstacleFreezeTime", "must be at least one fixed step (0.02)"},
          {kFile + ": " + player + "/indexCountGap", "must be at least 1, not 0"}}},
        {"a changer's colour the table lacks",
         [](json& s) { At(s, kTrackAt + "/children/1/components/0")["_Color"] = "Teal"; },
         {{kFile + ": " + kTrackAt + "/children/1/components/0/_Color", "no colour \"Teal\" in the colour table"}}},
        {"a level's colour the table lacks",
         [](json& s) { At(s, kLevelAt + "/components/0")["_Color"] = "Purple"; },
         {{kFile + ": " + kLevelAt + "/components/0/_Color", "no colour \"Purple\""}}},
        {"colour names and no colour table",
         [](json& s) { At(s, "/objects/0/components") = json::array(); },
         {{kFile + ": " + player + "/_Color", "no colour \"Blue\": the scene has no colour table"},
          {kFile + ": /objects/2/children/0/components/0/_Color", "no colour \"Blue\""},
          {kFile + ": " + kTrackAt + "/children/1/components/0/_Color", "no colour \"Red\""},
          {kFile + ": " + kTrackAt + "/children/4/components/0/_Color", "no colour \"Red\""},
          {kFile + ": " + kLevelAt + "/components/0/_Color", "no colour \"Blue\""}}},
        {"a level without a finish line",
         [](json& s) { At(s, kLevelAt + "/children/2/components/0")["isTrigger"] = false; },
         {{kFile + ": " + kLevelAt, "level \"Level_1\" has no finish line"}}},
        {"a level without an end system",
         [](json& s) {
             // The reference goes together with the name. Left in, it would lead to a path no
             // object has after the renaming, and a reference that does not resolve is an error of
             // its own, as the last case shows. The bonus tile stays, and nothing is expected
             // about it.
             At(s, kLevelAt + "/components/0").erase("_EndSystem");
             At(s, kLevelAt + "/children/3")["name"] = "Ending";
         },
         {{kFile + ": " + kLevelAt, "level \"Level_1\" has no end system"}}},
        {"a level without bonus tiles",
         [](json& s) { At(s, kLevelAt + "/children/3/children") = json::array(); },
         {{kFile + ": " + kLevelAt, "level \"Level_1\" has no bonus tiles"}}},
        {"a trigger volume tagged with a typo",
         [](json& s) { At(s, kTrackAt + "/children/2")["tag"] = "Blockr"; },
         {{kFile + ": " + kTrackAt + "/children/2/tag", "tagged \"Blockr\", which nothing compares"}}},
        {"an instance giving its prefab an unknown tag",
         [](json& s) { At(s, kTrackAt + "/children/0")["tag"] = "Gate"; },
         {{kFile + ": " + kTrackAt + "/children/0/tag", "tagged \"Gate\", which nothing compares"}}},
        {"a prefab whose own tag nothing compares",
         [](json& s) {
             // The instance gives no tag, so the one at fault is the prefab's, and the line names
             // the prefab's file. In the case before, the instance writes the tag itself and the
             // line names the scene.
             At(s, kTrackAt + "/children").push_back({{"prefab", "Sign"}});
         },
         {{"content/prefabs/Sign.json: /objects/0/tag", "tagged \"Signpost\", which nothing compares"}}},
        {"a changer volume without its changer",
         [](json& s) { At(s, kTrackAt + "/children/1/components").erase(0); },
         {{kFile + ": " + kTrackAt + "/children/1/tag", "tagged \"ColorChanger\" needs a ColorChanger on its object"}}},
        {"the session's screens linked to an object without them",
         [](json& s) { At(s, "/objects/1/components/0")["_UIManager"] = "LevelManager"; },
         {{kFile + ": /objects/1/components/0/_UIManager", "\"LevelManager\" has no UIManager component"}}},
        {"a button bound to an operation its component lacks",
         [](json& s) { At(s, "/objects/3/children/0/components/0/onClick/0")["method"] = "Restrat"; },
         {{kFile + ": /objects/3/children/0/components/0/onClick/0/method",
           "GameController has no operation \"Restrat\""}}},
        {"every bad call of a button, not only the first",
         [](json& s) {
             // A reference to the array itself, so it stays good when push_back moves the
             // elements. The first call fails on its component and the second on its method, which
             // shows that the check goes on after a bad call.
             json& calls = At(s, "/objects/3/children/0/components/0/onClick");
             calls[0]["component"] = "UIManager";
             calls.push_back({{"target", "Session"}, {"component", "GameController"}, {"method", "Quit"}});
         },
         {{kFile + ": /objects/3/children/0/components/0/onClick/0/component", "\"Session\" has no UIManager"},
          {kFile + ": /objects/3/children/0/components/0/onClick/1/method", "no operation \"Quit\""}}},
        {"a colour pattern of one colour and no tiles per colour",
         [](json& s) {
             // EndSystem has no components of its own, so [] creates the key and the pattern
             // becomes component 0. One colour is below the two a pattern needs, and 0 tiles is
             // below 1: two lines from one component.
             At(s, kLevelAt + "/children/3")["components"] = {
                 {{"type", "ColorPattern"}, {"_Colors", {"#ff0000"}}, {"_TilesPerColor", 0}}};
         },
         {{kFile + ": " + kLevelAt + "/children/3/components/0/_Colors", "at least 2 colours"},
          {kFile + ": " + kLevelAt + "/children/3/components/0/_TilesPerColor", "must be at least 1, not 0"}}},
        {"a colour pattern with no colours written",
         [](json& s) {
             // The three levels of braces are the array, the object and its one key with its
             // value. With only two, nlohmann would build an object and components would no longer
             // be a list.
             At(s, kLevelAt + "/children/3")["components"] = {{{"type", "ColorPattern"}}};
         },
         {{kFile + ": " + kLevelAt + "/children/3/components/0/_Colors", "at least 2 colours to run between, not 0"}}},
        {"a raised platform that continues another at its height",
         [](json& s) {
             // Upper_2 has its top at 3 + 0.5 = 3.5 and reaches over z 85 - 15 = 70 to 85 + 15 =
             // 100. Upper ends at 70 with the same top, so the two meet. High also starts at 70,
             // but its top is at 6.5 and it is not named.
             At(s, kLevelAt + "/children/0/children")
                 .push_back({{"name", "Upper_2"},
                             {"position", {0, 3, 85}},
                             {"scale", {4, 1, 30}},
                             {"components", {{{"type", "BoxCollider"}}}}});
         },
         {{kFile + ": " + kLevelAt + "/children/0/children/3",
           "platform \"Upper_2\" continues \"Upper\" at the same height (top 3.5, z 30..70 and 70..100)"}}},
        {"references that do not resolve, every one",
         [](json& s) {
             // The finish volume itself is still in place, so the broken link is expected as one
             // line and not also as a level without a finish line.
             At(s, kLevelAt + "/components/0")["_FinishLine"] = "LevelManager/Level_1/Nope";
             At(s, "/objects/3/children/0/components/0/onClick/0")["target"] = "Nowhere";
         },
         {{kFile + ": " + kLevelAt + "/components/0/_FinishLine", "no object at \"LevelManager/Level_1/Nope\""},
          {kFile + ": /objects/3/children/0/components/0/onClick/0/target", "no object at \"Nowhere\""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const game::ContentReport report = Check(c.change);
        EXPECT_TRUE(report.sceneFound);
        for (const Expect& e : c.lines) {
            // The ": " after the place makes the pointer match to its end, so a line about
            // /children/1/tag cannot pass for one about /children/1. The order in which the check
            // reports does not matter.
            bool found = false;
            for (const std::string& line : report.errors)
                found = found || (line.starts_with(e.place + ": ") && line.find(e.says) != std::string::npos);
            EXPECT_TRUE(found) << "no line " << e.place << ": ..." << e.says << "...; got:" << Lines(report.errors);
        }
        // Finding every expected line is only half of it; the equal count shows that the fault set
        // off no other rule.
        EXPECT_EQ(report.errors.size(), c.lines.size()) << Lines(report.errors);
    }
}

// What still plays, only not as the file means, is a warning at the place it is written: a forced
// dressing group that names none of the list, an enemy standing in a waiting ally's volume.
TEST_F(ContentCheckTest, WarningsNameTheFileAndPointerOfWhatPlaysOtherwise) {
    struct Case {
        const char* rule;
        std::function<void(json&)> change;
        std::string place;  // "" for no warning
        std::string says;
    };
    auto dressing = [](const char* type, const char* list, int groups, int forced) {
        // Captures by value, because the change runs after dressing has returned and its
        // parameters are gone. The two names are pointers to string literals, which last.
        return [=](json& s) {
            json entries = json::array();
            for (int g = 0; g < groups; ++g) entries.push_back({{"_LevelsCount", 1}});
            // Appended as the sixth object, which is why the expected place below is /objects/5.
            // The name of the list is passed in because FogManager and EnvManager call theirs
            // _EnvGroups and PathManager _PathGroups.
            s["objects"].push_back(
                {{"name", "Dressing"}, {"components", {{{"type", type}, {"_ForceGroup", forced}, {list, entries}}}}});
        };
    };
    const std::string dressed = kFile + ": /objects/5/components/0/_ForceGroup";
    // A forced number counts from 1 up to one less than the number of groups, and 0 forces none.
    // With 2 groups only 1 can be forced, so 2 is already one too many. For the volumes, z 20 puts
    // the enemy exactly on the waiting ally, while 21.5 leaves their unit boxes half a unit apart.
    const std::vector<Case> cases = {
        {"surroundings forced to group 99 of 3", dressing("EnvManager", "_EnvGroups", 3, 99), dressed,
         "99 names no group (1 to 2 force one of its 3 groups; 0 forces none)"},
        {"a path forced to group -1", dressing("PathManager", "_PathGroups", 2, -1), dressed, "-1 names no group"},
        {"fog forced one past its last group", dressing("FogManager", "_EnvGroups", 2, 2), dressed,
         "2 names no group"},
        {"a forced group in the list", dressing("EnvManager", "_EnvGroups", 2, 1), "", ""},
        {"an enemy on a waiting ally",
         [](json& s) { At(s, kTrackAt + "/children/3")["position"] = {0, 0, 20}; }, kFile + ": " + kTrackAt + "/children/3",
         "enemy \"Enemy\"'s volume overlaps waiting ally \"Waiting\"'s"},
        {"an enemy a step from a waiting ally",
         [](json& s) { At(s, kTrackAt + "/children/3")["position"] = {0, 0, 21.5}; }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const game::ContentReport report = Check(c.change);
        EXPECT_TRUE(report.clean()) << "the level still plays:" << Lines(report.errors);
        if (c.place.empty()) {
            EXPECT_THAT(report.warnings, IsEmpty()) << Lines(report.warnings);
            continue;
        }
        // Stops the test here, since the next lines read warnings[0].
        ASSERT_EQ(report.warnings.size(), 1u) << Lines(report.warnings);
        EXPECT_THAT(report.warnings[0], StartsWith(c.place + ": "));
        EXPECT_THAT(report.warnings[0], HasSubstr(c.says));
    }
}

TEST_F(ContentCheckTest, AColourNameTheLoaderWarnsAboutIsAnErrorHereNotAlsoAWarning) {
    const game::ContentReport report =
        Check([](json& s) { At(s, kTrackAt + "/children/4/components/0")["_Color"] = "Teal"; });
    // The name is wrong once and must be told once: the error stands, and the loader's warning
    // about the same value is left out.
    EXPECT_EQ(report.errors.size(), 1u) << Lines(report.errors);
    EXPECT_THAT(report.warnings, IsEmpty()) << Lines(report.warnings);
}

TEST_F(ContentCheckTest, LoadWarningsArePassedOnAndLeaveTheSceneClean) {
    const game::ContentReport report = Check([](json& s) {
        s["objects"].push_back({{"name", "Notes"}, {"components", {{{"type", "CheckNotes"}, {"note", "left over"}}}}});
    });
    EXPECT_TRUE(report.clean()) << Lines(report.errors);
    EXPECT_THAT(report.warnings, ::testing::ElementsAre(kFile + ": /objects/5/components/0/note: left over"));
}

TEST_F(ContentCheckTest, AFileThatDoesNotLoadIsOneErrorAndAMissingSceneIsNotFound) {
    platform::FileSceneSource source("content");
    source.AddText("scenes/Broken.json", "{\"objects\": [\n  {\"name\": \"A\",}\n]}");
    game::ContentReport broken = game::CheckContent(source, "Broken");
    // Found means that there is a file of that name, even if it cannot be parsed; the fault then
    // shows in the errors.
    EXPECT_TRUE(broken.sceneFound);
    ASSERT_EQ(broken.errors.size(), 1u);
    EXPECT_THAT(broken.errors[0], StartsWith("content/scenes/Broken.json: line 2, column "));
    EXPECT_THAT(broken.errors[0], HasSubstr("invalid JSON"));

    // One name without a file, and one that would lead out of the scenes folder; both must come
    // back as not found, with the name as it was asked for in the single error.
    for (const char* name : {"NoSuchScene", "../Game"}) {
        SCOPED_TRACE(name);
        game::ContentReport missing = game::CheckContent(source, name);
        EXPECT_FALSE(missing.sceneFound);
        EXPECT_FALSE(missing.clean());
        ASSERT_EQ(missing.errors.size(), 1u);
        EXPECT_THAT(missing.errors[0], HasSubstr(name));
    }
}

// The shipped game scene, as `flipcrowd check` sees it.
TEST_F(ContentCheckTest, TheShippedGameSceneIsClean) {
    // Reads the real files from the folder the build passes in, so an edit to the content can fail
    // this test with no change in code.
    platform::FileSceneSource source(FLIPCROWD_CONTENT_DIR);
    const game::ContentReport report = game::CheckContent(source, "Game");
    EXPECT_TRUE(report.sceneFound);
    EXPECT_THAT(report.errors, IsEmpty()) << Lines(report.errors);
    EXPECT_THAT(report.warnings, IsEmpty()) << Lines(report.warnings);
}

}  // namespace
