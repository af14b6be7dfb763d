// Pictures from headless runs of the shipped game (--screenshot FILE --at S[,S...] --size WxH), held to
// small reference pictures: a few pixels may differ (driver rounding), a missing object, label or a
// wrong colour may not. Skipped where no GL ES 3 context can be made.
//
// After a change to the look, look at the new pictures (FLIPCROWD_PICTURES_DIR=<folder> keeps this
// run's), then regenerate the references in tests/data/pictures/ with:
//     FLIPCROWD_UPDATE_PICTURES=1 build/dev/app_tests --gtest_filter='GamePictures.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/render/image.h"
#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;

class GamePictures : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir / "data"); }

    void Write(const fs::path& p, const std::string& text) { testsupport::WriteFile(p, text); }
    static std::string Read(const fs::path& p) { return testsupport::ReadFile(p); }
    // Runs a headless game with this script; `env` is set for the run on top of this process's own.
    int Run(const std::string& script, std::vector<std::string> args,
            const std::map<std::string, std::string>& env = {}) {
        const fs::path input = run.WriteInput(script);
        args.insert(args.begin(), {"--headless", "--data-dir", (dir / "data").string(), "--input", input.string()});
        const testsupport::Exit exit = run.Run(args, env);
        err = exit.err;
        return exit.code;
    }
    bool NoContext() const { return err.find("none could be made") != std::string::npos; }

    // Compares dir/<file> with tests/data/pictures/<name>.png.
    void Check(const std::string& file, const std::string& name) {
        std::string error;
        platform::Image got, want;
        ASSERT_TRUE(platform::ReadPng((dir / file).string(), got, error)) << error;
        if (const char* keep = std::getenv("FLIPCROWD_PICTURES_DIR"))
            fs::copy_file(dir / file, fs::path(keep) / (name + ".png"), fs::copy_options::overwrite_existing);
        const std::string reference = std::string(FLIPCROWD_TEST_DATA) + "/pictures/" + name + ".png";
        if (std::getenv("FLIPCROWD_UPDATE_PICTURES")) {
            fs::create_directories(fs::path(reference).parent_path());
            fs::copy_file(dir / file, reference, fs::copy_options::overwrite_existing);
            return;
        }
        ASSERT_TRUE(platform::ReadPng(reference, want, error)) << error << " (regenerate: see the top of this file)";
        platform::ImageDifference d = platform::CompareImages(got, want, 24);
        const size_t allowed = static_cast<size_t>(got.width) * got.height / 500;  // 0.2%
        const fs::path kept = fs::temp_directory_path() / ("flipcrowd_" + name + ".png");
        if (d.differingPixels > allowed) fs::copy_file(dir / file, kept, fs::copy_options::overwrite_existing);
        EXPECT_LE(d.differingPixels, allowed) << name << ": " << d.differingPixels << " pixels differ (largest "
                                              << d.largestDifference << "); this run's picture: " << kept;
    }

    testsupport::RunFolder run{"pictures"};
    const fs::path& dir = run.Path();
    std::string err;
};

// Level 1 from a fresh start: the start screen over the track, then the runner on the start platform's
// top face with the HUD, after the tap (the start screen leaves a second later).
TEST_F(GamePictures, StartScreenThenTheRunnerOnATopFace) {
    const std::string shot = (dir / "shot.png").string();
    int status = Run("0.5 tap\n", {"--seconds", "2.5", "--screenshot", shot, "--at", "0.4,2.5", "--size", "270x480"});
    if (status != 0 && NoContext()) GTEST_SKIP() << err;
    ASSERT_EQ(status, 0) << err;
    ASSERT_TRUE(fs::exists(dir / "shot-0.4.png")) << "several times: each file gains -<S>";
    Check("shot-0.4.png", "start_screen");
    Check("shot-2.5.png", "runner_top");
}

// Level 2, tutorial done: a swipe up at 8.0 s puts the body upside down under its long slab by 9.5 s.
TEST_F(GamePictures, RunnerUpsideDownUnderThePlatformAbove) {
    Write(dir / "data/settings.json", R"({"Level": 2, "Tutorial": 1})");
    const std::string shot = (dir / "under.png").string();
    int status =
        Run("0.5 tap\n8.0 swipe up\n", {"--seconds", "9.5", "--screenshot", shot, "--at", "9.5", "--size", "270x480"});
    if (status != 0 && NoContext()) GTEST_SKIP() << err;
    ASSERT_EQ(status, 0) << err;
    Check("under.png", "runner_under");
}

