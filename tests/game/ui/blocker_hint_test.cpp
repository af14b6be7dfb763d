// The hint for a blocker that keeps throwing the runner back: which swipe gets past it, worked out from
// the level at the blocker; shown from the second knock-back in a row by the same blocker, while time
// and swipes go on; hidden during a slide tutorial step and once the runner is beyond the blocker.
#include "game/ui/blocker_hint.h"

#include <gtest/gtest.h>

#include "game/input/swipe_input.h"
#include "tests/game/ui/ui_fixture.h"

namespace uitest {
namespace {

// A platform box on the platform layer, 4 wide, from height y0 to y1 and from z0 to z1.
json Platform(const std::string& name, float y0, float y1, float z0, float z1) {
    return {{"name", name},
            {"layer", 8},
            {"position", {0, (y0 + y1) / 2, (z0 + z1) / 2}},
            {"scale", {4, y1 - y0, z1 - z0}},
            {"components", {{{"type", "BoxCollider"}}}}};
}

// A blocker as the shipped one: 3.8 wide, 0.5 deep, from height y0 to y1, at depth z.
json Blocker(const std::string& name, float z, float y0 = 0.0f, float y1 = 1.2f) {
    return {{"name", name},
            {"tag", "Blocker"},
            {"position", {0, y0, z}},
            {"components",
             {{{"type", "BoxCollider"},
               {"isTrigger", true},
               {"center", {0, (y1 - y0) / 2, 0}},
               {"size", {3.8, y1 - y0, 0.5}}}}}};
}

// One level on the ground (top face at 0, from z -10 to 400) with these platforms and blockers.
json Level(const json& extra) {
    json level = flowtest::LevelTemplate(1, "Test", "Blue", 500, {});
    level["children"][0] = Platform("StartPlatform", -1, 0, -10, 400);
    for (auto& e : extra) level["children"].push_back(e);
    return level;
}

// The runner: its body, and on it the main character with the crowd's volume (1.8 high).
json Runner() {
    json volume = {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 0.9, 0}}, {"size", {0.6, 1.8, 0.6}}};
    json leader = {{"name", "MainChar"},
                   {"tag", "Ally"},
                   {"components", {{{"type", "AllyCharController"}}, {{"type", "MarkerManager"}}, volume}}};
    json runner = {{"type", "PlayerController"},
                   {"_PlatformLayer", 256},
                   {"_Character", "Player/Crowd"},
                   {"_CharWidth", 0.6},
                   {"_CurrentCharPosIndex", 1},
                   {"indexCountGap", 3},
                   {"_MainChar", "Player/Crowd/MainChar"},
                   {"_AllyParent", "Player/Crowd"}};
    json body = {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}};
    return {{"name", "Player"},
            {"components", {runner, body}},
            {"children", {{{"name", "Crowd"}, {"children", {leader}}}}}};
}

// The screens with the hint's two prompts.
json ScreensWithHint() {
    json ui = Screens();
    ui["children"].push_back(
        {{"name", "BlockerHint"},
         {"components", {{{"type", "BlockerHint"}, {"_Up", "UI/BlockerHint/Up"}, {"_Down", "UI/BlockerHint/Down"}}}},
         {"children", {{{"name", "Up"}, {"active", false}}, {{"name", "Down"}, {"active", false}}}}});
    return ui;
}

class BlockerHintTest : public UITest {
protected:
    void LoadLevel(const json& extra) {
        json scene = SceneWith(json::array({Level(extra)}), ScreensWithHint());
        for (auto& o : scene["objects"])
            if (o["name"] == "Player") o = Runner();
        Load(scene);
        Frame(2);  // the platforms are in the physics world
    }
    game::BlockerHint& hint() { return *game::BlockerHint::Instance.Get(); }
    platform::Collider& InLevel(const std::string& name) {
        return *activeLevel()->transform()->Find(name)->gameObject()->GetComponent<platform::Collider>();
    }
    bool On(const std::string& prompt) { return Find("UI/BlockerHint/" + prompt)->activeSelf(); }
    // The trace's knockback and hint lines in order, as "knockback" and "hint Blocker down".
    std::vector<std::string> KnockbacksAndHints() const {
        std::vector<std::string> out;
        for (auto& line : trace) {
            const std::string ev = line.value("ev", "");
            if (ev == "knockback") out.push_back(ev);
            if (ev == "hint") out.push_back("hint " + line.value("object", "") + " " + line.value("dir", ""));
        }
        return out;
    }
};

