// PathManager: places the level's path: the path template of the group chosen for the level
// (GroupChoice), cloned at the world origin. Works alone; EnvManager and FogManager choose the same way
// for the surroundings and the fog.
//
// SetUpEnv runs once the level number is known: Start sums the counts and schedules it as a delayed call
// of no delay, which comes after every Start of the scene's first frame (the level manager's among them).
#pragma once

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class PathManager : public platform::Component {
public:
    struct PathGroup {
        int levelsCount = 0;
        platform::Ref<platform::GameObject> path;

        template <class V>
        void Fields(V& v) {
            v.Field("_LevelsCount", levelsCount);
            v.Field("_Path", path);
        }
    };

    int forceGroup = 0;
    std::vector<PathGroup> pathGroups;
    int totalLevels = 0;

    void Start() override;
    void SetUpEnv();
    int GetGroupIndex(int currentLevel) const;

    platform::GameObject* placed() const { return placed_.Get(); }

    template <class V>
    void Fields(V& v) {
        v.Field("_ForceGroup", forceGroup);
        v.Field("_PathGroups", pathGroups);
        v.Field("totalLevels", totalLevels);
        v.Action("SetUpEnv", &PathManager::SetUpEnv);
    }

private:
    std::vector<int> Counts() const;
    platform::Ref<platform::GameObject> placed_;
};

}  // namespace game
