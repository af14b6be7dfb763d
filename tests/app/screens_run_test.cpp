// The screens as a headless run shows them: the app opens on the loading screen, scripted buttons press
// only what a finger could, and the shipped levels' screens, tutorial, reward and upgrades play through.
// Each test runs the real binary.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// "speed 1 for 100, 7 left"
std::string fmt(const std::string& upgrade, int level, int price, int balance) {
    // The reward test builds both the traced and the expected purchase entry with this, so the two
    // can differ in their numbers but not in their wording.
    return upgrade + " " + std::to_string(level) + " for " + std::to_string(price) + ", " + std::to_string(balance) +
           " left";
}

class ScreensRun : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir / "data"); }

    fs::path Write(const std::string& name, const std::string& text) { return run.Write(name, text); }
    static std::string Read(const fs::path& p) { return testsupport::ReadFile(p); }
    // Runs the binary headless with this script for `seconds`, plus `extra` flags.
    int Run(const std::string& script, double seconds, const std::vector<std::string>& extra = {}) {
        const fs::path input = run.WriteInput(script);
        std::vector<std::string> args = {
            "--headless",           "--data-dir", (dir / "data").string(),        "--input",
            input.string(),         "--trace",    (dir / "trace.jsonl").string(), "--seconds",
            std::to_string(seconds)};
        args.insert(args.end(), extra.begin(), extra.end());
        const testsupport::Exit exit = run.Run(args);
        out = exit.out;
        err = exit.err;
        trace = run.Trace();
        return exit.code;
    }
    std::vector<json> Events(const std::string& ev) const { return testsupport::EventsOf(trace, ev); }
    // A copy of the shipped content to change.
    fs::path CopyContent() { return run.CopyContent(); }

    testsupport::RunFolder run{"screens"};
    const fs::path& dir = run.Path();
    std::string out, err;
    std::vector<json> trace;
};

TEST_F(ScreensRun, TheAppOpensOnTheLoadingScreenAndTheGameArrivesAtAFixedFrame) {
    ASSERT_EQ(Run("0.5 tap\n", 1), 0) << err;
    auto scenes = Events("scene");
    ASSERT_EQ(scenes.size(), 2u);
    EXPECT_EQ(scenes[0]["name"], "Loading");
    EXPECT_EQ(scenes[0]["frame"], 0);
    EXPECT_EQ(scenes[1]["name"], "Game");
    EXPECT_EQ(scenes[1]["frame"], 3) << "the third frame end of the virtual clock, whatever the machine";
    std::vector<std::string> percents;
    for (auto& e : Events("label"))
        if (e["object"] == "Percent") percents.push_back(e["text"]);
    EXPECT_EQ(percents, (std::vector<std::string>{"30%", "60%"}));
    ASSERT_FALSE(Events("state").empty());
    EXPECT_EQ(Events("state")[0]["state"], "Gameplay") << "the tap at 0.5 s starts the run";

    // A finger that went down on the loading screen and lifts in the game is no swipe.
    for (const char* early : {"0.02 tap\n0.5 tap\n", "0.02 swipe up\n0.5 tap\n"}) {
        ASSERT_EQ(Run(early, 2), 0) << err;
        EXPECT_TRUE(Events("swipe").empty()) << early << Events("swipe")[0];
    }

    ASSERT_EQ(Run("", 0.2, {"--scene", "Game"}), 0) << err;
    ASSERT_FALSE(Events("scene").empty());
    EXPECT_EQ(Events("scene")[0]["name"], "Game") << "--scene still starts elsewhere";
}

// A game scene that cannot be read behind the loading screen ends the run as a content error, naming
// the file and the place of the fault, instead of waiting on the loading screen for ever.
TEST_F(ScreensRun, ABrokenGameBehindTheLoadingScreenIsAContentError) {
    fs::path content = CopyContent();
    // Takes the place of the copied Game.json. The text "far" stands where a distance belongs, and
    // its pointer is what the message has to name.
    Write("content/scenes/Game.json",
          R"({"objects": [{"name": "A", "components": [{"type": "GameController", "_ActivateDist": "far"}]}]})");
    // Five seconds are allowed so that a run stuck on the loading screen would show in the last
    // trace time checked below. Status 2 is the content error.
    EXPECT_EQ(Run("", 5, {"--content", content.string()}), 2);
    EXPECT_NE(err.find("Game.json"), std::string::npos) << err;
    EXPECT_NE(err.find("/objects/0/components/0/_ActivateDist"), std::string::npos) << err;
    // The fallback of 99 makes a last line without a time fail instead of passing as early.
    EXPECT_LT(trace.back().value("t", 99.0), 0.5) << "at once, not at the end of the run";
}