// The shipped fail panel, shown from the first frame in a copy of the content.
TEST_F(GamePictures, FailPanel) {
    run.CopyContent();
    const fs::path scene = dir / "content/scenes/Game.json";
    nlohmann::ordered_json game = nlohmann::ordered_json::parse(Read(scene));
    for (auto& root : game["objects"])
        if (root["name"] == "UI")
            for (auto& child : root["children"]) {
                if (child["name"] == "LevelFail") child["active"] = true;
                if (child["name"] == "StartScreen") child["active"] = false;
            }
    Write(scene, game.dump(2));
    const std::string shot = (dir / "fail.png").string();
    int status = Run("", {"--seconds", "0.5", "--content", (dir / "content").string(), "--screenshot", shot, "--at",
                          "0.5", "--size", "270x480"});
    if (status != 0 && NoContext()) GTEST_SKIP() << err;
    ASSERT_EQ(status, 0) << err;
    Check("fail.png", "fail_panel");
}

// A fresh install at the first tutorial step: the hand and arrow over the standing run.
TEST_F(GamePictures, TutorialFirstStep) {
    const std::string shot = (dir / "tutorial.png").string();
    int status = Run("0.5 tap\n", {"--seconds", "3.5", "--screenshot", shot, "--at", "3.5", "--size", "270x480"});
    if (status != 0 && NoContext()) GTEST_SKIP() << err;
    ASSERT_EQ(status, 0) << err;
    Check("tutorial.png", "tutorial_step");
}

// The level-complete screen of the first level won along its shipped route, its reward counted and
// the coins on their way to the counter.
TEST_F(GamePictures, LevelCompleteScreen) {
    Write(dir / "data/settings.json", R"({"Tutorial": 1})");
    const std::string route = Read(testsupport::DemoScript("win-level-1.input"));
    const std::string shot = (dir / "complete.png").string();
    int status =
        Run(route, {"--seconds", "40.4", "--seed", "7", "--screenshot", shot, "--at", "40.4", "--size", "270x480"});
    if (status != 0 && NoContext()) GTEST_SKIP() << err;
    ASSERT_EQ(status, 0) << err;
    Check("complete.png", "level_complete");
}

// Colour-blind mode on: the crowd's shape beside its count, the allies' shapes and the changer's shape in
// its arch, as the twelfth level's route nears its red colour changer.
TEST_F(GamePictures, ShapesOnAtTheColourChanger) {
    Write(dir / "data/settings.json", R"({"Level": 12, "Tutorial": 1, "Shapes": 1})");
    const std::string route = Read(testsupport::DemoScript("win-level-12.input"));
    const std::string shot = (dir / "shapes.png").string();
    int status =
        Run(route, {"--seconds", "5.5", "--seed", "1", "--screenshot", shot, "--at", "5.5", "--size", "540x960"});
    if (status != 0 && NoContext()) GTEST_SKIP() << err;
    ASSERT_EQ(status, 0) << err;
    Check("shapes.png", "shapes_on");
}

