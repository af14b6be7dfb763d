/*
 * Sells two upgrades for coins through one shared purchase path. Awake turns the stored levels
 * into prices, increases, labels and button states; after that Buy moves them one level on and
 * writes the level back to the settings. Speed() and Multiplier() bundle references to one
 * upgrade's fields, so the shared steps change the component itself. The coin balance is not held
 * here but read from the settings whenever it is needed, so a payment has to come before the
 * buttons are refreshed.
 */
#include "game/finish/incremental_system.h"

#include <algorithm>
#include <limits>

#include "game/audio/sound_manager.h"
#include "game/flow/game_controller.h"
#include "game/util/data_strings.h"
#include "game/util/show.h"
#include "platform/core/log.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"

namespace game {

using platform::Settings;

platform::Ref<IncrementalSystem> IncrementalSystem::Instance;

namespace {
// Ceiling for prices and levels alike, since both end up in an int.
constexpr int kMost = std::numeric_limits<int>::max();

// base + level x step, worked out in 64 bits and held to what a balance can hold.
float PriceAt(int base, int level, int step) {
    // Widening before the multiplication keeps it from overflowing: base 0, level 30,000,000 and
    // step 100 give 3,000,000,000, which the clamp brings down to 2,147,483,647. A negative sum
    // becomes 0.
    const long long price = static_cast<long long>(base) + static_cast<long long>(level) * step;
    return static_cast<float>(std::clamp<long long>(price, 0, kMost));
}

// A price as whole coins. The float of the largest balance rounds up past it, so it is held there.
int WholePrice(float price) {
    // Written as a negated test so that a NaN also gives 0 instead of reaching the cast.
    if (!(price > 0.0f)) return 0;
    return price >= static_cast<float>(kMost) ? kMost : static_cast<int>(price);
}

// A stored level: none below 0 (an edited file would make every purchase free or run the runner
// backwards), said once when the file holds one.
int StoredLevel(const char* key, int fallback) {
    const int level = Settings::GetInt(key, fallback);
    if (level >= 0) return level;
    // Only the value in use is corrected here; the settings keep the negative level until a
    // purchase writes a new one.
    platform::Log::WarningF("IncrementalSystem: the stored {} is {}, below 0: read as 0", key, level);
    return 0;
}
}  // namespace

// Increase, price and level are references, so the result must not outlive the component. The
// texts and buttons are plain pointers, taken afresh on each call.
IncrementalSystem::Upgrade IncrementalSystem::Speed() {
    return {.name = "speed",
            .key = DataStrings::speedLevel,
            .increase = currentSpeedIncrease,
            .step = speedIncrements,
            .price = currentSpeedReqCoin,
            .priceStep = speedCoinIncrement,
            .level = speedLevel,
            .levelText = incrementedSpeedText.Get(),
            .priceText = speedCoinRequiredText.Get(),
            .buttons = speedBtn.Get()};
}

IncrementalSystem::Upgrade IncrementalSystem::Multiplier() {
    return {.name = "multiplier",
            .key = DataStrings::multiplierLevel,
            .increase = currentMultiplier,
            .step = multiplierIncrements,
            .price = currentMultiplierReqCoin,
            .priceStep = multiplierCoinIncrement,
            .level = multiplierLevel,
            .levelText = incrementedMultiplierText.Get(),
            .priceText = multiplierCoinRequiredText.Get(),
            .buttons = multiplierBtn.Get()};
}

// Levels come first because prices and increases are computed from them; labels and buttons come
// last because they show the results. With base price 0, price step 100 and increment 0.1, speed
// level 3 gives a price of 300 and an increase of about 0.3.
void IncrementalSystem::Awake() {
    if (!Instance) Instance = this;
    speedLevel = StoredLevel(DataStrings::speedLevel, DataDefaults::SpeedLevel);
    multiplierLevel = StoredLevel(DataStrings::multiplierLevel, DataDefaults::MultiplierLevel);
    currentMultiplierReqCoin = PriceAt(multiplierBaseCoinReq, multiplierLevel, multiplierCoinIncrement);
    currentSpeedReqCoin = PriceAt(speedBaseCoinReq, speedLevel, speedCoinIncrement);
    currentSpeedIncrease = speedIncrements * static_cast<float>(speedLevel);
    currentMultiplier = multiplierIncrements * static_cast<float>(multiplierLevel);
    ShowLabels(Speed());
    ShowLabels(Multiplier());
    RefreshButtons();
}

// The price goes through WholePrice, the conversion Buy charges by, so the label and the cost
// agree.
void IncrementalSystem::ShowLabels(const Upgrade& u) {
    ShowText(u.levelText, "LVL." + std::to_string(u.level));
    ShowText(u.priceText, static_cast<long long>(WholePrice(u.price)));
}

void IncrementalSystem::SetPressable(platform::GameObject* holder, bool pressable) {
    if (!holder) return;
    for (platform::Button* button : holder->GetComponentsInChildren<platform::Button>(true))
        button->interactable = pressable;
}

void IncrementalSystem::RefreshButtons() {
    const float balance = static_cast<float>(Settings::GetInt(DataStrings::money, DataDefaults::Money));
    SetPressable(speedBtn.Get(), currentSpeedReqCoin <= balance);
    SetPressable(multiplierBtn.Get(), currentMultiplierReqCoin <= balance);
}

// The Upgrade is a copy, but its references still write to the component. From speed level 3 at
// price 300, with step 100 and a balance of 450, a purchase leaves 150 coins, level 4 and a price
// of 400.
void IncrementalSystem::Buy(Upgrade u) {
    const int balance = Settings::GetInt(DataStrings::money, DataDefaults::Money);
    const int price = WholePrice(u.price);
    if (price > balance) {
        // The cards never allow this; a purchase must not make coins out of nothing.
        platform::Log::WarningF("IncrementalSystem: {} level {} costs {} and the balance is {}: not bought", u.name,
                                u.level + 1, price, balance);
        return;
    }
    u.increase += u.step;
    // With a HUD the new balance goes through it; without one it is written straight to the
    // settings.
    GameController* session = GameController::Instance.Get();
    if (LevelScreens* ui = session ? session->uiManager.Get() : nullptr)
        ui->UpdateCoins(balance - price);
    else
        Settings::SetInt(DataStrings::money, balance - price);
    // Holds at the largest int, where one more would be signed overflow.
    if (u.level < kMost) u.level += 1;
    // Adds one step to the price just paid instead of starting again from the base price.
    u.price = PriceAt(price, 1, u.priceStep);
    ShowLabels(u);
    Settings::SetInt(u.key, u.level);
    // Both cards are checked again, since paying for one can put the other out of reach.
    RefreshButtons();
    Celebrate(u.buttons);
    // The trace pairs the new level with the price paid to reach it, not with the price of the
    // next one.
    if (platform::Trace::Enabled())
        platform::Trace::Emit(
            "purchase", {{"upgrade", u.name}, {"level", u.level}, {"price", price}, {"balance", balance - price}});
}

void IncrementalSystem::Celebrate(platform::GameObject* card) {
    if (SoundManager* sound = SoundManager::Instance.Get()) sound->PlayPurchaseSound();
    if (!card) return;
    platform::Transform* t = card->transform();
    // A punch still running ends where it started, so quick purchases never leave the card grown.
    platform::Tweens::Kill(t, true);
    platform::Tweens::PunchScale(t, glm::vec3(0.15f), 0.3f, 6);
    GameController* session = GameController::Instance.Get();
    LevelScreens* ui = session ? session->uiManager.Get() : nullptr;
    // The burst needs a card with a RectTransform as well as a HUD; the sound and the punch do not
    // depend on either.
    if (const auto* rect = card->GetComponent<platform::RectTransform>(); rect && ui) ui->BurstCoins(*rect);
}

void IncrementalSystem::IncrementSpeed() { Buy(Speed()); }

void IncrementalSystem::IncrementMultiplier() { Buy(Multiplier()); }

}  // namespace game
