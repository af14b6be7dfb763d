// `flipcrowd check` as a command: what it prints and its exit status, in-process and through the binary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/check.h"
#include "app/headless.h"
#include "app/options.h"
#include "platform/render/image.h"
#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class CheckCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.Write("content/scenes/Empty.json", R"({"objects": []})");
        run.Write("content/scenes/Broken.json", "{\"objects\": [\n  {\"name\": \"A\",}\n]}");
        run.Write(
            "content/scenes/Wrong.json",
            R"({"objects": [{"name": "Gate", "tag": "Gaet", "components": [{"type": "BoxCollider", "isTrigger": true}]}]})");
    }

    int Run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        return app::RunCheck(args, out, err);
    }

    testsupport::RunFolder run{"check"};
    const fs::path dir = run / "content";
    std::ostringstream out, err;
};

TEST_F(CheckCommandTest, ExitStatusTellsCleanFromFaultyFromNothingToCheck) {
    EXPECT_EQ(Run({"--content", dir.string(), "Empty"}), 0) << out.str() << err.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(err.str(), HasSubstr("no errors"));

    EXPECT_EQ(Run({"--content", dir.string(), "Wrong"}), 1);
    EXPECT_EQ(out.str(), (dir / "scenes/Wrong.json").string() +
                             ": /objects/0/tag: a trigger volume tagged \"Gaet\", which nothing compares (known tags: "
                             "SawBlade, Blocker, Bullet, Multiplier, FinishLine, NumberWall, Boulder, ColorChanger, "
                             "Bonus, Tutorial, ColorPlatform, Ally, Player, Wall)\n");
    EXPECT_THAT(err.str(), HasSubstr("1 error"));

    EXPECT_EQ(Run({"--content", dir.string(), "Broken"}), 1);
    EXPECT_THAT(out.str(), StartsWith((dir / "scenes/Broken.json").string() + ": line 2, column "));

    EXPECT_EQ(Run({"--content", dir.string(), "NoSuchScene"}), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(err.str(), HasSubstr("no scene \"NoSuchScene\""));
}

TEST_F(CheckCommandTest, BadArgumentsAreRefusedWithAMessage) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--content"},
             {"--content", (dir / "nowhere").string()},
             {"Empty", "Broken"},
             {"--fast"},
             {"--map"},
             {"--map", (run / "m.png").string(), "--level", "0"},
             {"--map", (run / "m.png").string(), "--level", "two"},
             {"--level", "2"},
             {"--map", (run / "m.png").string(), "--replay", "r.replay", "--level", "2"}}) {
        SCOPED_TRACE(args.back());
        EXPECT_EQ(Run(args), 2);
        EXPECT_THAT(err.str(), StartsWith("flipcrowd check: "));
    }
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_THAT(out.str(), HasSubstr("Usage: flipcrowd check"));
}

// The binary's own entry point reaches the command (the outside checks run it this way).
TEST_F(CheckCommandTest, TheBinaryRunsTheCheck) {
    auto status = [&](const std::string& scene) { return run.Run({"check", "--content", dir.string(), scene}).code; };
    EXPECT_EQ(status("Empty"), 0);
    EXPECT_EQ(status("Wrong"), 1);
    EXPECT_EQ(status("NoSuchScene"), 2);
}

// The map of the first shipped level: the level from the side with the way of its winning script over it.
TEST_F(CheckCommandTest, TheMapDrawsTheShippedLevelAndTheWinningWay) {
    const fs::path png = run / "level-1.png";
    ASSERT_EQ(Run({"--map", png.string(), "--level", "1"}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr("way Completed"));
    platform::Image image;
    std::string error;
    ASSERT_TRUE(platform::ReadPng(png.string(), image, error)) << error;
    EXPECT_GT(image.height, 300);
    // Pixels of each colour the map uses: the way, a good gate's green, the blue crowd's allies, a coin.
    auto count = [&](uint8_t r, uint8_t g, uint8_t b) {
        size_t n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = image.At(x, y);
                n += p[0] == r && p[1] == g && p[2] == b;
            }
        return n;
    };
    EXPECT_GT(count(0xD8, 0x1B, 0x60), 500u);  // the way: the whole level long
    EXPECT_GT(count(0x3D, 0x7B, 0xFF), 50u);   // blue allies and strips
    EXPECT_GT(count(0xFF, 0xC1, 0x07), 20u);   // coins
}

// A replay carries its own level: the map names and draws that one, not --level's default.
TEST_F(CheckCommandTest, TheMapOfAReplayNamesTheReplaysLevel) {
    app::Options options;
    options.headless = true;
    options.startSettings = std::map<std::string, int>{{"Level", 2}, {"Tutorial", 1}};
    options.seed = 1;
    options.seconds = 3;
    options.secondsGiven = true;
    options.recordPath = (run / "level-2.replay").string();
    ASSERT_EQ(app::RunHeadless(options), 0);
    ASSERT_EQ(Run({"--map", (run / "m.png").string(), "--replay", options.recordPath}), 0) << err.str();
    EXPECT_THAT(out.str(), HasSubstr(": level 2,"));
}

}  // namespace