// What the player sees at the moments that matter, at the window's size: each of the first levels' start,
// the runner under the ground, hanging under a raised platform (level 1) and under a third tier (level
// 13), at a wall with its crowd (level 3's first high one, left at the last moment), just after a gate
// (level 4's first) and on the tiles.
TEST_F(GamePictures, TheMomentsThatMatterAtTheWindowsSize) {
    struct Play {
        int level;
        std::string script;  // a shipped script's name, or the lines themselves
        std::vector<std::pair<std::string, std::string>> shots;  // the second, the reference's name
    };
    const Play plays[] = {
        {1, "win-level-1.input", {{"2", "level_1_start"}, {"25.6", "on_the_tiles"}}},
        {1, "0.5 tap\n2.6 swipe down\n", {{"4.5", "under_the_ground_level_1"}}},
        {1, "0.5 tap\n6.6 swipe up\n", {{"8.5", "under_a_raised_platform_level_1"}}},
        {2, "win-level-2.input", {{"2", "level_2_start"}}},
        {3, "win-level-3.input", {{"2", "level_3_start"}, {"7.2", "at_a_wall_with_a_crowd"}}},
        {4, "win-level-4.input", {{"2.6", "after_a_gate"}}},
        {13, "0.5 tap\n3.1 swipe up\n8.0 swipe up\n8.6 swipe up\n9.2 swipe up\n", {{"9.9", "under_the_third_tier_level_13"}}},
    };
    for (const Play& r : plays) {
        SCOPED_TRACE(r.script);
        Write(dir / "data/settings.json", "{\"Level\": " + std::to_string(r.level) + ", \"Tutorial\": 1}");
        const std::string script =
            r.script.ends_with(".input") ? Read(testsupport::DemoScript(r.script)) : r.script;
        std::string at;
        for (const auto& [second, name] : r.shots) at += (at.empty() ? "" : ",") + second;
        const std::string shot = (dir / "moment.png").string();
        int status = Run(script, {"--seconds", r.shots.back().first, "--seed", "1", "--screenshot", shot, "--at", at,
                                  "--size", "540x960"});
        if (status != 0 && NoContext()) GTEST_SKIP() << err;
        ASSERT_EQ(status, 0) << err;
        for (const auto& [second, name] : r.shots)
            Check(r.shots.size() == 1 ? "moment.png" : "moment-" + second + ".png", name);
    }
}

TEST_F(GamePictures, WithoutAUsableContextAPictureRunFailsCleanly) {
    // glvnd's EGL finds no driver at all with an empty vendor list; Mesa's own finds none in a bare folder.
    const std::map<std::string, std::string> noGl = {{"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl.json"},
                                                     {"LIBGL_DRIVERS_PATH", "/nonexistent"}};
    const std::string shot = (dir / "shot.png").string();
    int status = Run("0.2 tap\n", {"--seconds", "1", "--screenshot", shot, "--at", "0.5"}, noGl);
    if (status == 0) GTEST_SKIP() << "a context was made even so";
    EXPECT_EQ(status, 1) << err;
    EXPECT_NE(err.find("--screenshot needs an OpenGL ES 3.0 context"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(shot));
    // The same run without pictures needs no GL.
    EXPECT_EQ(Run("0.2 tap\n", {"--seconds", "1"}, noGl), 0) << err;
}

TEST(PictureOptions, AtListsAndSizesAreReadStrictly) {
    std::vector<app::PictureRequest> pictures;
    std::string error;
    ASSERT_TRUE(app::ParsePictureTimes("out/shot.png", "2.5, 0.5,1,0.5", 10, pictures, error)) << error;
    ASSERT_EQ(pictures.size(), 3u) << "a time listed twice is one picture";
    EXPECT_EQ(pictures[0].path, "out/shot-0.5.png");
    EXPECT_EQ(pictures[0].at, 0.5);
    EXPECT_EQ(pictures[1].path, "out/shot-1.png");
    EXPECT_EQ(pictures[2].path, "out/shot-2.5.png");
    ASSERT_TRUE(app::ParsePictureTimes("out.v2/shot", "1,2", 10, pictures, error)) << error;
    EXPECT_EQ(pictures[0].path, "out.v2/shot-1") << "no extension: the time goes at the end";
    ASSERT_TRUE(app::ParsePictureTimes("shot.png", "3", 10, pictures, error));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].path, "shot.png") << "one time: the file as given";
    ASSERT_TRUE(app::ParsePictureTimes("shot.png", "", 7, pictures, error));
    EXPECT_EQ(pictures[0].at, 7.0) << "no --at: the end of the run";

    for (const char* bad : {"-1", "1,,2", "nan", "inf", "1e3", "0x10", "1;2", "abc", "2,11"}) {
        EXPECT_FALSE(app::ParsePictureTimes("shot.png", bad, 10, pictures, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    EXPECT_FALSE(app::ParsePictureTimes("shot.png", "", -1, pictures, error)) << "a window run has no end";

    int w = 0, h = 0;
    ASSERT_TRUE(app::ParsePictureSize("270x480", w, h, error)) << error;
    EXPECT_EQ(w, 270);
    EXPECT_EQ(h, 480);
    for (const char* bad : {"270", "x480", "270x", "0x480", "270x-1", "270.5x480", "9000x10", "axb", "270x480x2"})
        EXPECT_FALSE(app::ParsePictureSize(bad, w, h, error)) << bad;
}

}  // namespace
