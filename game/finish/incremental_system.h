// IncrementalSystem: the two upgrades bought with coins, run speed and reward multiplier. Each has a
// level kept in the stored settings ("SpeedLevel", "MultiplierLevel"); its next level costs its base
// price plus a fixed step for every level bought. It writes the upgrade labels ("LVL.3" and the price),
// lets a card's buttons be pressed exactly while the balance covers its price, and makes the purchases.
// One per level scene, on the HUD's object, published through Instance.
//
// What the levels buy: the runner's forward speed grows by CurrentSpeedIncrease before its first frame
// (PlayerController), and the reward factor of a won level by CurrentMultiplier (UIManager).
//
// Lifecycle: Awake reads the levels, works out prices and increases, writes the labels and refreshes
// the buttons; purchases refresh them again. Coins earned during a level make a card pressable at the
// next load. A purchase the balance does not cover does nothing (the buttons never allow one).
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

namespace game {

class IncrementalSystem : public platform::Component {
public:
    static platform::Ref<IncrementalSystem> Instance;

    platform::Ref<platform::GameObject> speedBtn;
    platform::Ref<platform::GameObject> multiplierBtn;
    platform::Ref<platform::Text> incrementedSpeedText;
    platform::Ref<platform::Text> speedCoinRequiredText;
    platform::Ref<platform::Text> incrementedMultiplierText;
    platform::Ref<platform::Text> multiplierCoinRequiredText;
    float speedIncrements = 0.1f;
    float multiplierIncrements = 0.2f;
    int speedBaseCoinReq = 0;
    int speedCoinIncrement = 100;
    int multiplierBaseCoinReq = 0;
    int multiplierCoinIncrement = 100;
    float currentSpeedIncrease = 0.0f;
    float currentMultiplier = 0.0f;
    float currentSpeedReqCoin = 0.0f;
    float currentMultiplierReqCoin = 0.0f;
    int speedLevel = 0;
    int multiplierLevel = 0;

    float CurrentSpeedIncrease() const { return currentSpeedIncrease; }
    void SetCurrentSpeedIncrease(float value) { currentSpeedIncrease = value; }
    float CurrentMultiplier() const { return currentMultiplier; }
    void SetCurrentMultiplier(float value) { currentMultiplier = value; }

    void Awake() override;
    // The purchases, bound to the upgrade cards' buttons.
    void IncrementSpeed();
    void IncrementMultiplier();
    // Every button under each card is pressable exactly while the stored balance covers its price.
    void RefreshButtons();

    template <class V>
    void Fields(V& v) {
        v.Field("_SpeedBtn", speedBtn);
        v.Field("_MultiplierBtn", multiplierBtn);
        v.Field("_IncrementedSpeedText", incrementedSpeedText);
        v.Field("_SpeedCoinRequiredText", speedCoinRequiredText);
        v.Field("_IncrementedMultiplierText", incrementedMultiplierText);
        v.Field("_MultiplierCoinRequiredText", multiplierCoinRequiredText);
        v.Field("_SpeedIncrements", speedIncrements);
        v.Field("_MultiplierIncrements", multiplierIncrements);
        v.Field("_SpeedBaseCoinReq", speedBaseCoinReq);
        v.Field("_SpeedCoinIncrement", speedCoinIncrement);
        v.Field("_MultiplierBaseCoinReq", multiplierBaseCoinReq);
        v.Field("_MultiplierCoinIncrement", multiplierCoinIncrement);
        v.Field("currentSpeedIncrease", currentSpeedIncrease);
        v.Field("currentMultiplier", currentMultiplier);
        v.Field("currentSpeedReqCoin", currentSpeedReqCoin);
        v.Field("currentMultiplierReqCoin", currentMultiplierReqCoin);
        v.Field("speedLevel", speedLevel);
        v.Field("multiplierLevel", multiplierLevel);
        v.Action("IncrementSpeed", &IncrementalSystem::IncrementSpeed);
        v.Action("IncrementMultiplier", &IncrementalSystem::IncrementMultiplier);
    }

private:
    // One upgrade's fields, so both purchases run the same steps.
    struct Upgrade {
        const char* name;
        const char* key;
        float& increase;
        float step;
        float& price;
        int priceStep;
        int& level;
        platform::Text* levelText;
        platform::Text* priceText;
        platform::GameObject* buttons;
    };
    Upgrade Speed();
    Upgrade Multiplier();
    void Buy(Upgrade u);
    static void ShowLabels(const Upgrade& u);
    // A purchase's feedback: its sound, the card punched and a burst of coins from it.
    static void Celebrate(platform::GameObject* card);
    static void SetPressable(platform::GameObject* holder, bool pressable);
};

}  // namespace game
