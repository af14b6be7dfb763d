// The two upgrades: prices and labels from the stored levels, cards pressable exactly while the balance
// covers them, purchases, and what the bought levels do to the run and the reward.
#include <gtest/gtest.h>

#include <climits>

#include "game/finish/incremental_system.h"
#include "platform/ui/button.h"
#include "tests/game/ui/ui_fixture.h"

namespace uitest {
namespace {

using game::IncrementalSystem;

class UpgradesTest : public UITest {
protected:
    // Loads the screens with these base prices (the steps stay at 100).
    void LoadWith(int speedBase, int multiplierBase, json extra = json::object()) {
        json screens = Screens();
        for (auto& c : screens["components"])
            if (c["type"] == "IncrementalSystem") {
                c["_SpeedBaseCoinReq"] = speedBase;
                c["_MultiplierBaseCoinReq"] = multiplierBase;
                c.update(extra);
            }
        Load(SceneWith(OneLevel(), screens));
    }
    IncrementalSystem& upgrades() { return *IncrementalSystem::Instance.Get(); }
    // Whether the card's own button and the one inside it can be pressed ("11", "00").
    std::string Pressable(const std::string& card) {
        std::string out;
        for (const char* path : {"", "/Buy"})
            out += Find("UI/StartScreen/" + card + path)->GetComponent<platform::Button>()->interactable ? '1' : '0';
        return out;
    }
};

TEST_F(UpgradesTest, AFreshStartShowsLevelZeroTheBasePricesAndCardsTheBalanceCovers) {
    struct Case {
        int speedBase, multiplierBase, balance;
        const char *speed, *multiplier;
    };
    for (Case c : {Case{0, 0, 0, "11", "11"}, Case{300, 150, 200, "00", "11"}, Case{100, 200, 150, "11", "00"},
                   Case{150, 150, 150, "11", "11"}}) {
        SCOPED_TRACE(testing::Message() << c.speedBase << "/" << c.multiplierBase << " with " << c.balance);
        settings.SetInt("Money", c.balance);
        LoadWith(c.speedBase, c.multiplierBase);
        EXPECT_EQ(TextOf("UI/StartScreen/SpeedCard/Level"), "LVL.0");
        EXPECT_EQ(TextOf("UI/StartScreen/RewardCard/Level"), "LVL.0");
        EXPECT_EQ(TextOf("UI/StartScreen/SpeedCard/Price"), std::to_string(c.speedBase));
        EXPECT_EQ(TextOf("UI/StartScreen/RewardCard/Price"), std::to_string(c.multiplierBase));
        EXPECT_EQ(Pressable("SpeedCard"), c.speed);
        EXPECT_EQ(Pressable("RewardCard"), c.multiplier);
        EXPECT_EQ(upgrades().CurrentSpeedIncrease(), 0.0f);
        EXPECT_EQ(upgrades().CurrentMultiplier(), 0.0f);
    }
}

TEST_F(UpgradesTest, BuyingTheFirstSpeedLevelSpendsItsPriceAndRaisesLevelAndPrice) {
    settings.SetInt("Money", 500);
    LoadWith(300, 1000);
    ASSERT_TRUE(Find("UI/StartScreen/SpeedCard/Buy")->GetComponent<platform::Button>()->Press());
    EXPECT_EQ(settings.GetInt("Money", 0), 200);
    EXPECT_EQ(TextOf("UI/Coins"), "200");
    EXPECT_EQ(TextOf("UI/StartScreen/SpeedCard/Level"), "LVL.1");
    EXPECT_EQ(TextOf("UI/StartScreen/SpeedCard/Price"), "400");
    EXPECT_EQ(settings.GetInt("SpeedLevel", 0), 1);
    EXPECT_FLOAT_EQ(upgrades().CurrentSpeedIncrease(), 0.1f);
    EXPECT_EQ(Pressable("SpeedCard"), "00") << "400 is more than the 200 left";
    auto bought = Events("purchase");
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0].value("upgrade", ""), "speed");
    EXPECT_EQ(bought[0].value("level", 0), 1);
    EXPECT_EQ(bought[0].value("price", 0), 300);
    EXPECT_EQ(bought[0].value("balance", 0), 200);

    // Never bought for less than its price, whoever calls.
    upgrades().IncrementSpeed();
    EXPECT_EQ(settings.GetInt("SpeedLevel", 0), 1);
    EXPECT_EQ(settings.GetInt("Money", 0), 200);
    EXPECT_EQ(log.Count(platform::LogLevel::Warning, "not bought"), 1);
}

// After a purchase both cards are measured again against the new balance and their own prices.
TEST_F(UpgradesTest, APurchaseRefreshesTheOtherCardToo) {
    settings.SetInt("Money", 150);
    LoadWith(0, 200);
    EXPECT_EQ(Pressable("RewardCard"), "00");
    upgrades().IncrementSpeed();  // level 1 of speed is free
    EXPECT_EQ(settings.GetInt("Money", 0), 150);
    EXPECT_EQ(TextOf("UI/StartScreen/SpeedCard/Price"), "100");
    EXPECT_EQ(Pressable("SpeedCard"), "11") << "100 within 150";
    EXPECT_EQ(Pressable("RewardCard"), "00") << "200 beyond 150";
}

