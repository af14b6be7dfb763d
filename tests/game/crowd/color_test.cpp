// Colour rules: the table's lookups, painting the crowd, the platforms' shared timer, the groups.
#include <gtest/gtest.h>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/color_parent.h"
#include "platform/render/mesh_renderer.h"
#include "platform/runtime/time.h"
#include "tests/game/crowd/crowd_fixture.h"

namespace {

using crowdtest::CrowdTest;
using crowdtest::json;

// Builds small levels from coloured trigger stretches, lets the runner cross them, and judges the
// outcome from the trace. Timing rules are checked through the `t` stamps of "crowd" lines, which
// TimesOf picks out by their reason, "copy" for a gain and "remove" for a loss. The trace keeps
// growing across reloads and crowd growth, so a test that measures a platform clears it, or
// filters the times, first. The tests with a stretch further on stop the runner, grow the crowd,
// then let it move, so that growing does not use up track.
class ColorTest : public CrowdTest {
protected:
    // A colour platform volume under the runner's feet from z0 to z1 (the track itself stays plain).
    json ColorStretch(const std::string& name, const std::string& color, float z0, float z1) {
        // The object sits at the middle of the stretch and the box is as long as the whole of it:
        // 10 to 40 gives a centre of 25 and a length of 30. Vertically the box spans 0 to 1, which
        // overlaps the main character's volume standing on the track.
        return {{"name", name},
                {"tag", "ColorPlatform"},
                {"position", {0, 0, (z0 + z1) / 2}},
                {"components",
                 {{{"type", "ColorPlatform"}, {"_Color", color}},
                  {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 0.5, 0}}, {"size", {4, 1, z1 - z0}}}}}};
    }
    // Times come back in trace order, so front() is the first such change since the trace was last
    // cleared and back() the latest. A line without a `t` would count as time 0.
    std::vector<double> TimesOf(const std::string& why) const {
        std::vector<double> out;
        for (auto& line : Events("crowd"))
            if (line.value("why", "") == why) out.push_back(line.value("t", 0.0));
        return out;
    }
};

TEST_F(ColorTest, TheTableStripsWhiteSpaceAndMatchesLetterCase) {
    LoadCrowd(Level());
    // The table is part of the loaded scene, so it can be fetched only after LoadCrowd.
    game::MaterialWithString& table = *game::ColorTable();
    struct Case {
        const char* name;
        int index;
    };
    // Expected indexes are positions in Colors(): Blue 0, Red 1, Yellow 2, Green 3, Purple 4.
    // Spaces, tabs, line breaks and the no-break space are dropped wherever they stand, but letter
    // case counts, so "red" gives -1.
    for (Case c : {Case{"Red", 1}, Case{" R e d ", 1}, Case{"\tGreen\n", 3}, Case{"Pur\u00a0ple", 4}, Case{"red", -1},
                   Case{"RED", -1}, Case{"", -1}, Case{"Orange", -1}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.IndexOf(c.name), c.index);
        // The three lookups must agree: a name without an index has neither a material nor a
        // colour.
        EXPECT_EQ(table.GetMaterialForName(c.name) != nullptr, c.index >= 0);
        EXPECT_EQ(table.GetColorForName(c.name).has_value(), c.index >= 0);
    }
    // An unknown name is logged once, however often it is asked for.
    EXPECT_EQ(log.Count(platform::LogLevel::Warning, "\"Orange\""), 1);
}

TEST_F(ColorTest, LevelSetUpPaintsTheCrowdAndAnUnknownNameKeepsItsMaterial) {
    // Runner and follower start out Blue and the level asks for Green, so finding Green below
    // proves that the level's set-up did the painting.
    LoadCrowd(Level(json::array(), "Green"), crowdtest::Player("Blue", 1));
    EXPECT_EQ(player().crowd().color, "Green");
    for (const char* path : {"Player/Crowd/MainChar", "Player/Crowd/Follower_0"}) {
        platform::GameObject* o = Find(path);
        EXPECT_EQ(o->GetComponent<game::AllyCharController>()->color, "Green");
        EXPECT_EQ(o->GetComponent<platform::SkinnedMeshRenderer>()->sharedMaterial()->name, "Green");
    }
    game::AllyCharController* main = player().crowd().mainChar.Get();
    // SetColor stores the name even when the table has no such row; only the material stays as it
    // was.
    main->SetColor("Teal");
    EXPECT_EQ(main->color, "Teal");
    EXPECT_EQ(main->GetComponent<platform::SkinnedMeshRenderer>()->sharedMaterial()->name, "Green");
    main->SetColor("");  // keeps the name and repaints with it
    EXPECT_EQ(main->color, "Teal");
    main->SetColor("Yellow");
    EXPECT_EQ(main->GetComponent<platform::SkinnedMeshRenderer>()->sharedMaterial()->name, "Yellow");
}

