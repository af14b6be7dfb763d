// LevelDetailScript: the description a level template carries: its name, colour and key objects.
// On creation it places the end system one unit past the finish line, at the end system's own height.
#pragma once

#include <string>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class LevelDetailScript : public platform::Component {
public:
    std::string _Name;
    std::string _Color;
    platform::Ref<platform::GameObject> _EndSystem;
    platform::Ref<platform::GameObject> _FinishLine;
    platform::Ref<platform::GameObject> _StartPlatform;

    void Awake() override;

    template <class V>
    void Fields(V& v) {
        v.Field("_Name", _Name);
        v.Field("_Color", _Color);
        v.Field("_EndSystem", _EndSystem);
        v.Field("_FinishLine", _FinishLine);
        v.Field("_StartPlatform", _StartPlatform);
    }
};

}  // namespace game
