// PlayerController: the runner. Runs forward along +z on every physics step while the session plays,
// holds the crowd roster (entry 0 is the main character) and the crowd's colour.
// One per level scene, published through Instance.
#pragma once

#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class AllyCharController;

class PlayerController : public platform::Component {
public:
    static platform::Ref<PlayerController> Instance;

    // movement
    platform::Ref<platform::GameObject> currentPlatform;
    platform::Ref<platform::GameObject> character;
    float forwardSpeed = 5.0f;
    bool move = false;
    // crowd
    platform::Ref<AllyCharController> mainChar;
    std::vector<platform::Ref<AllyCharController>> allyChars;
    int score = 0;
    // colour
    std::string color;
    platform::Ref<platform::Transform> allyParent;

    void Awake() override;
    void FixedUpdate() override;

    // Level set-up: the crowd takes the level's colour.
    void SetLevel();
    // Sets the crowd colour (when given) and hands it to every character under the crowd holder.
    void SetColor(const std::string& newColor = "");
    // The run starts.
    void OnStartLevel();
    int GetAllyCount() const { return static_cast<int>(allyChars.size()); }

    template <class V>
    void Fields(V& v) {
        v.Field("_CurrentPlatform", currentPlatform);
        v.Field("_Character", character);
        v.Field("_ForwardSpeed", forwardSpeed);
        v.Field("_MainChar", mainChar);
        v.Field("_Color", color);
        v.Field("_AllyParent", allyParent);
    }
};

}  // namespace game
