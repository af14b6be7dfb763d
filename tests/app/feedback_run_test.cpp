// Feedback as the shipped game gives it, read from the trace of real headless runs: every button sounds
// and (after the first) gives the Selection haptic, a purchase sounds, every member lost and the level
// failing sound, the crowd dances when the level-complete panel opens and the reward coins sound as they
// land, and the menu's Shapes switch is stored.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_folder.h"

namespace {

using nlohmann::json;

class FeedbackRun : public ::testing::Test {
protected:
    std::vector<json> Play(const json& settings, const std::string& script, double seconds) {
        run.WriteSettings(settings);
        run.WriteInput(script);
        const testsupport::Exit exit = run.Play(seconds, {"--seed", "1"});
        EXPECT_TRUE(exit.Ok()) << exit.Output();
        return run.Trace();
    }
    static std::vector<json> Sounds(const std::vector<json>& trace, const std::string& clip) {
        std::vector<json> out;
        for (const json& e : testsupport::EventsOf(trace, "sound"))
            if (e.value("clip", "") == "sounds/" + clip + ".wav") out.push_back(e);
        return out;
    }
    static bool SoundNear(const std::vector<json>& sounds, double t, double within = 0.05) {
        for (const json& s : sounds)
            if (std::abs(s.value("t", -1.0) - t) < within) return true;
        return false;
    }
    // Every pair of neighbours at least 0.05 s apart (a frame's rounding aside).
    static void Spaced(const std::vector<json>& sounds, const std::string& what) {
        for (size_t i = 1; i < sounds.size(); ++i)
            EXPECT_GE(sounds[i].value("frame", 0) - sounds[i - 1].value("frame", 0), 3) << what << " " << i;
    }
    static std::string ReadScript(const std::string& name) { return testsupport::ReadFile(testsupport::DemoScript(name)); }

    testsupport::RunFolder run{"feedback"};
};

TEST_F(FeedbackRun, ButtonsClickAndVibrateAfterTheFirstAPurchaseRingsAndShapesAreStored) {
    const auto trace = Play({{"Level", 2}, {"Tutorial", 1}, {"Money", 1000}},
                            "0.5 button SpeedCard\n1 button MenuButton\n1.3 button Shapes\n1.6 button ResumeButton\n"
                            "2 tap\n",
                            4);
    const auto buttons = testsupport::EventsOf(trace, "button");
    ASSERT_EQ(buttons.size(), 5u);
    const auto clicks = Sounds(trace, "ButtonClick");
    ASSERT_EQ(clicks.size(), buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i) EXPECT_EQ(clicks[i]["frame"], buttons[i]["frame"]) << i;
    // The first click after the scene loaded never vibrates; each one after it does.
    int selections = 0;
    for (const json& h : testsupport::EventsOf(trace, "haptic")) selections += h.value("kind", "") == "Selection";
    EXPECT_EQ(selections, 4);

    const json* bought = testsupport::FindEvent(trace, "purchase");
    ASSERT_NE(bought, nullptr);
    const auto rings = Sounds(trace, "Purchase");
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0]["frame"], (*bought)["frame"]);
    EXPECT_NE(testsupport::FindEvent(trace, "haptic", {{"kind", "HeavyImpact"}}), nullptr);

    EXPECT_NE(testsupport::FindEvent(trace, "setting", {{"key", "Shapes"}, {"value", 1}}), nullptr);
    EXPECT_NE(run.Read("data/settings.json").find("\"Shapes\""), std::string::npos);
}

TEST_F(FeedbackRun, EveryMemberLostAndTheFailSoundNoTwoLossesCloserThanTheGap) {
    const auto trace = Play({{"Level", 1}, {"Tutorial", 1}}, ReadScript("lose-level-1.input"), 90);
    ASSERT_EQ(testsupport::FirstEndState(trace), "Failed");
    const auto losses = Sounds(trace, "MemberLost");
    int removals = 0;
    for (const json& c : testsupport::EventsOf(trace, "crowd")) {
        const std::string why = c.value("why", "");
        if (why != "remove" && why != "drop") continue;
        ++removals;
        EXPECT_TRUE(SoundNear(losses, c.value("t", -1.0))) << c.dump();
    }
    EXPECT_GT(removals, 0);
    Spaced(losses, "loss");
    const json* fail = testsupport::FindEvent(trace, "fail");
    ASSERT_NE(fail, nullptr);
    const auto fails = Sounds(trace, "LevelFail");
    ASSERT_EQ(fails.size(), 1u);
    EXPECT_EQ(fails[0]["frame"], (*fail)["frame"]);
}

TEST_F(FeedbackRun, TheCrowdDancesWhenTheCompletePanelOpensAndTheRewardCoinsSoundAsTheyLand) {
    const auto trace = Play({{"Level", 1}, {"Tutorial", 1}}, ReadScript("win-level-1.input"), 120);
    ASSERT_EQ(testsupport::FirstEndState(trace), "Completed");
    const json* complete = testsupport::FindEvent(trace, "screen", {{"screen", "complete"}});
    ASSERT_NE(complete, nullptr);
    // Idle at the finish as before, then the dance on the panel's frame, for each one still in the crowd.
    std::vector<std::string> dance;
    for (const json& a : testsupport::EventsOf(trace, "anim")) {
        if (a.value("trigger", "") == "Dance") {
            EXPECT_EQ(a["frame"], (*complete)["frame"]) << a.dump();
            dance.push_back(a.value("object", ""));
        }
    }
    ASSERT_FALSE(dance.empty());
    EXPECT_EQ(dance[0], "MainChar") << "the leader is the crowd's first";
    const auto coins = Sounds(trace, "CoinArrive");
    EXPECT_GE(coins.size(), 5u);
    for (const json& c : coins) EXPECT_GT(c.value("frame", 0), (*complete)["frame"].get<int>());
    Spaced(coins, "coin");
}

// What ./play shows without a display: the demo from a fresh install answers the tutorial's prompts,
// so its 30 s hold flips, allies joining and a wall or a gate, not only the first prompt.
TEST_F(FeedbackRun, TheDemoShowsFlipsAnAllyAndAWallOrGateInItsThirtySeconds) {
    const std::string play = testsupport::ReadFile(std::string(FLIPCROWD_SOURCE_DIR) + "/play");
    ASSERT_NE(play.find("--input \"$demo\" --seconds 30"), std::string::npos) << "./play runs the demo for 30 s";
    const auto trace = Play(json::object(), ReadScript("demo.input"), 30);
    EXPECT_GE(testsupport::EventsOf(trace, "switch").size(), 2u);
    EXPECT_NE(testsupport::FindEvent(trace, "crowd", {{"why", "ally"}}), nullptr);
    EXPECT_TRUE(testsupport::FindEvent(trace, "wall") || testsupport::FindEvent(trace, "gate"));
}

}  // namespace