// `button <name>` presses what a finger could press, and says why not otherwise.
TEST_F(ScreensRun, ScriptedButtonsPressOnlyWhatAFingerCould) {
    // Builds one object with a RectTransform and a Button. The fields in extra are merged into the
    // Button, and rect becomes the anchored position.
    auto button = [](const std::string& name, json extra, json rect) {
        json b = {{"type", "Button"}};
        b.update(extra);
        return json{{"name", name}, {"components", {{{"type", "RectTransform"}, {"anchoredPosition", rect}}, b}}};
    };
    // The active flag belongs to the object and not to its Button, so it is set here instead of
    // going through extra.
    json off = button("Off", json::object(), {0, 0});
    off["active"] = false;
    json scene = {{"objects",
                   {{{"name", "UI"},
                     {"components", {{{"type", "Canvas"}}}},
                     {"children",
                      {button("Fine", json::object(), {0, 0}), off, button("Stiff", {{"interactable", false}}, {0, 0}),
                       button("Away", json::object(), {5000, 0})}}}}}};
    Write("content/scenes/Buttons.json", scene.dump());
    // Four presses meet a button in a different condition and the fifth names an object that does
    // not exist. Refused presses do not fail the run, so the status is still 0.
    ASSERT_EQ(Run("0.1 button Fine\n0.2 button Off\n0.3 button Stiff\n0.4 button Away\n0.5 button Nobody\n", 1,
                  {"--content", (dir / "content").string(), "--scene", "Buttons"}),
              0)
        << err;
    ASSERT_EQ(Events("button").size(), 1u);
    EXPECT_EQ(Events("button")[0]["object"], "Fine");
    std::vector<std::string> refused;
    // Refusals are gathered in script order, so the comparison ties each reason to its press.
    for (auto& e : Events("button-refused"))
        refused.push_back(e["object"].get<std::string>() + ": " + e["why"].get<std::string>());
    EXPECT_EQ(refused, (std::vector<std::string>{"Off: it is switched off", "Stiff: it is not interactable",
                                                 "Away: it is not on the screen",
                                                 "Nobody: there is no button on an object of that name"}));
    // The press of Nobody is the fifth line of the script, and stderr points the script's writer
    // to it.
    EXPECT_NE(err.find("input script line 5"), std::string::npos) << err;
}

