// EnvManager: places the level's surroundings: the environment template of the group chosen for the
// level (GroupChoice), cloned at the world origin. Works alone; PathManager and FogManager choose the
// same way for the path and the fog.
//
// SetUpEnv runs once the level number is known: Start sums the counts and schedules it as a delayed call
// of no delay, which comes after every Start of the scene's first frame (the level manager's among them).
#pragma once

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class EnvManager : public platform::Component {
public:
    struct EnvGroup {
        int levelsCount = 0;
        platform::Ref<platform::GameObject> env;

        template <class V>
        void Fields(V& v) {
            v.Field("_LevelsCount", levelsCount);
            v.Field("_Env", env);
        }
    };

    int forceGroup = 0;
    std::vector<EnvGroup> envGroups;
    int totalLevels = 0;

    void Start() override;
    void SetUpEnv();
    int GetGroupIndex(int currentLevel) const;

    platform::GameObject* placed() const { return placed_.Get(); }

    template <class V>
    void Fields(V& v) {
        v.Field("_ForceGroup", forceGroup);
        v.Field("_EnvGroups", envGroups);
        v.Field("totalLevels", totalLevels);
        v.Action("SetUpEnv", &EnvManager::SetUpEnv);
    }

private:
    std::vector<int> Counts() const;
    platform::Ref<platform::GameObject> placed_;
};

}  // namespace game