TEST_F(UpgradesTest, LevelsSurviveAReloadAndPricesComeFromThem) {
    settings.SetInt("SpeedLevel", 3);
    settings.SetInt("MultiplierLevel", 2);
    LoadWith(100, 50);
    EXPECT_EQ(TextOf("UI/StartScreen/SpeedCard/Level"), "LVL.3");
    EXPECT_EQ(TextOf("UI/StartScreen/SpeedCard/Price"), "400");
    EXPECT_EQ(TextOf("UI/StartScreen/RewardCard/Price"), "250");
    EXPECT_NEAR(upgrades().CurrentSpeedIncrease(), 0.3f, 1e-6f);
    EXPECT_NEAR(upgrades().CurrentMultiplier(), 0.4f, 1e-6f);
    EXPECT_FALSE(settings.HasKey("Money")) << "nothing spent, nothing written";
}

// Stored levels edited out of range: one below 0 reads as 0, with one warning for it (it would make
// every purchase free or run the runner backwards); a huge one has its price held at the largest
// balance, and buying that level on a full purse neither wraps the price nor the level.
TEST_F(UpgradesTest, StoredLevelsOutOfRangeReadAsZeroOrHoldTheirPriceAtTheLargestBalance) {
    struct Case {
        int speedLevel, multiplierLevel;
        int warnings;
        const char *speedShown, *multiplierShown, *speedPrice;
        float speed;
    };
    for (Case c : {Case{-30, -5, 2, "LVL.0", "LVL.0", "100", 5.0f}, Case{-25, 1, 1, "LVL.0", "LVL.1", "100", 5.0f},
                   Case{INT_MAX, 0, 0, "LVL.2147483647", "LVL.0", "2147483647", 5.0f + 0.1f * INT_MAX}}) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speedLevel << ", multiplier " << c.multiplierLevel);
        settings.SetInt("SpeedLevel", c.speedLevel);
        settings.SetInt("MultiplierLevel", c.multiplierLevel);
        settings.SetInt("Money", INT_MAX);
        const int before = log.Count(platform::LogLevel::Warning);
        LoadWith(100, 50);
        EXPECT_EQ(log.Count(platform::LogLevel::Warning) - before, c.warnings);
        EXPECT_EQ(log.Count(platform::LogLevel::Warning, "below 0"), log.Count(platform::LogLevel::Warning));
        EXPECT_EQ(TextOf("UI/StartScreen/SpeedCard/Level"), c.speedShown);
        EXPECT_EQ(TextOf("UI/StartScreen/RewardCard/Level"), c.multiplierShown);
        EXPECT_EQ(TextOf("UI/StartScreen/SpeedCard/Price"), c.speedPrice);
        EXPECT_GE(upgrades().CurrentSpeedIncrease(), 0.0f);
        EXPECT_GE(upgrades().CurrentMultiplier(), 0.0f);
        EXPECT_FLOAT_EQ(player().motion().forwardSpeed, c.speed);
        upgrades().IncrementSpeed();
        const long long price = std::stoll(c.speedPrice);
        EXPECT_EQ(settings.GetInt("Money", -1), INT_MAX - price) << "the price it showed, no more";
        EXPECT_EQ(settings.GetInt("SpeedLevel", -1), c.speedLevel < 0 ? 1 : c.speedLevel == INT_MAX ? INT_MAX : c.speedLevel + 1);
        EXPECT_GE(std::stoll(TextOf("UI/StartScreen/SpeedCard/Price")), 0);
        log.Clear();
    }
}

// The speed levels are in the runner's speed from its first frame (and in how far its switch casts
// reach); the multiplier levels are in the reward factor.
TEST_F(UpgradesTest, BoughtLevelsSpeedTheRunnerAndRaiseTheRewardFactor) {
    settings.SetInt("SpeedLevel", 2);
    settings.SetInt("MultiplierLevel", 3);
    LoadWith(0, 0, {{"_SpeedIncrements", 0.5}});
    EXPECT_FLOAT_EQ(player().motion().forwardSpeed, 6.0f);
    EXPECT_FLOAT_EQ(player().motion().boxCenterOffset.z, player().motion().switchAnimTime * 6.0f - 0.1f);
    session().StartGame();
    const float z0 = player().transform()->position().z;
    RunSeconds(1.0);
    EXPECT_NEAR(player().transform()->position().z - z0, 6.0f, 0.15f);

    player().crowd().score = 90;
    ui().OnLevelCompleted(1.0f);
    EXPECT_EQ(TextOf("UI/LevelComplete/Factor"), "X 1.6") << "the tile's 1 and three levels of 0.2";
    EXPECT_EQ(ui().rewardTotal(), 144);
}

}  // namespace
}  // namespace uitest
