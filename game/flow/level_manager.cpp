/*
 * Picks a level template from the stored level number and brings a copy of it into the scene.
 * Awake counts the templates, and that count must be in place before Start runs Setup, which
 * settles externalLevel, maps it to internalLevel and hands over to StartGame. externalLevel keeps
 * growing and is what the settings hold; internalLevel is derived from it and indexes the list.
 * GoToNextLevel moves both numbers on but creates nothing, so the new level appears only when
 * Setup runs again.
 */
#include "game/flow/level_manager.h"

#include <limits>
#include <string>

#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/util/data_strings.h"
#include "platform/core/log.h"
#include "platform/reflect/instantiate.h"
#include "platform/services/app.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"

namespace game {

using platform::Application;
using platform::Settings;

platform::Ref<LevelManager> LevelManager::Instance;

// Level numbers start at 1 and indices at 0, so a remainder of 0 means the last template. With 3
// templates, level 6 gives 6 % 3 = 0 and index 2, and level 7 gives 1 and index 0.
int LevelManager::TemplateIndex(int level, int count) {
    if (count < 1) return 0;
    int r = level % count;  // truncates toward zero, as the numbering rule wants
    return r == 0 ? count - 1 : r - 1;
}

void LevelManager::Awake() {
    // The first manager to wake keeps Instance while it lives; a later one does not replace it.
    if (!Instance) Instance = this;
    // The list size replaces whatever _MaxLevel the scene file held.
    maxLevel = static_cast<int>(levels.size());
}

void LevelManager::Start() { Setup(); }

void LevelManager::Setup() {
    if (Application::Platform() == platform::RuntimePlatform::IPhonePlayer) {
        overrideLevel = false;
        externalLevel = Settings::GetInt(DataStrings::level, DataDefaults::Level);
    } else if (overrideLevel) {
        externalLevel = levelToOverride;
        // The override also overwrites the stored number, so the earlier progress is not kept.
        Settings::SetInt(DataStrings::level, levelToOverride);
    } else {
        externalLevel = Settings::GetInt(DataStrings::level, DataDefaults::Level);
    }
    if (externalLevel < 0) {
        // Only a damaged or hand-edited settings file gets here; the number is left as stored.
        platform::Log::WarningF("Stored level {} is below 0; playing level 1", externalLevel);
        externalLevel = 1;
    }
    internalLevel = TemplateIndex(externalLevel, maxLevel);
    if (platform::Trace::Enabled())
        platform::Trace::Emit("level", {{"level", externalLevel}, {"template", internalLevel}});
    StartGame();
}

void LevelManager::StartGame() {
    if (!Application::IsPlaying()) return;
    // The level is created before the session's SetLevel runs, so activeLevel_ and
    // currentLevelInfo are already filled in for a valid template.
    SetLevel();
    if (GameController* session = GameController::Instance.Get()) session->SetLevel();
}

void LevelManager::SetLevel() {
    // An empty list ends here: TemplateIndex gives 0 for it, which is not below a size of 0.
    if (internalLevel < 0 || internalLevel >= static_cast<int>(levels.size())) return;
    LevelDetailScript* level = levels[static_cast<size_t>(internalLevel)].Get();
    if (!level) return;
    platform::GameObject* clone = platform::Instantiate(*level->gameObject(), transform());
    if (!clone) return;
    activeLevel_ = clone;
    // The info comes from the copy, not the template, so changes made through it during play leave
    // the template alone.
    currentLevelInfo = clone->GetComponent<LevelDetailScript>();
    clone->SetActive(true);
}

void LevelManager::GoToNextLevel() {
    // The last number there is stays the last level: counting past it would wrap to a negative number.
    int next = externalLevel < std::numeric_limits<int>::max() ? externalLevel + 1 : externalLevel;
    internalLevel = TemplateIndex(next, maxLevel);
    externalLevel = next;
    Settings::SetInt(DataStrings::level, next);
}

void LevelManager::Update() {
    // The flag works as a one-shot button: it is cleared first, so one tick renames once.
    if (rename) {
        rename = false;
        RenameLevels();
    }
}

void LevelManager::RenameLevels() {
    size_t children = static_cast<size_t>(transform()->childCount());
    // Stops at the shorter of the child count and the list; empty entries are skipped but still
    // use up their number.
    for (size_t i = 0; i < children && i < levels.size(); ++i) {
        LevelDetailScript* level = levels[i].Get();
        if (!level) continue;
        level->gameObject()->name = "Level_" + std::to_string(i + 1) + "_" + level->levelName;
    }
}

bool LevelManager::Validate(std::string& error) const {
    if (levels.empty()) {
        error = "_Levels: the level manager needs at least one level template";
        return false;
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        if (!levels[i]) {
            error = fmt::format("_Levels/{}: a level template must be an object with a LevelDetailScript", i);
            return false;
        }
    }
    return true;
}

}  // namespace game