// From the loading screen through the first level won along its shipped route (the tutorial done), the
// continue button, a purchase on the next start screen and the start of level 2.
TEST_F(ScreensRun, AWonLevelPaysItsRewardAndTheNextLevelStartsAfterAPurchase) {
    Write("data/settings.json", R"({"Tutorial": 1, "Money": 100})");
    const std::string route = Read(fs::path(FLIPCROWD_SOURCE_DIR) / "content/demo/win-level-1.input");
    ASSERT_EQ(Run(route + "40 button ContinueButton\n41 button SpeedCard\n41.5 tap\n", 42.2, {"--narrate"}), 0) << err;

    std::vector<std::string> scenes;
    for (auto& e : Events("scene")) scenes.push_back(e["name"]);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Loading", "Game", "Game"}));
    const json* complete = nullptr;
    for (auto& e : trace)
        if (e.value("ev", "") == "screen" && e.value("screen", "") == "complete") complete = &e;
    ASSERT_NE(complete, nullptr) << "the level was won";
    const int reward = (*complete)["reward"];
    EXPECT_GT(reward, 0);
    EXPECT_EQ(reward, (*complete)["score"].get<int>() *
                          std::lround(std::stod((*complete)["factor"].get<std::string>()) * 100) / 100);

    // From the screen on, in order: the reward stored at once, the counter catching up to it, the next
    // level's counter showing the same balance, level 2, the purchase and the run.
    int before = 100;  // the balance when the screen opened (coins picked up on the way count too)
    bool opened = false;
    std::vector<std::string> story;
    for (auto& e : trace) {
        std::string ev = e.value("ev", "");
        if (ev == "panel" && e["name"] == "LevelComplete" && e["on"] == true) opened = true;
        if (ev == "setting" && e["key"] == "Money" && !opened) before = e["value"];
        if (!opened) continue;
        if (ev == "setting" && e["key"] == "Money") story.push_back("Money " + std::to_string(e["value"].get<int>()));
        if (ev == "label" && e["object"] == "Coins" && e["text"] == std::to_string(before + reward))
            story.push_back("counter " + std::string(e["text"]));
        if (ev == "level") story.push_back("level " + std::to_string(e["level"].get<int>()));
        if (ev == "purchase") story.push_back(fmt(e["upgrade"], e["level"], e["price"], e["balance"]));
        if (ev == "state" && e["state"] == "Gameplay") story.push_back("run");
    }
    const int total = before + reward;
    const std::string shown = std::to_string(total);
    EXPECT_EQ(story, (std::vector<std::string>{"Money " + shown, "counter " + shown, "counter " + shown, "level 2",
                                               "Money " + std::to_string(total - 100),
                                               fmt("speed", 1, 100, total - 100), "run"}));
    const json saved = json::parse(Read(dir / "data/settings.json"));
    EXPECT_EQ(saved.value("Level", 0), 2);
    EXPECT_EQ(saved.value("SpeedLevel", 0), 1);
    EXPECT_EQ(saved.value("Money", -1), total - 100);
    EXPECT_NE(out.find("You buy speed level 1 for 100 coins"), std::string::npos) << out;
    EXPECT_NE(out.find("The level-complete screen shows your reward"), std::string::npos) << out;
}

// The menu: while it is open swipes do nothing (a swipe over the menu is not meant for the runner), and
// after it the run takes them again; opened and closed during a tutorial step, it gives the step back
// its stopped time, so the step still waits for its swipe and is shown once; and the button that opens
// it is gone while an end panel is up, so no "PAUSED" covers the end of a level.
TEST_F(ScreensRun, TheMenuHoldsSwipesGivesATutorialStepItsWaitAndLeavesTheEndPanelsAlone) {
    auto switchesBetween = [&](double from, double to) {
        int n = 0;
        for (auto& e : Events("switch")) n += e["frame"] > from * 60 && e["frame"] < to * 60;
        return n;
    };
    Write("data/settings.json", R"({"Level": 1, "Tutorial": 1})");
    ASSERT_EQ(Run("0.5 tap\n3 button MenuButton\n3.4 swipe up\n3.8 swipe down\n4.5 button ResumeButton\n"
                  "5 swipe down\n",
                  6, {"--seed", "1"}),
              0)
        << err;
    EXPECT_EQ(switchesBetween(3, 4.5), 0) << "swipes over the menu";
    EXPECT_EQ(switchesBetween(4.5, 6), 1) << "the run takes swipes again after it";

    // Fresh install: the first step stops time at once; the menu over it, then resume.
    fs::remove(dir / "data/settings.json");
    ASSERT_EQ(Run("0.5 tap\n", 8, {"--seed", "1"}), 0) << err;
    const json* step = testsupport::FindEvent(trace, "tutorial", {{"done", false}});
    ASSERT_NE(step, nullptr);
    const double shownAt = (*step)["frame"].get<double>() / 60, stepTime = (*step)["t"];
    fs::remove(dir / "data/settings.json");
    ASSERT_EQ(Run("0.5 tap\n" + std::to_string(shownAt + 0.3) + " button MenuButton\n" +
                      std::to_string(shownAt + 0.8) + " button ResumeButton\n",
                  shownAt + 3, {"--seed", "1"}),
              0)
        << err;
    ASSERT_EQ(Events("button").size(), 3u) << "start, menu and resume pressed";
    EXPECT_LT(trace.back().value("t", 99.0), stepTime + 0.05) << "game time stands still after the resume";
    std::vector<double> scales;
    for (auto& e : Events("timescale")) scales.push_back(e["value"]);
    EXPECT_EQ(scales, (std::vector<double>{0})) << "the step's 0, kept through the menu";
    EXPECT_EQ(Events("tutorial").size(), 1u) << "the step is shown once";

    // Over the end panels the menu button is gone.
    for (const char* demo : {"win-level-1.input", "lose-level-1.input"}) {
        SCOPED_TRACE(demo);
        Write("data/settings.json", R"({"Level": 1, "Tutorial": 1})");
        const std::string route = Read(fs::path(FLIPCROWD_SOURCE_DIR) / "content/demo" / demo);
        ASSERT_EQ(Run(route, 95, {"--seed", "1"}), 0) << err;
        double at = -1;  // a second after the end panel opened
        for (auto& e : Events("panel"))
            if ((e["name"] == "LevelComplete" || e["name"] == "LevelFail") && e["on"] == true)
                at = e["frame"].get<double>() / 60 + 1.0;
        ASSERT_GT(at, 0);
        Write("data/settings.json", R"({"Level": 1, "Tutorial": 1})");
        ASSERT_EQ(Run(route + std::to_string(at) + " button MenuButton\n", at + 1, {"--seed", "1"}), 0) << err;
        const json* refused = testsupport::FindEvent(trace, "button-refused", {{"object", "MenuButton"}});
        ASSERT_NE(refused, nullptr);
        EXPECT_EQ((*refused)["why"], "it is switched off");
        EXPECT_EQ(Events("timescale").size(), 0u);
    }
}

