// The level-complete screen's stars: the player's score x tile multiplier against the level's par from
// content/levels.par.json (half of par one star, 80 % two, par three), told by the screen's trace line;
// a missing or broken par file shows none; `flipcrowd check` prints each level's par.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/level_par.h"
#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::json;
using testsupport::RunFolder;

TEST(LevelPar, StarsAtHalfFourFifthsAndPar) {
    const struct {
        int reward;
        std::optional<int> par;
        int stars;
    } cases[] = {{0, 100, 0},  {49, 100, 0}, {50, 100, 1},  {79, 100, 1},    {80, 100, 2},  {99, 100, 2},
                 {100, 100, 3}, {250, 100, 3}, {4, 9, 0},     {5, 9, 1},       {8, 9, 2},     {50, std::nullopt, 0},
                 {50, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(game::LevelPar::StarsFor(c.reward, c.par), c.stars) << c.reward << " of " << c.par.value_or(-1);
}

TEST(LevelPar, AFileThatIsNoParFileIsRefusedWhole) {
    std::map<int, int> pars;
    std::string error;
    EXPECT_TRUE(game::LevelPar::Parse(R"({"format":"flipcrowd-par","version":1,"levels":{"1":10,"3":7}})", pars, error));
    EXPECT_EQ(pars, (std::map<int, int>{{1, 10}, {3, 7}}));
    for (const char* bad : {"", "[]", R"({"levels":{"1":10}})", R"({"format":"flipcrowd-par","levels":[10]})",
                            R"({"format":"flipcrowd-par","levels":{"0":10}})",
                            R"({"format":"flipcrowd-par","levels":{"x":10}})",
                            R"({"format":"flipcrowd-par","levels":{"1":-1}})",
                            R"({"format":"flipcrowd-par","levels":{"1":"ten"}})"}) {
        EXPECT_FALSE(game::LevelPar::Parse(bad, pars, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

// The shipped winning script of level 1 earns a reward of 75 from 54 x 1.4, so a par of 150, 93 and 75 gives
// it one, two and three stars (half, four fifths, all of par), 151 none, and no par none.
TEST(Stars, TheCompleteScreenShowsHowFarTheRewardIsFromPar) {
    RunFolder run("stars");
    const fs::path content = run.CopyContent();
    const std::string script = testsupport::ReadFile(testsupport::DemoScript("win-level-1.input"));
    const struct {
        const char* par;
        int stars;
    } cases[] = {{"150", 1}, {"151", 0}, {"93", 2}, {"75", 3}, {nullptr, 0}, {"broken", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.par ? c.par : "no par file");
        fs::remove(content / "levels.par.json");
        if (c.par && std::string(c.par) == "broken")
            run.Write("content/levels.par.json", "{\"levels\": ");
        else if (c.par)
            run.Write("content/levels.par.json",
                      std::string(R"({"format":"flipcrowd-par","version":1,"levels":{"1":)") + c.par + "}}");
        run.WriteSettings({{"Level", 1}, {"Tutorial", 1}});
        run.WriteInput(script);
        const testsupport::Exit e = run.Play(63, {"--content", content.string(), "--seed", "1"});
        ASSERT_EQ(e.code, 0) << e.Output();
        const std::vector<json> trace = run.Trace();
        const json* screen = testsupport::FindEvent(trace, "screen", {{"screen", "complete"}});
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ((*screen)["reward"], 75);
        EXPECT_EQ((*screen)["stars"], c.stars);
        // A broken par file is said once, as a warning; a missing one is no fault at all.
        const bool warned = testsupport::FindEvent(trace, "log", {{"level", "warning"}}) != nullptr;
        EXPECT_EQ(warned, c.par && std::string(c.par) == "broken");
    }
}

TEST(Stars, CheckPrintsEachLevelsPar) {
    RunFolder run("stars-check");
    const fs::path content = run.CopyContent();
    run.Write("content/levels.par.json", R"({"format":"flipcrowd-par","version":1,"levels":{"1":482,"2":383}})");
    testsupport::Exit e = run.Run({"check", "--content", content.string()});
    EXPECT_EQ(e.code, 0) << e.Output();
    EXPECT_NE(e.err.find("par: level 1: 482 coins\npar: level 2: 383 coins\n"), std::string::npos) << e.err;
    fs::remove(content / "levels.par.json");
    e = run.Run({"check", "--content", content.string()});
    EXPECT_EQ(e.code, 0) << e.Output();
    EXPECT_NE(e.err.find("par: none yet"), std::string::npos) << e.err;
}

}  // namespace
