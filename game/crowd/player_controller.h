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
    platform::Ref<platform::GameObject> _CurrentPlatform;
    platform::Ref<platform::GameObject> _Character;
    float _ForwardSpeed = 5.0f;
    bool move = false;
    // crowd
    platform::Ref<AllyCharController> _MainChar;
    std::vector<platform::Ref<AllyCharController>> _AllyChars;
    int score = 0;
    // colour
    std::string _Color;
    platform::Ref<platform::Transform> _AllyParent;

    void Awake() override;
    void FixedUpdate() override;

    // Level set-up: the crowd takes the level's colour.
    void SetLevel();
    // Sets the crowd colour (when given) and hands it to every character under the crowd holder.
    void SetColor(const std::string& newColor = "");
    // The run starts.
    void OnStartLevel();
    int GetAllyCount() const { return static_cast<int>(_AllyChars.size()); }

    template <class V>
    void Fields(V& v) {
        v.Field("_CurrentPlatform", _CurrentPlatform);
        v.Field("_Character", _Character);
        v.Field("_ForwardSpeed", _ForwardSpeed);
        v.Field("_MainChar", _MainChar);
        v.Field("_Color", _Color);
        v.Field("_AllyParent", _AllyParent);
    }
};

}  // namespace game
