// The screens as a headless run shows them: the app opens on the loading screen, scripted buttons press
// only what a finger could, and the shipped levels' screens, tutorial, reward and upgrades play through.
// Each test runs the real binary.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class ScreensRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              (std::string("flipcrowd-screens-") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs the binary headless with this script for `seconds`, plus `extra` flags.
    int Run(const std::string& script, double seconds, const std::vector<std::string>& extra = {}) {
        fs::path input = Write("input.txt", script);
        std::string cmd = std::string("'") + FLIPCROWD_BINARY + "' --headless --data-dir '" + (dir / "data").string() +
                          "' --input '" + input.string() + "' --trace '" + (dir / "trace.jsonl").string() +
                          "' --seconds " + std::to_string(seconds);
        for (auto& a : extra) cmd += " '" + a + "'";
        cmd += " >'" + (dir / "out.txt").string() + "' 2>'" + (dir / "err.txt").string() + "'";
        int status = std::system(cmd.c_str());
        out = Read(dir / "out.txt");
        err = Read(dir / "err.txt");
        trace.clear();
        std::ifstream in(dir / "trace.jsonl");
        for (std::string line; std::getline(in, line);) trace.push_back(json::parse(line));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<json> Events(const std::string& ev) const {
        std::vector<json> found;
        for (auto& line : trace)
            if (line.value("ev", "") == ev) found.push_back(line);
        return found;
    }
    // A copy of the shipped content to change.
    fs::path CopyContent() {
        fs::copy(std::string(FLIPCROWD_SOURCE_DIR) + "/content", dir / "content", fs::copy_options::recursive);
        return dir / "content";
    }

    fs::path dir;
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

    ASSERT_EQ(Run("", 0.2, {"--scene", "Game"}), 0) << err;
    ASSERT_FALSE(Events("scene").empty());
    EXPECT_EQ(Events("scene")[0]["name"], "Game") << "--scene still starts elsewhere";
}

// A game scene that cannot be read behind the loading screen ends the run as a content error, naming
// the file and the place of the fault, instead of waiting on the loading screen for ever.
TEST_F(ScreensRun, ABrokenGameBehindTheLoadingScreenIsAContentError) {
    fs::path content = CopyContent();
    Write("content/scenes/Game.json",
          R"({"objects": [{"name": "A", "components": [{"type": "GameController", "_ActivateDist": "far"}]}]})");
    EXPECT_EQ(Run("", 5, {"--content", content.string()}), 2);
    EXPECT_NE(err.find("Game.json"), std::string::npos) << err;
    EXPECT_NE(err.find("/objects/0/components/0/_ActivateDist"), std::string::npos) << err;
    EXPECT_LT(trace.back().value("t", 99.0), 0.5) << "at once, not at the end of the run";
}

// `button <name>` presses what a finger could press, and says why not otherwise.
TEST_F(ScreensRun, ScriptedButtonsPressOnlyWhatAFingerCould) {
    auto button = [](const std::string& name, json extra, json rect) {
        json b = {{"type", "Button"}};
        b.update(extra);
        return json{{"name", name}, {"components", {{{"type", "RectTransform"}, {"anchoredPosition", rect}}, b}}};
    };
    json off = button("Off", json::object(), {0, 0});
    off["active"] = false;
    json scene = {{"objects",
                   {{{"name", "UI"},
                     {"components", {{{"type", "Canvas"}}}},
                     {"children",
                      {button("Fine", json::object(), {0, 0}), off, button("Stiff", {{"interactable", false}}, {0, 0}),
                       button("Away", json::object(), {5000, 0})}}}}}};
    Write("content/scenes/Buttons.json", scene.dump());
    ASSERT_EQ(Run("0.1 button Fine\n0.2 button Off\n0.3 button Stiff\n0.4 button Away\n0.5 button Nobody\n", 1,
                  {"--content", (dir / "content").string(), "--scene", "Buttons"}),
              0)
        << err;
    ASSERT_EQ(Events("button").size(), 1u);
    EXPECT_EQ(Events("button")[0]["object"], "Fine");
    std::vector<std::string> refused;
    for (auto& e : Events("button-refused"))
        refused.push_back(e["object"].get<std::string>() + ": " + e["why"].get<std::string>());
    EXPECT_EQ(refused, (std::vector<std::string>{"Off: it is switched off", "Stiff: it is not interactable",
                                                 "Away: it is not on the screen",
                                                 "Nobody: there is no button on an object of that name"}));
    EXPECT_NE(err.find("input script line 5"), std::string::npos) << err;
}

}  // namespace