// A fresh install meets the first level's four tutorial steps; each holds the run still until its
// swipe, and the fourth stores the tutorial as done. The swipes come late on purpose: a step waits.
TEST_F(ScreensRun, TheFirstLevelTeachesItsFourSwipesOnAFreshInstall) {
    ASSERT_EQ(Run("0.5 tap\n4 swipe down\n7 swipe up\n34 swipe up\n38.5 swipe down\n", 42), 0) << err;
    std::vector<std::string> steps;
    for (auto& e : Events("tutorial"))
        steps.push_back(std::to_string(e["step"].get<int>()) + (e["done"].get<bool>() ? " done" : " shown"));
    EXPECT_EQ(steps, (std::vector<std::string>{"1 shown", "1 done", "2 shown", "2 done", "3 shown", "3 done", "4 shown",
                                               "4 done"}));
    std::vector<double> scales;
    for (auto& e : Events("timescale")) scales.push_back(e["value"]);
    EXPECT_EQ(scales, (std::vector<double>{0, 1, 0, 1, 0, 1, 0, 1}));
    std::vector<std::string> kinds;
    for (auto& e : Events("switch")) kinds.push_back(e["kind"]);
    ASSERT_GE(kinds.size(), 4u);
    EXPECT_EQ(kinds[0], "climb_down") << "under the track";
    EXPECT_EQ(kinds[1], "climb_up") << "and back";
    EXPECT_EQ(kinds[2], "jump_up") << "up under the platform above, over the blocker";
    EXPECT_EQ(kinds.back(), "drop_down") << "and down onto the track past it";
    EXPECT_TRUE(Events("knockback").empty());
    const json saved = json::parse(Read(dir / "data/settings.json"));
    EXPECT_EQ(saved.value("Tutorial", 0), 1);
    EXPECT_EQ(saved.value("SlideTutorialCount", 0), 5);
}

// The shipped fresh-install script: on nothing stored, it makes each swipe the tutorial shows 0.2 s after
// the prompt (in unscaled time: the frame over 60), then passes the level's other blockers under the
// ground, and wins level 1.
TEST_F(ScreensRun, TheFreshInstallScriptAnswersEachTutorialPromptAndWinsLevelOne) {
    Write("data/settings.json", "{}");
    const std::string script = Read(fs::path(FLIPCROWD_SOURCE_DIR) / "content/demo/fresh-install-level-1.input");
    ASSERT_EQ(Run(script, 90, {"--seed", "1"}), 0) << err;
    std::vector<double> swipes;  // the script's swipe moments, in order
    std::istringstream lines(script);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("#", 0) != 0 && line.find(" swipe ") != std::string::npos) swipes.push_back(std::stod(line));
    std::vector<double> prompts;
    for (auto& e : Events("tutorial"))
        if (!e["done"].get<bool>()) prompts.push_back(e["frame"].get<int>() / 60.0 + 0.2);
    ASSERT_EQ(prompts.size(), 4u);
    ASSERT_GT(swipes.size(), prompts.size());
    for (size_t i = 0; i < prompts.size(); ++i) EXPECT_NEAR(swipes[i], prompts[i], 0.001) << "step " << i + 1;
    std::vector<std::string> ends;
    for (auto& e : Events("state"))
        if (e["state"] != "Gameplay") ends.push_back(e["state"]);
    EXPECT_EQ(ends, std::vector<std::string>{"Completed"});
    EXPECT_TRUE(Events("knockback").empty());
}

