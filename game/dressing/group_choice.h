// The choice of a level's dressing group, shared by EnvManager, PathManager and FogManager: the groups
// cover runs of consecutive levels in list order, and past the end of the list the choice starts over.
#pragma once

#include <string>
#include <vector>

namespace game {

struct GroupChoice {
    // The sum of the groups' level counts.
    static int TotalLevels(const std::vector<int>& counts);
    // The group of 0-based level index `currentLevel`: the first group whose running sum of counts
    // passes the level's place in the cycle; 0 when none does (every positive multiple of the total,
    // an index below 0, all counts 0).
    static int GroupIndex(const std::vector<int>& counts, int totalLevels, int currentLevel);
    // The group to use for the shown level number `externalLevel`: `forceGroup` when it is not 0 and
    // names a group, else the level's own. A forced index outside the list is reported in `problem`.
    static int Choose(const std::vector<int>& counts, int totalLevels, int forceGroup, int externalLevel,
                      std::string* problem);
};

}  // namespace game
