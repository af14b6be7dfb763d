// TurnOffAtRuntime: switches its object off when it is created in play (not while a scene is loaded for
// editing), so markers placed for the level's authors never show in the game.
#pragma once

#include "platform/scene/component.h"

namespace game {

class TurnOffAtRuntime : public platform::Component {
public:
    void Awake() override;
};

}  // namespace game
