// Coins: collected once by the runner's collector, counted into the stored balance and the HUD at once,
// the pickup sound on both sources, the run's score with its "+" text; and what collects a coin.
#include "game/finish/coin.h"

#include <gtest/gtest.h>

#include "tests/game/finish/finish_fixture.h"

namespace {

using finishtest::json;

class CoinTest : public finishtest::FinishTest {
protected:
    game::Coin* CoinNamed(const std::string& name) {
        platform::GameObject* o = Find(name);
        return o ? o->GetComponent<game::Coin>() : nullptr;
    }
};

TEST_F(CoinTest, TheRunnerCollectsACoinOnceIntoTheBalanceTheCounterAndTheScore) {
    settings.SetInt(game::DataStrings::money, 7);
    // A colour changer beside it: were the collector's contacts the runner's too, it would act twice.
    json changer = crowdtest::Volume("Changer", "ColorChanger", 10, {{{"type", "ColorChanger"}, {"_Color", "Red"}}});
    LoadCrowd(Level(), finishtest::PlayerWithCollector(), json::array({finishtest::CoinAt("Coin", 10), changer}));
    EXPECT_EQ(Coins(), "7");
    StartRun();
    int frames = 0;
    while (CoinNamed("Coin") && frames++ < 300) Frame();
    ASSERT_EQ(CoinNamed("Coin"), nullptr) << "the coin was not collected";
    EXPECT_EQ(Music().oneShotCount(), 1);    // the counter's pickup sound
    EXPECT_EQ(Effects().oneShotCount(), 1);  // the sound manager's own, with its combo
    RunSeconds(1);                           // past the changer too

    EXPECT_EQ(Coins(), "8");
    EXPECT_EQ(settings.GetInt(game::DataStrings::money, 0), 8);
    EXPECT_EQ(player().crowd().score, 1);
    EXPECT_EQ(Floats(), (std::vector<std::string>{"+1"}));
    ASSERT_EQ(Events("coin").size(), 1u);
    EXPECT_EQ(Events("coin")[0].value("balance", 0), 8);
    EXPECT_EQ(HapticsOf(game::HapticTypes::LightImpact), 3);  // counter, pickup sound, changer
    int changes = 0;
    for (auto& c : Events("contact")) changes += c.value("tag", "") == "ColorChanger";
    EXPECT_EQ(changes, 1);
}

TEST_F(CoinTest, OnlyAVolumeTaggedPlayerCollectsAndTwoInOneFrameCollectOnce) {
    LoadCrowd(Level(), crowdtest::Player(), json::array({finishtest::CoinAt("Coin", 300)}));
    StartRun();
    game::Coin* coin = CoinNamed("Coin");
    ASSERT_TRUE(coin);
    coin->OnTriggerEnter(MakeVolume("Crowd", "Ally", 300));
    coin->OnTriggerEnter(MakeVolume("Other", "SawBlade", 300));
    Frame();
    ASSERT_EQ(CoinNamed("Coin"), coin);
    EXPECT_FALSE(coin->triggered);

    coin->OnTriggerEnter(MakeVolume("A", "Player", 300));
    coin->OnTriggerEnter(MakeVolume("B", "Player", 300));
    EXPECT_TRUE(coin->triggered);
    EXPECT_EQ(CoinNamed("Coin"), coin);  // gone at the end of the frame
    Frame();
    EXPECT_EQ(CoinNamed("Coin"), nullptr);
    EXPECT_EQ(Coins(), "1");
    EXPECT_EQ(player().crowd().score, 1);
    EXPECT_EQ(Events("coin").size(), 1u);
}

TEST_F(CoinTest, ANothingCreditStillShowsItsText) {
    LoadCrowd(Level());
    player().CoinAcquired(0);
    EXPECT_EQ(player().crowd().score, 0);
    EXPECT_EQ(Floats(), (std::vector<std::string>{"+0"}));
}

TEST_F(CoinTest, ACounterThatDoesNotReadAsANumberCountsFromTheStoredBalance) {
    // Counting from 0 would write 1 over the stored balance.
    for (const char* shown : {"", "12 coins"}) {
        SCOPED_TRACE(shown);
        settings.SetInt(game::DataStrings::money, 41);
        LoadCrowd(Level());
        Find("UI/Coins")->GetComponent<platform::Text>()->text = shown;
        ui().AnimateCoinInGP({0, 0, 10});
        EXPECT_EQ(Coins(), "42");
        EXPECT_EQ(settings.GetInt(game::DataStrings::money, 0), 42);
    }
}

TEST_F(CoinTest, WithVibrationOffACoinPlaysNoHaptic) {
    settings.SetInt(game::DataStrings::vibrations, 0);
    LoadCrowd(Level(), crowdtest::Player(), json::array({finishtest::CoinAt("Coin", 300)}));
    CoinNamed("Coin")->Collect();
    EXPECT_EQ(HapticsOf(game::HapticTypes::LightImpact), 0);
    EXPECT_EQ(Coins(), "1");
}

}  // namespace
