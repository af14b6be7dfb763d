// The three dressing managers: the same choice of group, three ways of using it.
#include <string>

#include "game/dressing/env_manager.h"
#include "game/dressing/fog_manager.h"
#include "game/dressing/group_choice.h"
#include "game/dressing/path_manager.h"
#include "game/flow/level_manager.h"
#include "platform/core/log.h"
#include "platform/reflect/instantiate.h"
#include "platform/services/trace.h"

namespace game {

namespace {

// Without a level manager the shown number is 1, which Choose turns into level index 0.
int ShownLevel() {
    LevelManager* levels = LevelManager::Instance.Get();
    return levels ? levels->externalLevel : 1;
}

// The three group types differ in what they hold, but the choice needs just their level counts, in
// list order.
template <class Groups>
std::vector<int> CountsOf(const Groups& groups) {
    std::vector<int> counts;
    counts.reserve(groups.size());
    for (const auto& g : groups) counts.push_back(g.levelsCount);
    return counts;
}

// The chosen group, or -1 (logged) when the list has none to give.
int Chosen(const char* who, const std::vector<int>& counts, int total, int forceGroup) {
    std::string problem;
    // A forced index out of range still yields a usable group, so the problem is logged and the
    // work goes on.
    int index = GroupChoice::Choose(counts, total, forceGroup, ShownLevel(), &problem);
    if (!problem.empty()) platform::Log::WarningF("{}: {}", who, problem);
    // GroupIndex answers 0 even for an empty list, so the index must be checked before a caller
    // uses it on its groups.
    if (index < 0 || index >= static_cast<int>(counts.size())) {
        platform::Log::WarningF("{}: no group to dress the level with", who);
        return -1;
    }
    return index;
}

platform::GameObject* PlaceAtOrigin(const char* who, const platform::Ref<platform::GameObject>& templ) {
    const platform::GameObject* original = templ.Get();
    if (!original) {
        platform::Log::WarningF("{}: the chosen group has no template", who);
        return nullptr;
    }
    // The quaternion takes w first, so this is the identity: the copy stands unrotated at the
    // origin.
    platform::GameObject* copy = platform::Instantiate(*original, glm::vec3(0.0f), glm::quat(1, 0, 0, 0));
    // Templates wait in the scene switched off; the placed copy is the level's.
    if (copy) copy->SetActive(true);
    return copy;
}

void TraceGroup(const char* kind, int index) {
    if (platform::Trace::Enabled()) platform::Trace::Emit("group", {{kind, index}});
}

}  // namespace

std::vector<int> EnvManager::Counts() const { return CountsOf(envGroups); }
// Takes a 0-based level index and ignores forceGroup. With counts 3 and 2 the total is 5: index 4
// falls in group 1, while index 7 wraps to 2 and falls in group 0.
int EnvManager::GetGroupIndex(int currentLevel) const {
    return GroupChoice::GroupIndex(Counts(), totalLevels, currentLevel);
}
void EnvManager::Start() {
    // Replaces whatever total the scene had stored. It must be set before the choice runs, because
    // a total of 0 turns the wrapping off.
    totalLevels = GroupChoice::TotalLevels(Counts());
    Invoke(&EnvManager::SetUpEnv, 0.0f);
}
void EnvManager::SetUpEnv() {
    int index = Chosen("EnvManager", Counts(), totalLevels, forceGroup);
    if (index < 0) return;
    TraceGroup("environment", index);
    // Each call places another copy and leaves earlier ones standing; placed_ follows the latest.
    placed_ = PlaceAtOrigin("EnvManager", envGroups[static_cast<size_t>(index)].env);
}

std::vector<int> PathManager::Counts() const { return CountsOf(pathGroups); }
int PathManager::GetGroupIndex(int currentLevel) const {
    return GroupChoice::GroupIndex(Counts(), totalLevels, currentLevel);
}
void PathManager::Start() {
    totalLevels = GroupChoice::TotalLevels(Counts());
    Invoke(&PathManager::SetUpEnv, 0.0f);
}
// The shown number counts from 1: with counts 3 and 2, shown level 4 is index 3, which is not
// below 3 but is below 5, so group 1 is used.
void PathManager::SetUpEnv() {
    int index = Chosen("PathManager", Counts(), totalLevels, forceGroup);
    if (index < 0) return;
    TraceGroup("path", index);
    placed_ = PlaceAtOrigin("PathManager", pathGroups[static_cast<size_t>(index)].path);
}

std::vector<int> FogManager::Counts() const { return CountsOf(envGroups); }
int FogManager::GetGroupIndex(int currentLevel) const {
    return GroupChoice::GroupIndex(Counts(), totalLevels, currentLevel);
}
void FogManager::Start() {
    totalLevels = GroupChoice::TotalLevels(Counts());
    Invoke(&FogManager::SetUpEnv, 0.0f);
}
void FogManager::SetUpEnv() {
    int index = Chosen("FogManager", Counts(), totalLevels, forceGroup);
    if (index < 0) return;
    TraceGroup("fog", index);
    // The fog object itself is used, not a copy, so nothing is placed and there is no reference to
    // keep.
    platform::GameObject* fog = envGroups[static_cast<size_t>(index)].fog.Get();
    if (!fog) {
        platform::Log::WarningF("FogManager: the chosen group has no fog object");
        return;
    }
    fog->SetActive(true);
}

}  // namespace game
