// LevelDetailScript: the description a level template carries: its name, colour and key objects.
// On creation it places the end system one unit past the finish line, at the end system's own height.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class LevelDetailScript : public platform::Component {
public:
    std::string levelName;
    std::string color;
    platform::Ref<platform::GameObject> endSystem;
    platform::Ref<platform::GameObject> finishLine;
    platform::Ref<platform::GameObject> startPlatform;

    void Awake() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_Name", levelName);
        v.Field("_Color", color);
        v.Field("_EndSystem", endSystem);
        v.Field("_FinishLine", finishLine);
        v.Field("_StartPlatform", startPlatform);
    }
};

}  // namespace game
