// FogManager: switches on the fog of the group chosen for the level (GroupChoice). A fog object stands
// in the scene switched off and carries the look of its group (a RenderSettings: fog colour and
// distances, sky); switching it on makes that look the scene's. Works alone, like EnvManager.
//
// SetUpEnv runs once the level number is known (see EnvManager).
#pragma once

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class FogManager : public platform::Component {
public:
    struct FogGroup {
        int levelsCount = 0;
        platform::Ref<platform::GameObject> fog;

        template <class V>
        void Fields(V& v) {
            v.Field("_LevelsCount", levelsCount);
            v.Field("_Fog", fog);
        }
    };

    int forceGroup = 0;
    std::vector<FogGroup> envGroups;
    int totalLevels = 0;

    void Start() override;
    void SetUpEnv();
    int GetGroupIndex(int currentLevel) const;

    template <class V>
    void Fields(V& v) {
        v.Field("_ForceGroup", forceGroup);
        v.Field("_EnvGroups", envGroups);
        v.Field("totalLevels", totalLevels);
        v.Action("SetUpEnv", &FogManager::SetUpEnv);
    }

private:
    std::vector<int> Counts() const;
};

}  // namespace game
