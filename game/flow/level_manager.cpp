#include "game/flow/level_manager.h"

#include <string>

#include "game/flow/data_strings.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "platform/core/log.h"
#include "platform/reflect/instantiate.h"
#include "platform/services/app.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"

namespace game {

using platform::Application;
using platform::Settings;

platform::Ref<LevelManager> LevelManager::Instance;

int LevelManager::TemplateIndex(int level, int count) {
    if (count < 1) return 0;
    int r = level % count;  // truncates toward zero, as the numbering rule wants
    return r == 0 ? count - 1 : r - 1;
}

void LevelManager::Awake() {
    if (!Instance) Instance = this;
    _MaxLevel = static_cast<int>(_Levels.size());
}

void LevelManager::Start() { Setup(); }

void LevelManager::Setup() {
    if (Application::Platform() == platform::RuntimePlatform::IPhonePlayer) {
        _OverrideLevel = false;
        _ExternalLevel = Settings::GetInt(DataStrings::_Level, DataDefaults::Level);
    } else if (_OverrideLevel) {
        _ExternalLevel = levelToOverride;
        Settings::SetInt(DataStrings::_Level, levelToOverride);
    } else {
        _ExternalLevel = Settings::GetInt(DataStrings::_Level, DataDefaults::Level);
    }
    if (_ExternalLevel < 0) {
        // Only a damaged or hand-edited settings file gets here; the number is left as stored.
        platform::Log::WarningF("Stored level {} is below 0; playing level 1", _ExternalLevel);
        _ExternalLevel = 1;
    }
    _InternalLevel = TemplateIndex(_ExternalLevel, _MaxLevel);
    if (platform::Trace::Enabled())
        platform::Trace::Emit("level", {{"level", _ExternalLevel}, {"template", _InternalLevel}});
    StartGame();
}

void LevelManager::StartGame() {
    if (!Application::IsPlaying()) return;
    SetLevel();
    if (GameController* session = GameController::Instance.Get()) session->SetLevel();
}

void LevelManager::SetLevel() {
    if (_InternalLevel < 0 || _InternalLevel >= static_cast<int>(_Levels.size())) return;
    LevelDetailScript* level = _Levels[static_cast<size_t>(_InternalLevel)].Get();
    if (!level) return;
    platform::GameObject* clone = platform::Instantiate(*level->gameObject(), transform());
    if (!clone) return;
    _ActiveLevel = clone;
    _CurrentLevelInfo = clone->GetComponent<LevelDetailScript>();
    clone->SetActive(true);
}

void LevelManager::GoToNextLevel() {
    int next = _ExternalLevel + 1;
    _InternalLevel = TemplateIndex(next, _MaxLevel);
    _ExternalLevel = next;
    Settings::SetInt(DataStrings::_Level, next);
}

void LevelManager::Update() {
    if (_Rename) {
        _Rename = false;
        RenameLevels();
    }
}

void LevelManager::RenameLevels() {
    size_t children = static_cast<size_t>(transform()->childCount());
    for (size_t i = 0; i < children && i < _Levels.size(); ++i) {
        LevelDetailScript* level = _Levels[i].Get();
        if (!level) continue;
        level->gameObject()->name = "Level_" + std::to_string(i + 1) + "_" + level->_Name;
    }
}

bool LevelManager::Validate(std::string& error) const {
    if (_Levels.empty()) {
        error = "_Levels: the level manager needs at least one level template";
        return false;
    }
    for (size_t i = 0; i < _Levels.size(); ++i) {
        if (!_Levels[i]) {
            error = fmt::format("_Levels/{}: a level template must be an object with a LevelDetailScript", i);
            return false;
        }
    }
    return true;
}

}  // namespace game
