// The shipped levels' finish zones: a row of tiles right after each finish line, on the track the runner
// is on there, with the track going on under every tile, laid out, numbered and coloured; coins on the
// faces of the track; and each level won by its winning script and lost by its losing one, played by
// the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/finish/bonus_tile.h"
#include "game/finish/coin.h"
#include "game/finish/tile_childs.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/register_components.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/settings.h"
#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The height of the first platform face (layer 8) straight below (x, from, z), or -1000 when none.
float FaceBelow(float x, float from, float z) {
    const auto hits = platform::Physics::BoxCastAll({x, from, z}, {0.05f, 0.05f, 0.05f}, {0, -1, 0},
                                                    platform::Physics::Infinity, platform::LayerMask(1u << 8));
    float best = -1000.0f;
    for (const auto& h : hits)
        if (h.distance > 0) best = std::max(best, h.point.y);
    return best;
}

TEST(ShippedFinish, EachLevelHasItsTileRowRightAfterTheFinishLineOnTheTrack) {
    game::RegisterComponents();
    for (int level = 1; level <= 15; ++level) {
        SCOPED_TRACE(level);
        platform::SettingsStore settings;
        platform::Settings::Install(&settings);
        settings.SetInt("Level", level);
        auto engine = std::make_unique<platform::Engine>();
        engine->AddSystem(std::make_unique<platform::Input>(), platform::SystemOrder::Input);
        engine->SetSceneSource(std::make_shared<platform::FileSceneSource>());
        std::string error;
        ASSERT_TRUE(engine->LoadSceneNow("Game", &error)) << error;
        engine->Frame(1.0 / 60);
        engine->Frame(1.0 / 60);
        platform::GameObject* made = game::LevelManager::Instance->activeLevel();
        ASSERT_TRUE(made);
        const float finish = game::LevelManager::Instance->currentLevelInfo->finishLine->transform()->position().z;

        std::vector<game::BonusTile*> tiles = made->GetComponentsInChildren<game::BonusTile>();
        ASSERT_GE(tiles.size(), 10u);
        std::sort(tiles.begin(), tiles.end(),
                  [](auto* a, auto* b) { return a->transform()->position().z < b->transform()->position().z; });
        float lastEnd = finish;
        for (size_t k = 0; k < tiles.size(); ++k) {
            SCOPED_TRACE(k);
            game::BonusTile& tile = *tiles[k];
            const platform::Bounds box = tile.GetComponent<platform::BoxCollider>()->bounds();
            const float from = box.center.z - box.extents.z, to = box.center.z + box.extents.z;
            // No gap to run past: the first starts within a unit and a half of the line, the rest follow.
            EXPECT_GT(from, lastEnd);
            EXPECT_LT(from, lastEnd + 1.5f);
            lastEnd = to;
            EXPECT_EQ(tile.CompareTag("Bonus"), true);
            EXPECT_LE(box.center.y - box.extents.y, 0.0f);  // reaches down to the runner on the track
            const float m = game::TileMultiplier(10.0f + 2.0f * static_cast<float>(k));
            EXPECT_EQ(tile.multiplier, m);
            EXPECT_EQ(tile.name(), "Bonus_" + game::DecimalText(m));
            ASSERT_TRUE(tile.text);
            EXPECT_EQ(tile.text->text, game::DecimalText(m) + "X");
            ASSERT_TRUE(tile.instanceMat);
            if (k > 0) {
                EXPECT_NE(tile.color, tiles[k - 1]->color);
            }
            // The track's top face runs on under the whole tile, at the tile's own height.
            const glm::vec3 at = tile.transform()->position();
            for (float z : {from + 0.1f, at.z, to - 0.1f}) EXPECT_NEAR(FaceBelow(at.x, 1.0f, z), at.y, 1e-4f) << z;
        }

        // Coins stand on a face of the track.
        std::vector<game::Coin*> coins = made->GetComponentsInChildren<game::Coin>();
        EXPECT_GE(coins.size(), 10u);
        for (game::Coin* coin : coins) {
            const glm::vec3 at = coin->transform()->position();
            EXPECT_NEAR(FaceBelow(at.x, at.y + 0.5f, at.z), at.y, 1e-4f) << coin->name() << " at z " << at.z;
        }
        engine.reset();
        platform::Settings::Install(nullptr);
    }
}

TEST(ShippedFinish, EachLevelIsWonByItsWinningScriptAndLostByItsLosingOne) {
    struct Case {
        int level;
        std::string script;  // under content/demo
        bool won;
    };
    std::vector<Case> cases;
    for (int level = 1; level <= 15; ++level) {
        cases.push_back({level, "win-level-" + std::to_string(level) + ".input", true});
        cases.push_back({level, "lose-level-" + std::to_string(level) + ".input", false});
    }
    testsupport::RunFolder run("finish-won");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        run.Clear();
        run.WriteSettings({{"Level", c.level}, {"Tutorial", 1}});
        const fs::path script = testsupport::DemoScript(c.script);
        ASSERT_TRUE(fs::exists(script)) << script;
        const testsupport::Exit exit =
            run.Run({"--headless", "--data-dir", (run / "data").string(), "--input", script.string(), "--trace",
                     (run / "trace").string(), "--seconds", "90", "--seed", "1"});
        ASSERT_TRUE(exit.Ok()) << exit.Output();
        std::vector<std::string> order;
        double multiplier = 0;
        for (const json& e : run.Trace("trace")) {
            const std::string line = e.dump();
            const std::string ev = e.value("ev", "");
            if (ev == "finish") order.push_back("finish");
            if (ev == "fail") order.push_back("fail");
            if (ev == "bonus" && e.value("completed", false)) {
                order.push_back("completed");
                multiplier = e.value("multiplier", 0.0);
            }
            if (ev == "state" && e.value("state", "") == "Completed") order.push_back("Completed");
            if (ev == "state" && e.value("state", "") == "Failed") order.push_back("Failed");
            if (ev == "screen") order.push_back("screen " + e.value("screen", ""));
            // Back on the ground's top face (height 0) the camera and the count label are on its pose.
            if (ev == "switch" && e.value("to", -1.0) == 0.0) {
                EXPECT_EQ(e.value("pose", -1), 1) << line;
            }
            if (ev == "log") {
                EXPECT_EQ(e.value("msg", "").find("pose"), std::string::npos) << line;
            }
        }
        if (c.won) {
            EXPECT_EQ(order, (std::vector<std::string>{"finish", "completed", "Completed", "screen complete"}));
            EXPECT_GE(multiplier, 1.0);
        } else {
            // A wrong choice empties the crowd before the finish line: nothing of the finish run follows.
            EXPECT_EQ(order, (std::vector<std::string>{"fail", "Failed", "screen fail"}));
        }
    }
}

}  // namespace
