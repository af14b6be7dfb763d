// The HUD during a level: the progress bar and its marker, the costly-contact flash, the coin balance,
// the feedback line and what the trace tells of them.
#include <gtest/gtest.h>

#include "game/ui/pop_on_enable.h"
#include "game/util/show.h"
#include "platform/ui/button.h"
#include "tests/game/ui/ui_fixture.h"

namespace uitest {
namespace {

using game::GameState;

// The bar treats depth 0 as the track's start: the runner's depth over the finish line's is the part
// behind it, held to 0..1; the marker slides from the extent's min (40) to its max (440).
TEST_F(UITest, ProgressFollowsTheRunnersShareOfTheTrack) {
    struct Case {
        float finishZ, runnerZ, fill;
    };
    for (Case c :
         {Case{300, 150, 0.5f}, Case{300, -20, 0.0f}, Case{300, 450, 1.0f}, Case{0, 5, 1.0f}, Case{0, -5, 1.0f}}) {
        SCOPED_TRACE(testing::Message() << "finish at " << c.finishZ << ", runner at " << c.runnerZ);
        Load(SceneWith(OneLevel(c.finishZ)));
        session().StartGame();
        player().motion().move = false;  // held where the case puts it
        player().transform()->SetPosition({0, 0, c.runnerZ});
        Frame(3);
        EXPECT_NEAR(ImageAt("UI/Progress/Fill")->fillAmount, c.fill, 1e-4f);
        EXPECT_NEAR(RectAt("UI/Progress/Marker")->anchoredPosition.x, 40 + 400 * c.fill, 1e-2f);
    }
}

TEST_F(UITest, TheBarStandsStillOutsideGameplay) {
    Load(SceneWith(OneLevel(300)));
    player().transform()->SetPosition({0, 0, 150});
    Frame(3);
    EXPECT_EQ(ImageAt("UI/Progress/Fill")->fillAmount, 0.0f) << "Idle: the start screen waits";
}

// Two contacts 0.03 s apart with _EffectTime 0.05 make one flash: the second pushes its end without
// restarting the fades, and it ends on the first frame at or after 0.05 s past the second.
TEST_F(UITest, ABurstOfContactsKeepsOneFlashThatEndsAfterTheLastPlusItsTime) {
    Load(SceneWith(OneLevel()));
    platform::UIImage* a = ImageAt("UI/WrongColor/A");
    auto tick = [&](int n) {
        for (int i = 0; i < n; ++i) engine->Frame(0.01);
    };
    ui().OnWrongColorCollected();
    EXPECT_TRUE(Find("UI/WrongColor")->activeSelf());
    EXPECT_FLOAT_EQ(ui().defaultFade, 0.6f) << "the first image's opacity as the scene gives it";
    tick(3);
    const float midFade = a->color.a;
    EXPECT_GT(midFade, 0.0f);
    ui().OnWrongColorCollected();
    EXPECT_EQ(a->color.a, midFade) << "the fades run on, not restarted";
    tick(4);
    EXPECT_TRUE(Find("UI/WrongColor")->activeSelf()) << "0.04 s after the second contact";
    tick(1);
    EXPECT_FALSE(Find("UI/WrongColor")->activeSelf()) << "0.05 s after the second contact";
    EXPECT_FALSE(ui().effectActive);
    ASSERT_EQ(Events("flash").size(), 2u);
    EXPECT_EQ(Events("flash")[0].value("on", false), true);
    EXPECT_EQ(Events("flash")[1].value("on", true), false);
}

TEST_F(UITest, EveryFlashImageFadesUpToTheDefaultAndBackWithoutEnd) {
    Load(SceneWith(OneLevel()));
    ui().effectTime = 0.1f;
    ui().OnWrongColorCollected();
    EXPECT_EQ(ImageAt("UI/WrongColor/B")->color.a, 0.0f) << "from nothing";
    ui().lastEffectTime = 100.0f;  // keep it on
    float highest = 0.0f, lowestAfterPeak = 1.0f;
    for (int i = 0; i < 60; ++i) {
        engine->Frame(0.01);
        float alpha = ImageAt("UI/WrongColor/B")->color.a;
        highest = std::max(highest, alpha);
        if (i > 12) lowestAfterPeak = std::min(lowestAfterPeak, alpha);
    }
    EXPECT_NEAR(highest, 0.6f, 0.02f);
    EXPECT_LT(lowestAfterPeak, 0.05f) << "and down again, loop after loop";
    EXPECT_NEAR(ImageAt("UI/WrongColor/A")->color.a, ImageAt("UI/WrongColor/B")->color.a, 1e-6f);
}

TEST_F(UITest, TheCoinLabelAndTheStoredBalanceMoveTogetherAndNeverBelowZero) {
    settings.SetInt("Money", 75);
    Load(SceneWith(OneLevel()));
    EXPECT_EQ(TextOf("UI/Coins"), "75") << "the stored balance at start";
    ui().UpdateCoins(120);
    EXPECT_EQ(TextOf("UI/Coins"), "120");
    EXPECT_EQ(settings.GetInt("Money", 0), 120);
    ui().UpdateCoins(-30);
    EXPECT_EQ(TextOf("UI/Coins"), "0");
    EXPECT_EQ(settings.GetInt("Money", -1), 0);
}

TEST_F(UITest, TheFeedbackLineRestartsItsPopWhenShownAgain) {
    Load(SceneWith(OneLevel()));
    ui().AllyCollectFeedback("Perfect!");
    EXPECT_EQ(TextOf("UI/Feedback/Line"), "Perfect!");
    EXPECT_TRUE(Find("UI/Feedback")->activeSelf());
    RunSeconds(0.5);
    EXPECT_NEAR(Find("UI/Feedback")->transform()->localScale().x, 1.0f, 1e-3f) << "popped in";
    ui().AllyCollectFeedback("Perfect!");
    EXPECT_NEAR(Find("UI/Feedback")->transform()->localScale().x, 0.6f, 1e-6f) << "from the start again";
    RunSeconds(1.5);
    EXPECT_EQ(Find("UI/Feedback/Line")->GetComponent<platform::Text>()->color.a, 0.0f) << "then gone";
}

TEST_F(UITest, TheTraceTellsLabelsAndScreensAsTheyChange) {
    settings.SetInt("Level", 4);
    Load(SceneWith(OneLevel()));
    ui().UpdateScore(3);
    ui().UpdateScore(3);
    ui().StartLevel();
    RunSeconds(1.1);
    std::vector<std::string> labels;
    for (auto& e : Events("label"))
        if (e.value("object", "") == "Coins" || e.value("object", "") == "LevelNumber" ||
            e.value("object", "") == "Score")
            labels.push_back(e.value("object", "") + "=" + e.value("text", ""));
    EXPECT_EQ(labels, (std::vector<std::string>{"Coins=0", "LevelNumber=4", "Score=3"})) << "changes only";
    EXPECT_EQ(Panels(), (std::vector<std::string>{"StartScreen:on", "StartScreen:off"}));
}

// After the tap the start screen stays up its second, fading out over the first 0.3 s of it, and is
// whole again for its next showing.
TEST_F(UITest, TheStartScreenFadesOutOverItsFirstThreeTenthsOfASecond) {
    Load(SceneWith(OneLevel()));
    platform::Text* price = Find("UI/StartScreen/SpeedCard/Price")->GetComponent<platform::Text>();
    ASSERT_NE(price, nullptr);
    const float whole = price->color.a;
    ASSERT_GT(whole, 0.5f);
    ui().StartLevel();
    RunSeconds(0.15);
    EXPECT_GT(price->color.a, 0.1f * whole);
    EXPECT_LT(price->color.a, 0.9f * whole);
    RunSeconds(0.25);
    EXPECT_EQ(price->color.a, 0.0f);
    EXPECT_TRUE(Find("UI/StartScreen")->activeSelf()) << "still there, faded, for the rest of its second";
    RunSeconds(0.7);
    EXPECT_FALSE(Find("UI/StartScreen")->activeSelf());
    EXPECT_EQ(price->color.a, whole);
}

// The fail screen comes with the failure and its retry button plays the same level again, at full speed
// even from the HUD's creeping pause.
TEST_F(UITest, TheFailScreensRetryReplaysTheSameLevel) {
    settings.SetInt("Level", 2);
    Load(SceneWith(flowtest::ThreeLevels()));
    session().StartGame();
    session().OnLevelFailed();
    EXPECT_TRUE(Find("UI/LevelFail")->activeSelf());
    ui().OnGamePaused();
    ASSERT_TRUE(platform::Button::FindByObjectName("RetryButton")->Press());
    Frame(2);
    EXPECT_EQ(session().state, GameState::Idle) << "a fresh session";
    EXPECT_FALSE(Find("UI/LevelFail")->activeSelf());
    EXPECT_EQ(levels().externalLevel, 2);
    EXPECT_EQ(engine->timeScale(), 1.0f);
    EXPECT_EQ(Panels(), (std::vector<std::string>{"StartScreen:on", "LevelFail:on", "StartScreen:on"}));
    std::vector<double> scales;
    for (auto& e : Events("timescale")) scales.push_back(e.value("value", -1.0));
    EXPECT_EQ(scales, (std::vector<double>{0.01, 1.0}));
}

TEST(GeneralNumber, WholeNumbersPlainOthersWithoutFloatNoise) {
    struct Case {
        float value;
        const char* text;
    };
    for (Case c : {Case{300.0f, "300"}, Case{0.0f, "0"}, Case{-0.0f, "0"}, Case{12345678.0f, "12345678"},
                   Case{1.6f, "1.6"}, Case{1.2f + 0.4f, "1.6"}, Case{0.456f * 100.0f, "45.6"},
                   Case{0.9f * 100.0f, "90"}, Case{-2.5f, "-2.5"}, Case{0.1f + 0.2f, "0.3"}})
        EXPECT_EQ(game::GeneralNumber(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace uitest