TEST_F(ColorTest, AColourNameTheTableLacksIsAWarningWithItsPlaceWhenTheSceneLoads) {
    json odd = crowdtest::WaitingAlly("Odd", "Teal", 150);
    LoadCrowd(Level(json::array({odd})));
    // The three counts look for parts of one warning: the missing name, the place in the scene
    // file, and the field.
    EXPECT_EQ(log.Count(platform::LogLevel::Warning, "no colour \"Teal\""), 1);
    EXPECT_EQ(log.Count(platform::LogLevel::Warning, "Game.json: /objects/"), 1);
    EXPECT_EQ(log.Count(platform::LogLevel::Warning, "/_Color: no colour"), 1);
}

TEST_F(ColorTest, ARightPlatformAddsTenMembersASecondAndAWrongOneTakesThemAway) {
    LoadCrowd(Level(json::array({ColorStretch("Right", "Blue", 2, 40)})));
    StartRun();
    RunSeconds(3.0);  // z 15: well inside
    const auto gains = TimesOf("copy");
    // At 5 units a second the runner reaches z 2 in under half a second, which leaves over two and
    // a half seconds of gains at ten a second.
    ASSERT_GE(gains.size(), 20u);
    // One gain a tenth of a second: ten in any second.
    for (size_t i = 1; i < gains.size(); ++i) EXPECT_NEAR(gains[i] - gains[i - 1], 0.1, 1e-6) << i;
    int inSecond = 0;
    // The window stops just short of a full second; otherwise the eleventh gain, due exactly 1.0 s
    // after the first, could be counted through rounding.
    for (double t : gains) inSecond += t >= gains[0] && t < gains[0] + 1.0 - 1e-6;
    EXPECT_EQ(inSecond, 10);
    EXPECT_EQ(HapticsOf(game::HapticTypes::LightImpact), static_cast<int>(gains.size()));
}

// The engine reports a stay only from a contact's second step; the platform acts in the first.
TEST_F(ColorTest, APlatformActsInThePhysicsStepOfTheFirstContact) {
    for (const char* color : {"Blue", "Red"}) {
        SCOPED_TRACE(color);
        trace.clear();
        LoadCrowd(Level(json::array({ColorStretch("Stretch", color, 10, 40)})));
        StartRun();
        player().motion().move = false;
        GrowTo(5);
        // Drops what loading and growing logged, so that the first effect found below belongs to
        // the platform.
        trace.clear();
        player().motion().move = true;
        RunSeconds(3.0);
        double contact = -1;
        for (auto& line : Events("contact"))
            if (line.value("object", "") == "Stretch") contact = line.value("t", 0.0);
        // The crowd is Blue, so the Blue stretch adds members and the Red one removes them.
        const auto effects = TimesOf(std::string(color) == "Blue" ? "copy" : "remove");
        ASSERT_GE(contact, 0.0);
        ASSERT_FALSE(effects.empty());
        EXPECT_NEAR(effects.front(), contact, 1e-6);
    }
}

TEST_F(ColorTest, ThreeMembersOnAWrongPlatformFailTheLevelAFifthOfASecondAfterTheFirstLoss) {
    LoadCrowd(Level(json::array({ColorStretch("Wrong", "Red", 10, 40)})));
    StartRun();
    player().motion().move = false;
    GrowTo(3);
    trace.clear();
    player().motion().move = true;
    RunSeconds(3.0);
    const auto losses = TimesOf("remove");
    // Exactly three: once the crowd is empty the platform takes nothing more. The losses fall at
    // t, t + 0.1 and t + 0.2.
    ASSERT_EQ(losses.size(), 3u);
    EXPECT_TRUE(Failed());
    EXPECT_NEAR(losses[2] - losses[0], 0.2, 1e-6);
    EXPECT_EQ(Floats(), (std::vector<std::string>{"-1", "-1", "-1"}));
}

TEST_F(ColorTest, LetterCaseMakesAPlatformWrongButNotAWaitingAlly) {
    json ally = crowdtest::WaitingAlly("Ally", "blue", 5);
    LoadCrowd(Level(json::array({ColorStretch("Wrong", "blue", 10, 40), ally})));
    StartRun();
    player().motion().move = false;
    // Twenty members outlast the losses of the last half second, so the drop below 21 comes from
    // the platform and not from an ended run.
    GrowTo(20);
    player().motion().move = true;
    RunSeconds(1.5);  // z 7.5: the ally has joined, the platform not reached
    EXPECT_EQ(player().GetAllyCount(), 21);
    RunSeconds(1.0);
    EXPECT_LT(player().GetAllyCount(), 21);
}

