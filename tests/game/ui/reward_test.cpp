// The level-complete presentation: the reward worked out and stored, the title, factor and scores, the
// count, the burst of coins to the counter and its tick-up; and the coin that flies during play.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "game/util/utilities.h"
#include "platform/pool/object_pool.h"
#include "tests/game/ui/ui_fixture.h"

namespace uitest {
namespace {

using game::HapticTypes;
using game::UIManager;

TEST(Reward, TheFactorToHundredthsTimesTheScoreInWholeCoins) {
    struct Case {
        float factor;
        int score, reward;
    };
    for (Case c : {Case{1.3f, 90, 117}, Case{1.0f, 19, 19}, Case{2.2f, 25, 55}, Case{1.0f, 0, 0}, Case{1.5f, 3, 4},
                   Case{1.2f, -10, 0}, Case{0.1f + 0.2f, 10, 3}, Case{-1.0f, 50, 0}, Case{NAN, 50, 0},
                   Case{5.0f, INT_MAX, INT_MAX}})
        EXPECT_EQ(UIManager::RewardFor(c.factor, c.score), c.reward) << c.factor << " x " << c.score;
}

class RewardTest : public UITest {
protected:
    // Level 3 won on a tile of `multiplier` with `score` on a balance of `balance`.
    void Win(float multiplier, int score, int balance) {
        settings.SetInt("Level", 3);
        settings.SetInt("Money", balance);
        Load(SceneWith(flowtest::ThreeLevels()));
        player().crowd().score = score;
        ui().OnLevelCompleted(multiplier);
    }
    // The texts the coin counter showed, in order, from the trace.
    std::vector<std::string> CounterShown() const {
        std::vector<std::string> out;
        for (auto& e : Events("label"))
            if (e.value("object", "") == "Coins") out.push_back(e.value("text", ""));
        return out;
    }
    platform::ObjectPool& pool() { return *platform::Pools::Get("UIPool"); }
    platform::GameObject* coinTemplate() { return Find("UI/Templates/Coin"); }
    int CoinsOut() { return pool().CopyCount(coinTemplate()) - pool().FreeCount(coinTemplate()); }
};

TEST_F(RewardTest, TheScreenOpensWithItsTextsAndTheRewardIsStoredAtOnce) {
    Win(1.3f, 90, 100);
    EXPECT_TRUE(Find("UI/LevelComplete")->activeSelf());
    EXPECT_EQ(TextOf("UI/LevelComplete/Title"), "Level 3\nCompleted");
    EXPECT_EQ(TextOf("UI/LevelComplete/Factor"), "X 1.3");
    EXPECT_EQ(TextOf("UI/LevelComplete/Score"), "90");
    EXPECT_EQ(TextOf("UI/LevelComplete/Total"), "90");
    EXPECT_EQ(settings.GetInt("Money", 0), 217) << "1.3 x 90 is 117 whole coins, stored before any animation";
    EXPECT_EQ(TextOf("UI/Coins"), "100") << "the counter catches up later";
    const platform::Text* factor = Find("UI/LevelComplete/Factor")->GetComponent<platform::Text>();
    EXPECT_EQ(factor->color.a, 0.0f);
    RunSeconds(0.15);
    EXPECT_GT(factor->color.a, 0.5f);
    EXPECT_LT(factor->color.a, 1.0f);
    EXPECT_EQ(TextOf("UI/LevelComplete/Total"), "90") << "the count waits for the fade";
    RunSeconds(0.1);
    EXPECT_EQ(factor->color.a, 1.0f) << "faded in over 0.2 s";
    RunSeconds(0.5);
    const int midway = std::stoi(TextOf("UI/LevelComplete/Total"));
    EXPECT_GT(midway, 90);
    EXPECT_LT(midway, 117);
    RunSeconds(0.5);
    EXPECT_EQ(TextOf("UI/LevelComplete/Total"), "117");
    RunSeconds(3.0);
    EXPECT_EQ(TextOf("UI/Coins"), "217");
    EXPECT_EQ(settings.GetInt("Money", 0), 217);
}

// The tick-up: a tenth of the reward a tick (at least 1), a tick every 0.1 s with a light haptic, the
// last tick taking what is left; nothing ticks for no reward, and a score below 0 costs nothing.
TEST_F(RewardTest, TheCounterTicksUpToTheStoredBalance) {
    struct Case {
        int score, balance, stored;
        std::vector<std::string> shown;
    };
    auto ticks = [](int from, int by, int count, int last) {
        std::vector<std::string> out;
        for (int i = 1; i <= count; ++i) out.push_back(std::to_string(from + by * i));
        if (last) out.push_back(std::to_string(from + by * count + last));
        return out;
    };
    const Case cases[] = {
        {19, 50, 69, ticks(50, 1, 19, 0)},  // by 1, nineteen times
        {20, 50, 70, ticks(50, 2, 10, 0)},  // by 2, ten times
        {25, 0, 25, ticks(0, 2, 12, 1)},    // twelve of 2, then the last 1
        {0, 50, 50, {}},                    // nothing to count: the balance at once
        {-12, 50, 50, {}},                  // a score below 0 earns nothing and takes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "score " << c.score);
        trace.clear();
        platform::Haptics::ClearPlayed();
        Win(1.0f, c.score, c.balance);
        const size_t before = CounterShown().size();
        RunSeconds(5.0);
        std::vector<std::string> shown = CounterShown();
        shown.erase(shown.begin(), shown.begin() + static_cast<long>(before));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(settings.GetInt("Money", -1), c.stored);
        EXPECT_EQ(TextOf("UI/Coins"), std::to_string(c.stored));
        // A light haptic for every tick of the count, and one for each coin that lands on the counter at
        // least 0.05 s after the last one that did (twenty coins 0.03 s apart: every other one).
        EXPECT_EQ(HapticsOf(HapticTypes::LightImpact), static_cast<int>(c.shown.size()) + 10);
        EXPECT_EQ(ui().rewardTotal(), std::max(0, c.score));
    }
}

// Every sum of coins stops at the largest 32-bit balance, on the counter and in "Money": a coin picked
// up on a full purse, a reward counted up past it, however large.
TEST_F(RewardTest, CoinSumsStopAtTheLargestBalance) {
    struct Case {
        const char* name;
        int balance;
        int pickups;  // coins picked up in play
        int score;    // then won with this score on a tile of 1 (none when 0)
    };
    for (Case c : {Case{"a coin on a full purse", INT_MAX, 2, 0}, Case{"two coins on one short of it", INT_MAX - 1, 2, 0},
                   Case{"a reward counted past it", 2147483500, 0, 300},
                   Case{"the largest reward on a full purse", INT_MAX, 0, INT_MAX}}) {
        SCOPED_TRACE(c.name);
        trace.clear();
        settings.SetInt("Level", 3);
        settings.SetInt("Money", c.balance);
        Load(SceneWith(flowtest::ThreeLevels()));
        for (int i = 0; i < c.pickups; ++i) ui().AnimateCoinInGP(glm::vec3(0.0f));
        if (c.score) {
            player().crowd().score = c.score;
            ui().OnLevelCompleted(1.0f);
        }
        RunSeconds(5.0);
        for (const std::string& text : CounterShown()) {
            const long long shown = std::stoll(text);
            EXPECT_GE(shown, 0) << text;
            EXPECT_LE(shown, INT_MAX) << text;
        }
        EXPECT_EQ(TextOf("UI/Coins"), std::to_string(INT_MAX));
        EXPECT_EQ(settings.GetInt("Money", 0), INT_MAX);
        for (auto& e : Events("coin")) EXPECT_LE(e["balance"].get<long long>(), INT_MAX);
    }
}

// Twenty coins spring out around the screen's coin picture, then leave one by one for the counter and
// go back to the pool a second after their flight time.
TEST_F(RewardTest, TwentyCoinsRingOutThenFlyOneByOneToTheCounterAndReturn) {
    Win(1.0f, 0, 10);
    RunSeconds(1.2);
    EXPECT_EQ(CoinsOut(), 0) << "the coins wait for the count";
    RunSeconds(0.05);
    EXPECT_EQ(CoinsOut(), 20);
    EXPECT_EQ(pool().CopyCount(coinTemplate()), 20) << "four made up front, sixteen more on demand";
    const glm::vec2 picture = game::Utilities::RectTransformToScreenSpace(*RectAt("UI/LevelComplete/Coin")).center();
    const glm::vec2 counter = game::Utilities::RectTransformToScreenSpace(*RectAt("UI/CoinIcon")).center();
    RunSeconds(0.15);
    std::vector<platform::GameObject*> coins;
    for (platform::Transform* t : Find("UIPool")->transform()->children())
        if (t->gameObject()->activeSelf() && t->gameObject()->name.rfind("Coin", 0) == 0)
            coins.push_back(t->gameObject());
    ASSERT_EQ(coins.size(), 20u);
    for (platform::GameObject* coin : coins) {
        const float d = glm::distance(
            game::Utilities::RectTransformToScreenSpace(*coin->GetComponent<platform::RectTransform>()).center(),
            picture);
        const float units = d / game::Utilities::PixelsPerUnit(*coin->GetComponent<platform::RectTransform>());
        EXPECT_GE(units, 49.0f);
        EXPECT_LE(units, 101.0f) << "a ring 50 to 100 units out";
    }
    RunSeconds(0.1 + 0.03 * 19 + 0.55);
    for (platform::GameObject* coin : coins)
        EXPECT_LT(
            glm::distance(
                game::Utilities::RectTransformToScreenSpace(*coin->GetComponent<platform::RectTransform>()).center(),
                counter),
            0.5f);
    RunSeconds(1.0);
    EXPECT_EQ(CoinsOut(), 0) << "all back in the pool";
}

TEST_F(RewardTest, TwoCoinsInOneFrameCountTwoAndFlyTwo) {
    settings.SetInt("Money", 7);
    Load(SceneWith(OneLevel()));
    ui().AnimateCoinInGP({0, 1, 10});
    ui().AnimateCoinInGP({0, 1, 10});
    EXPECT_EQ(TextOf("UI/Coins"), "9");
    EXPECT_EQ(settings.GetInt("Money", 0), 9) << "counted at once, before the coins arrive";
    EXPECT_EQ(CoinsOut(), 2);
    EXPECT_EQ(HapticsOf(HapticTypes::LightImpact), 2);
    RunSeconds(0.5);
    const glm::vec2 counter = game::Utilities::RectTransformToScreenSpace(*RectAt("UI/CoinIcon")).center();
    for (platform::Transform* t : Find("UIPool")->transform()->children()) {
        if (t->gameObject()->activeSelf()) {
            EXPECT_LT(glm::distance(game::Utilities::RectTransformToScreenSpace(
                                        *t->gameObject()->GetComponent<platform::RectTransform>())
                                        .center(),
                                    counter),
                      0.5f);
        }
    }
    RunSeconds(0.1);
    EXPECT_EQ(CoinsOut(), 0) << "back after 1.1 times the flight";
}

}  // namespace
}  // namespace uitest
