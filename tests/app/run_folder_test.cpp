// The run folder every binary-running test stands on: arguments reach the program exactly as given (no
// shell reads them), how the program ended comes back, and the folder is gone after the test.
#include "support/run_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using testsupport::RunProgram;

TEST(RunFolder, ArgumentsEnvironmentAndEndingsPassThroughUntouched) {
    testsupport::RunFolder run("support");
    // Quotes, spaces and a dollar sign are what hand-quoted shell lines got wrong.
    const testsupport::Exit echoed =
        RunProgram("printf", {"%s|", "a b", "it's", "$HOME", ""}, run / "out", run / "err");
    EXPECT_EQ(echoed.code, 0);
    EXPECT_EQ(echoed.out, "a b|it's|$HOME||");

    const testsupport::Exit env = RunProgram("sh", {"-c", "printf %s \"$FLIPCROWD_PROBE\"; echo oops >&2; exit 3"},
                                             run / "out", run / "err", {{"FLIPCROWD_PROBE", "set for the child"}});
    EXPECT_EQ(env.code, 3);
    EXPECT_EQ(env.out, "set for the child");
    EXPECT_EQ(env.err, "oops\n");

    EXPECT_EQ(RunProgram("sh", {"-c", "kill -9 $$"}, run / "out", run / "err").code, 128 + 9);
    const testsupport::Exit missing = RunProgram("/no/such/program", {}, run / "out", run / "err");
    EXPECT_NE(missing.code, 0);
}

TEST(RunFolder, TheFolderIsFreshAndGoesAwayWithTheTest) {
    fs::path where;
    {
        testsupport::RunFolder run("support");
        where = run.Path();
        EXPECT_TRUE(fs::is_directory(where));
        EXPECT_TRUE(fs::is_empty(where));
        run.WriteSettings({{"Level", 2}});
        EXPECT_EQ(run.Read("data/settings.json"), R"({"Level":2})");
        run.Clear();
        EXPECT_TRUE(fs::is_empty(where));
        run.Write("deep/in/here.txt", "x");
    }
    EXPECT_FALSE(fs::exists(where));
}

}  // namespace
