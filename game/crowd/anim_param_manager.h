// AnimParamManager: the names of the animation triggers every character uses (the run trigger's name is
// also the name of the run state). One per scene, published through Instance; a second one stays in
// the scene unregistered. Without one, characters use the defaults below.
#pragma once

#include <string>

#include "platform/scene/component.h"

namespace game {

class AnimParamManager : public platform::Component {
public:
    static platform::Ref<AnimParamManager> Instance;

    std::string idleParam = "Idle";
    std::string walkParam = "Walk";
    std::string runParam = "Run";
    std::string deathParam = "Death";
    std::string danceParam = "Dance";

    void Awake() override {
        if (!Instance) Instance = this;
    }

    // The scene's names, or the defaults when the scene has none.
    static const AnimParamManager& Names();

    template <class V>
    void Fields(V& v) {
        v.Field("_IdleParam", idleParam);
        v.Field("_WalkParam", walkParam);
        v.Field("_RunParam", runParam);
        v.Field("_DeathParam", deathParam);
        v.Field("_DanceParam", danceParam);
    }
};

}  // namespace game