TEST_F(BlockerHintTest, TheWayPastIsTheFewestSwipesOfTheRunnersOwnSwitchesUpFirst) {
    struct Case {
        const char* what;
        json platforms;
        const char* face;  // the platform the body is on
        bool top;
        float blockerLow, blockerHigh;  // the blocker's height, from z 29.75 to 30.25
        game::HintSwipe want;
    };
    using game::HintSwipe;
    const Case cases[] = {
        {"nothing above: under the ground", json::array(), "StartPlatform", true, 0, 1.2f, HintSwipe::Down},
        {"room to hang under the platform above", json::array({Platform("Above", 3.2f, 4.2f, 20, 40)}), "StartPlatform",
         true, 0, 1.2f, HintSwipe::Up},
        {"hanging under the platform above would still meet it", json::array({Platform("Above", 2.5f, 3.5f, 20, 40)}),
         "StartPlatform", true, 0, 1.2f, HintSwipe::Down},
        {"the platform above ends over it", json::array({Platform("Above", 3.2f, 4.2f, 20, 30)}), "StartPlatform", true,
         0, 1.2f, HintSwipe::Down},
        {"under a raised platform, onto its top", json::array({Platform("Above", 2.5f, 3.5f, 20, 40)}), "Above", false,
         0, 1.2f, HintSwipe::Up},
        {"a wall through the ground: two swipes up, onto the platform above",
         json::array({Platform("Above", 2.5f, 3.5f, 20, 40)}), "StartPlatform", true, -3, 1.2f, HintSwipe::Up},
        {"a wall through the ground and nothing above", json::array(), "StartPlatform", true, -3, 1.2f,
         HintSwipe::None},
        {"the face it runs on already clears it", json::array(), "StartPlatform", false, 0, 1.2f, HintSwipe::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        trace.clear();
        LoadLevel(c.platforms);
        player().motion().currentPlatform = InLevel(c.face).gameObject();
        player().motion().isAbovePlatform = c.top;
        const auto blocker = platform::Bounds::FromMinMax({-1.9f, c.blockerLow, 29.75f}, {1.9f, c.blockerHigh, 30.25f});
        EXPECT_EQ(game::WayPast(player(), blocker), c.want);
    }
}

TEST_F(BlockerHintTest, TheSecondKnockBackInARowShowsTheSwipeWhileTheRunGoesOnUntilTheRunnerIsPastIt) {
    settings.SetInt(game::DataStrings::tutorial, 1);
    LoadLevel(json::array({Blocker("Blocker", 30)}));
    session().StartGame();
    auto knockbacks = [&] { return Events("knockback").size(); };
    while (knockbacks() < 1) Frame();
    EXPECT_EQ(hint().showing(), game::HintSwipe::None);
    while (knockbacks() < 2) Frame();
    EXPECT_EQ(hint().showing(), game::HintSwipe::None) << "not while the knock-back takes no swipe";
    while (player().motion().stopRecording) Frame();
    Frame();
    EXPECT_EQ(KnockbacksAndHints(), (std::vector<std::string>{"knockback", "knockback", "hint Blocker down"}));
    EXPECT_TRUE(On("Down"));
    EXPECT_FALSE(On("Up"));
    EXPECT_EQ(engine->timeScale(), 1.0f) << "the hint does not hold the run";

    // The swipe it shows goes through as any swipe does; once under the ground the hint has done its work.
    game::SwipeInput::OnSwipeDown.Raise();
    EXPECT_TRUE(player().motion().switchingPos);
    EXPECT_TRUE(On("Down")) << "held while the switch is under way";
    while (player().motion().switchingPos) Frame();
    Frame();
    EXPECT_EQ(hint().showing(), game::HintSwipe::None);
    EXPECT_FALSE(On("Down"));
    RunSeconds(2);
    EXPECT_GT(player().transform()->position().z, 31.0f) << "past the blocker";
    EXPECT_EQ(knockbacks(), 2u);
    EXPECT_EQ(Events("hint").size(), 1u);
}

TEST_F(BlockerHintTest, OnlyKnockBacksInARowCountATutorialStepHidesTheHintAndItGoesBeyondTheBlocker) {
    LoadLevel(json::array({Blocker("A", 30), Blocker("B", 60)}));
    session().StartGame();
    player().motion().obstacleFreeze = true;  // the runner stands at the start, before both
    platform::Collider& a = InLevel("A");
    platform::Collider& b = InLevel("B");
    hint().OnKnockback(a);
    hint().OnKnockback(b);
    hint().OnKnockback(a);
    EXPECT_EQ(hint().showing(), game::HintSwipe::None) << "another blocker came between";
    hint().OnKnockback(a);
    EXPECT_EQ(hint().showing(), game::HintSwipe::Down);
    hint().OnKnockback(b);
    EXPECT_EQ(hint().showing(), game::HintSwipe::None) << "a new blocker starts the count again";
    hint().OnKnockback(b);
    EXPECT_EQ(hint().showing(), game::HintSwipe::Down);

    // A slide tutorial step holds time: its screen alone shows, and the hint comes back after it.
    ui().ShowSlideTutorial();
    Frame();
    EXPECT_FALSE(On("Down"));
    ui().CompleteSlideTutorial();
    Frame();
    EXPECT_TRUE(On("Down"));

    // Beyond the blocker the hint goes, and the count with it.
    player().transform()->SetPosition({0, 0, 61});
    Frame();
    EXPECT_FALSE(On("Down"));
    player().transform()->SetPosition({0, 0, 50});
    hint().OnKnockback(b);
    EXPECT_EQ(hint().showing(), game::HintSwipe::None);
    std::vector<std::string> hints;
    for (auto& e : Events("hint")) hints.push_back(e.value("object", ""));
    EXPECT_EQ(hints, (std::vector<std::string>{"A", "B", "B"}));
}

}  // namespace
}  // namespace uitest