// A waiting ally's colour matches the crowd's in any letter case, accented letters too.
TEST_F(ColorTest, AWaitingAllyMatchesTheCrowdsColourInAnyLetterCase) {
    struct Case {
        const char *crowd, *ally;
        bool joins;
    };
    // Matching goes letter by letter: ü and Ü are a pair, while ß would have to become two letters
    // to equal SS, so that ally counts as a wrong colour.
    for (Case c : {Case{"Gr\u00fcn", "GR\u00dcN", true}, Case{"blue", "BLUE", true},
                   Case{"Stra\u00dfe", "STRASSE", false}}) {
        SCOPED_TRACE(c.ally);
        LoadCrowd(Level(json::array({crowdtest::WaitingAlly("Ally", c.ally, 5)})));
        // Written straight into the crowd, because the table has no such names to paint with.
        player().crowd().color = c.crowd;
        StartRun();
        RunSeconds(1.5);  // z 7.5: past the ally
        EXPECT_EQ(player().GetAllyCount(), c.joins ? 2 : 0) << "joined, or cost the only member";
    }
}

TEST_F(ColorTest, SteppingFromAWrongPlatformToARightOneWaitsForTheSharedTimer) {
    LoadCrowd(Level(json::array({ColorStretch("Wrong", "Red", 1, 5), ColorStretch("Right", "Blue", 5, 40)})));
    StartRun();
    player().motion().move = false;
    GrowTo(40);
    player().motion().move = true;
    RunSeconds(2.0);
    const auto losses = TimesOf("remove");
    const auto gains = TimesOf("copy");
    ASSERT_FALSE(losses.empty());
    ASSERT_FALSE(gains.empty());
    const double lastLoss = losses.back();
    // Gains from growing the crowd are in the trace too, so the search takes the earliest one
    // after the last loss. If there is none, the huge start value makes the check fail.
    double firstGain = 1e9;
    for (double t : gains)
        if (t > lastLoss) firstGain = std::min(firstGain, t);
    EXPECT_NEAR(firstGain - lastLoss, 0.1, 1e-6);
}

TEST_F(ColorTest, AColourGroupPaintsItsActiveChildrenOnlyAndTheirNamesStay) {
    json mesh = {{"type", "MeshRenderer"}, {"materials", {"Blue", "Blue"}}};
    json skin = {{"type", "SkinnedMeshRenderer"}, {"materials", {"Blue", "Blue"}}};
    json group = {{"name", "Group"},
                  {"components", {{{"type", "ColorParent"}, {"_Color", "Red"}}}},
                  {"children",
                   {{{"name", "On"},
                     {"components", {mesh, {{"type", "AllyCharController"}, {"_Color", "Blue"}}}},
                     {"children", {{{"name", "Body"}, {"components", {skin}}}}}},
                    {{"name", "Off"}, {"active", false}, {"components", {mesh}}}}}};
    LoadCrowd(Level(json::array({group})));
    platform::GameObject* level = activeLevel();
    // Lists the material names of one object's renderer, slot by slot, with the path taken from
    // the level's root. A MeshRenderer is preferred to a skinned one.
    auto slots = [&](const std::string& path) {
        std::vector<std::string> out;
        platform::GameObject* o = level->transform()->Find(path)->gameObject();
        platform::Renderer* r = o->GetComponent<platform::MeshRenderer>();
        if (!r) r = o->GetComponent<platform::SkinnedMeshRenderer>();
        for (auto& m : r->sharedMaterials) out.push_back(m->name);
        return out;
    };
    EXPECT_EQ(slots("Group/On"), (std::vector<std::string>{"Blue", "Blue"}));  // not before 0.05 s
    RunSeconds(0.1);
    // A mesh renderer has only its first slot repainted, whereas the skinned body below has both
    // changed.
    EXPECT_EQ(slots("Group/On"), (std::vector<std::string>{"Red", "Blue"}));
    EXPECT_EQ(slots("Group/On/Body"), (std::vector<std::string>{"Red", "Red"}));
    EXPECT_EQ(slots("Group/Off"), (std::vector<std::string>{"Blue", "Blue"}));
    EXPECT_EQ(level->transform()->Find("Group/On")->gameObject()->GetComponent<game::AllyCharController>()->color,
              "Blue");
}

}  // namespace
