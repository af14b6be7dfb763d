// `flipcrowd check` as a command: what it prints and its exit status, in-process and through the binary.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/check.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the command in-process on three small scenes and keeps its two output streams apart,
// because findings go to one and the summary to the other.
class CheckCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("flipcrowd-check-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes/Empty.json") << R"({"objects": []})";
        std::ofstream(dir / "scenes/Broken.json") << "{\"objects\": [\n  {\"name\": \"A\",}\n]}";
        // The scene loads, but its trigger volume has a misspelt tag, so the fault is one of
        // content and not of syntax.
        std::ofstream(dir / "scenes/Wrong.json")
            << R"({"objects": [{"name": "Gate", "tag": "Gaet", "components": [{"type": "BoxCollider", "isTrigger": true}]}]})";
    }
    void TearDown() override { fs::remove_all(dir); }

    int Run(std::vector<std::string> args) {
        // Both streams are emptied first, so the expectations after a call see that call's output
        // alone.
        out.str("");
        err.str("");
        return app::RunCheck(args, out, err);
    }

    fs::path dir;
    std::ostringstream out, err;
};

TEST_F(CheckCommandTest, ExitStatusTellsCleanFromFaultyFromNothingToCheck) {
    // Status 0 is a clean scene, 1 a scene with errors, and 2 a request that could not be checked.
    EXPECT_EQ(Run({"--content", dir.string(), "Empty"}), 0) << out.str() << err.str();
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(err.str(), HasSubstr("no errors"));

    EXPECT_EQ(Run({"--content", dir.string(), "Wrong"}), 1);
    // The full line is compared, the list of known tags included, so a change to that list has to
    // be made here too.
    EXPECT_EQ(out.str(), (dir / "scenes/Wrong.json").string() +
                             ": /objects/0/tag: a trigger volume tagged \"Gaet\", which nothing compares (known tags: "
                             "SawBlade, Blocker, Bullet, Multiplier, FinishLine, NumberWall, Boulder, ColorChanger, "
                             "Bonus, Tutorial, ColorPlatform, Ally, Player, Wall)\n");
    EXPECT_THAT(err.str(), HasSubstr("1 error"));

    EXPECT_EQ(Run({"--content", dir.string(), "Broken"}), 1);
    // The column is left open, since it depends on where the JSON parser notices the fault.
    EXPECT_THAT(out.str(), StartsWith((dir / "scenes/Broken.json").string() + ": line 2, column "));

    EXPECT_EQ(Run({"--content", dir.string(), "NoSuchScene"}), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_THAT(err.str(), HasSubstr("no scene \"NoSuchScene\""));
}

TEST_F(CheckCommandTest, BadArgumentsAreRefusedWithAMessage) {
    // In order: a flag without its value, a directory that does not exist, two scenes where one is
    // taken, and an unknown flag.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--content"}, {"--content", (dir / "nowhere").string()}, {"Empty", "Broken"}, {"--fast"}}) {
        SCOPED_TRACE(args.back());
        EXPECT_EQ(Run(args), 2);
        EXPECT_THAT(err.str(), StartsWith("flipcrowd check: "));
    }
    // Help that was asked for is a success and goes to the output stream, not the error stream.
    EXPECT_EQ(Run({"--help"}), 0);
    EXPECT_THAT(out.str(), HasSubstr("Usage: flipcrowd check"));
}

// The binary's own entry point reaches the command (the outside checks run it this way).
TEST_F(CheckCommandTest, TheBinaryRunsTheCheck) {
    auto status = [&](const std::string& scene) {
        // The output is dropped because the tests above cover the text; what counts here is that
        // the status survives the way out of the process.
        const std::string command =
            std::string(FLIPCROWD_BINARY) + " check --content '" + dir.string() + "' " + scene + " > /dev/null 2>&1";
        const int raw = std::system(command.c_str());
        // An abnormal end becomes -1, which matches none of the statuses below.
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status("Empty"), 0);
    EXPECT_EQ(status("Wrong"), 1);
    EXPECT_EQ(status("NoSuchScene"), 2);
}

}  // namespace