// Level 1 played with taps only: the runner runs into the blocker again and again. The hint comes with
// the second knock-back (once that knock-back takes swipes again), not before, shows the way past and
// stays while the knock-backs go on.
TEST_F(ScreensRun, ABlockerMetTwiceShowsTheWayPastFromTheSecondKnockBack) {
    Write("data/settings.json", R"({"Level": 1, "Tutorial": 1})");
    ASSERT_EQ(Run("0.5 tap\n", 45, {"--seed", "1"}), 0) << err;
    std::vector<std::string> seen;
    for (auto& e : trace) {
        const std::string ev = e.value("ev", "");
        if (ev == "knockback") seen.push_back(ev);
        if (ev == "hint") seen.push_back("hint " + e.value("object", "") + " " + e.value("dir", ""));
    }
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
              (std::vector<std::string>{"knockback", "knockback", "hint Blocker_1 up", "knockback"}));
    EXPECT_EQ(Events("hint").size(), 1u) << "one showing for the whole loop";
    EXPECT_TRUE(Events("timescale").empty()) << "the hint never holds the run";
}

TEST(ScreensNarration, TheScreensAreToldInPlainWords) {
    struct Case {
        json line;
        std::string told;  // empty: nothing is told
    };
    const Case cases[] = {
        {{{"ev", "scene"}, {"name", "Loading"}}, "The loading screen shows while the game loads."},
        {{{"ev", "panel"}, {"name", "Menu"}, {"on", true}}, "The menu is shown."},
        {{{"ev", "panel"}, {"name", "StartScreen"}, {"on", false}}, "The start screen goes away."},
        {{{"ev", "panel"}, {"name", "Step_2"}, {"on", true}}, ""},
        {{{"ev", "panel"}, {"name", "LevelFail"}, {"on", true}}, ""},
        {{{"ev", "tutorial"}, {"step", 2}, {"done", false}}, "Tutorial step 2 of 4: swipe up; the run waits for it."},
        {{{"ev", "hint"}, {"object", "Blocker_1"}, {"dir", "up"}},
         "The blocker 1 keeps throwing the runner back: a hint shows the way past, swipe up."},
        {{{"ev", "panel"}, {"name", "HintUp"}, {"on", true}}, ""},
        {{{"ev", "timescale"}, {"value", 0.0}}, "Time stands still."},
        {{{"ev", "timescale"}, {"value", 0.01}}, "The game creeps at 0.01 of its speed."},
        {{{"ev", "timescale"}, {"value", 1.0}}, "The game runs at full speed."},
        {{{"ev", "screen"}, {"screen", "complete"}, {"factor", "1.6"}, {"score", 90}, {"reward", 144}},
         "The level-complete screen shows your reward: X 1.6 on a score of 90 makes 144 coins."},
        {{{"ev", "purchase"}, {"upgrade", "multiplier"}, {"level", 2}, {"price", 250}, {"balance", 5}},
         "You buy multiplier level 2 for 250 coins; 5 coins are left."},
        {{{"ev", "link"}, {"url", "https://flipcrowd.example/privacy"}},
         "A link opens outside the game: https://flipcrowd.example/privacy"},
        {{{"ev", "button-refused"}, {"object", "SpeedCard"}, {"why", "it is not interactable"}},
         "The script's press of the speed card did nothing: it is not interactable."},
        {{{"ev", "label"}, {"object", "Score"}, {"text", "3"}}, ""},
    };
    for (const Case& c : cases) {
        json line = c.line;
        line["t"] = 1.0;
        const std::string told = app::Narrate({line.dump()});
        const std::string want = c.told.empty() ? "" : "  [  1.00s] " + c.told + "\n";
        EXPECT_EQ(told, want) << line.dump();
    }
}

}  // namespace
