#include "game/dressing/group_choice.h"

#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace game {

int GroupChoice::TotalLevels(const std::vector<int>& counts) {
    // Summed wide and kept in range: counts come from the scene file.
    int64_t sum = 0;
    for (int c : counts) sum += c;
    return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

int GroupChoice::GroupIndex(const std::vector<int>& counts, int totalLevels, int currentLevel) {
    // C++'s % keeps the sign of the left side, as the rule wants.
    int64_t v = totalLevels == 0 ? currentLevel : static_cast<int64_t>(currentLevel) % totalLevels;
    if (v == 0 && currentLevel != 0) v = totalLevels;
    int64_t sum = 0;
    for (size_t i = 0; i < counts.size(); ++i) {
        sum += counts[i];
        if (v < sum) return static_cast<int>(i);
    }
    return 0;
}

int GroupChoice::Choose(const std::vector<int>& counts, int totalLevels, int forceGroup, int externalLevel,
                        std::string* problem) {
    if (forceGroup != 0) {
        if (forceGroup > 0 && forceGroup < static_cast<int>(counts.size())) return forceGroup;
        if (problem)
            *problem = fmt::format("_ForceGroup {} is outside the {} groups; the level's own group is used", forceGroup,
                                   counts.size());
    }
    // The level index is one below the shown number; the lowest number there is has no index below it.
    int index = externalLevel == INT32_MIN ? externalLevel : externalLevel - 1;
    return GroupIndex(counts, totalLevels, index);
}

}  // namespace game
