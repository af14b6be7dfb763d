// The first-meeting hints, played by the real binary on shipped levels: each kind shows once per install,
// on the screen, as its thing comes near; the stored key remembers it across runs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/run_folder.h"

namespace {

using nlohmann::json;
using testsupport::EventsOf;

class FirstMeetHintsTest : public ::testing::Test {
protected:
    std::vector<json> Play(const json& settings, const std::string& script, double seconds) {
        run.WriteSettings(settings);
        run.WriteInput(script);
        const testsupport::Exit exit = run.Play(seconds, {"--seed", "1"});
        EXPECT_TRUE(exit.Ok()) << exit.Output();
        return run.Trace();
    }
    std::vector<std::string> Kinds(const std::vector<json>& trace) {
        std::vector<std::string> out;
        for (const json& e : EventsOf(trace, "hint")) out.push_back(e.value("kind", ""));
        return out;
    }
    json Stored() { return json::parse(run.Read("data/settings.json")); }
    testsupport::RunFolder run{"hints"};
};

TEST_F(FirstMeetHintsTest, EachKindShowsOnceAsItComesNearAndTheStoredKeyRemembersIt) {
    // Level 4 with only a tap: the first gate, then the wall it fails at.
    const std::vector<json> first = Play({{"Level", 4}, {"Tutorial", 1}}, "0.5 tap\n", 30);
    EXPECT_EQ(Kinds(first), (std::vector<std::string>{"gate", "wall"}));
    const json* gate = testsupport::FindEvent(first, "hint", {{"kind", "gate"}});
    const json* met = testsupport::FindEvent(first, "gate");
    ASSERT_TRUE(gate && met);
    // Shown ahead of the meeting, while it is still to come: between one and three seconds before.
    EXPECT_GT(met->value("t", 0.0) - gate->value("t", 0.0), 1.0);
    EXPECT_LT(met->value("t", 0.0) - gate->value("t", 0.0), 3.0);
    // On the screen: the card comes on with the line's text.
    EXPECT_NE(testsupport::FindEvent(first, "panel", {{"name", "Card"}, {"on", true}}), nullptr);
    EXPECT_NE(testsupport::FindEvent(first, "label", {{"text", "Green gates help, red gates cost"}}), nullptr);
    const json stored = Stored();
    ASSERT_TRUE(stored.contains("HintsSeen"));
    const int seen = stored["HintsSeen"];
    EXPECT_NE(seen, 0);

    // The next run starts from what the first stored: no hint again.
    const std::vector<json> again = Play(stored, "0.5 tap\n", 30);
    EXPECT_TRUE(Kinds(again).empty());
    EXPECT_EQ(Stored()["HintsSeen"], seen);
}

TEST_F(FirstMeetHintsTest, TheColourHintWaitsForAThingOfAnotherColourThanTheCrowds) {
    // Level 7: blue allies and a red changer first (the crowd's own colour is no "other"), then, red,
    // the green strip.
    const std::vector<json> trace = Play({{"Level", 7}, {"Tutorial", 1}}, "0.5 tap\n", 30);
    const json* colour = testsupport::FindEvent(trace, "hint", {{"kind", "colour"}});
    const json* red = testsupport::FindEvent(trace, "color", {{"name", "Red"}});
    ASSERT_TRUE(colour && red);
    EXPECT_GT(colour->value("t", 0.0), red->value("t", 0.0));
    EXPECT_EQ(colour->value("text", ""), "Other colours cost you");
    EXPECT_EQ(Kinds(trace).front(), "changer");
}

}  // namespace
