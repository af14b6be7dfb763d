// `flipcrowd check` as a command: what it prints and its exit status, in-process and through the binary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "app/check.h"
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
             {"--content"}, {"--content", (dir / "nowhere").string()}, {"Empty", "Broken"}, {"--fast"}}) {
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

}  // namespace
