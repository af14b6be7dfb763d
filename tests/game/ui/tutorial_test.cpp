// The slide tutorial: its four steps, the swipe each expects, time standing still while a step shows,
// and the progress it stores.
#include <gtest/gtest.h>

#include "tests/game/ui/ui_fixture.h"

namespace uitest {
namespace {

// Which of the four step screens are on, as "1000" for the first only.
std::string StepsOn(platform::GameObject* parent) {
    std::string out;
    for (platform::Transform* child : parent->transform()->children())
        out += child->gameObject()->activeSelf() ? '1' : '0';
    return out;
}

TEST_F(UITest, FourStepsEachShowTheirScreenExpectTheirSwipeAndHoldTimeStill) {
    Load(SceneWith(OneLevel()));
    session().StartGame();
    platform::GameObject* steps = Find("UI/Tutorial");
    struct Step {
        const char* screens;
        bool down;
    };
    const Step expected[] = {{"1000", true}, {"0100", false}, {"0010", false}, {"0001", true}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i + 1);
        ui().ShowSlideTutorial();
        EXPECT_EQ(StepsOn(steps), expected[i].screens);
        EXPECT_EQ(player().motion().swipeDownTut, expected[i].down);
        EXPECT_EQ(player().motion().swipeUpTut, !expected[i].down);
        EXPECT_EQ(engine->timeScale(), 0.0f);
        const float z = player().transform()->position().z;
        RunSeconds(0.5);
        EXPECT_EQ(player().transform()->position().z, z) << "the run stands still";
        player().motion().swipeDownTut = player().motion().swipeUpTut = false;  // the swipe the step waits for
        ui().CompleteSlideTutorial();
        EXPECT_EQ(StepsOn(steps), "0000");
        EXPECT_EQ(engine->timeScale(), 1.0f);
        EXPECT_EQ(settings.GetInt("SlideTutorialCount", 0), i + 2);
        EXPECT_EQ(settings.GetInt("Tutorial", 0), i == 3 ? 1 : 0);
    }
    EXPECT_EQ(ui().SlideTutCount(), 5);
    EXPECT_EQ(ui().TutorialComplete(), 1);
    // Once done, a tutorial volume changes nothing.
    ui().ShowSlideTutorial();
    EXPECT_EQ(engine->timeScale(), 1.0f);
    EXPECT_FALSE(player().motion().swipeDownTut || player().motion().swipeUpTut);
}

TEST_F(UITest, WithTheTutorialStoredAsDoneAStepShowsNothingAndTimeRunsOn) {
    settings.SetInt("Tutorial", 1);
    Load(SceneWith(OneLevel()));
    session().StartGame();
    ui().ShowSlideTutorial();
    EXPECT_EQ(StepsOn(Find("UI/Tutorial")), "0000");
    EXPECT_EQ(engine->timeScale(), 1.0f);
    EXPECT_TRUE(Events("timescale").empty());
    EXPECT_FALSE(player().motion().swipeDownTut || player().motion().swipeUpTut);
}

// Progress within the tutorial lives only in the scene: a reload after two steps starts at step 1 again.
TEST_F(UITest, AReloadAfterTwoStepsStartsTheTutorialAgainAtStepOne) {
    Load(SceneWith(OneLevel()));
    for (int i = 0; i < 2; ++i) {
        ui().ShowSlideTutorial();
        ui().CompleteSlideTutorial();
    }
    EXPECT_EQ(settings.GetInt("SlideTutorialCount", 0), 3);
    session().Restart();
    Frame(2);
    EXPECT_EQ(settings.GetInt("SlideTutorialCount", 0), 1);
    ui().ShowSlideTutorial();
    EXPECT_EQ(StepsOn(Find("UI/Tutorial")), "1000");
    EXPECT_TRUE(player().motion().swipeDownTut);
}

// A step without a screen of its own still stops time and waits for its swipe.
TEST_F(UITest, AStepWithoutAScreenStillHoldsTimeForItsSwipe) {
    json screens = Screens();
    for (auto& child : screens["children"])
        if (child["name"] == "Tutorial") child["children"] = json::array({child["children"][0], child["children"][1]});
    Load(SceneWith(OneLevel(), screens));  // steps 3 and 4 have no screen
    ui().SetSlideTutCount(3);
    ui().ShowSlideTutorial();
    EXPECT_EQ(StepsOn(Find("UI/Tutorial")), "00");
    EXPECT_EQ(engine->timeScale(), 0.0f);
    EXPECT_TRUE(player().motion().swipeUpTut);
}

}  // namespace
}  // namespace uitest
