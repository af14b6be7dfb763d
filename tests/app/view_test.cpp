// What the player sees in every shipped level's winning run, played by the real binary: each `view`
// line (once a second of play) has the leader in the middle 70 % of the picture and not hidden, the
// track three seconds ahead in the middle too, no one thing over half the picture and the count
// label off every number it is compared with. The levels are the game scene's list, so a level added
// there is held to the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

int ShippedLevelCount() {
    const json game = json::parse(testsupport::ReadFile(testsupport::ContentDir() / "scenes" / "Game.json"));
    for (const json& root : game["objects"])
        if (root.value("name", "") == "LevelManager")
            for (const json& c : root["components"])
                if (c.value("type", "") == "LevelManager") return static_cast<int>(c["_Levels"].size());
    return 0;
}

TEST(WhatThePlayerSees, EveryWinningRunKeepsTheLeaderAndTheWayAheadInThePicture) {
    const int levels = ShippedLevelCount();
    ASSERT_GE(levels, 3);
    testsupport::RunFolder run("view");
    for (int level = 1; level <= levels; ++level) {
        const std::string name = "win-level-" + std::to_string(level) + ".input";
        SCOPED_TRACE(name);
        const fs::path script = testsupport::DemoScript(name);
        ASSERT_TRUE(fs::exists(script)) << "every level ships a winning script";
        run.Clear();
        run.WriteSettings({{"Level", level}, {"Tutorial", 1}});
        const testsupport::Exit exit =
            run.Run({"--headless", "--data-dir", (run / "data").string(), "--input", script.string(), "--trace",
                     (run / "trace").string(), "--seconds", "120", "--seed", "1"});
        ASSERT_TRUE(exit.Ok()) << exit.Output();
        int views = 0, upsideDown = 0;
        bool completed = false;
        for (const json& e : run.Trace("trace")) {
            const std::string ev = e.value("ev", "");
            completed = completed || (ev == "state" && e.value("state", "") == "Completed");
            if (ev == "runner" && e.value("upside_down", false)) ++upsideDown;
            if (ev != "view") continue;
            ++views;
            const std::string line = e.dump();
            EXPECT_TRUE(e.value("visible", false)) << line;
            EXPECT_TRUE(e.value("path_inside", false)) << line;
            EXPECT_FALSE(e.value("label_overlap", true)) << line;
            for (const char* k : {"lead_sx", "lead_sy"}) {
                EXPECT_GE(e.value(k, -1.0), 0.15) << line;
                EXPECT_LE(e.value(k, -1.0), 0.85) << line;
            }
            EXPECT_LE(e.value("covered", 1.0), 0.5) << line;
        }
        EXPECT_TRUE(completed);
        EXPECT_GE(views, 20) << "one a second of play (every level takes 20 s or more)";
        if (level <= 3) {
            EXPECT_GT(upsideDown, 0) << "the first levels' routes run under a platform";
        }
    }
}

}  // namespace
