// LevelManager: chooses the level played from the stored level number, creates it from its template and
// keeps the number. Templates cycle: after the last one the list starts again while the number keeps
// counting. One per level scene, published through Instance.
#pragma once

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

class LevelDetailScript;

class LevelManager : public platform::Component {
public:
    static platform::Ref<LevelManager> Instance;

    bool _Rename = false;
    bool _OverrideLevel = false;
    int levelToOverride = 1;
    int _MaxLevel = 1;
    std::vector<platform::Ref<LevelDetailScript>> _Levels;
    int _InternalLevel = 1;
    int _ExternalLevel = 1;

private:
    platform::Ref<platform::GameObject> _ActiveLevel;

public:
    platform::Ref<LevelDetailScript> _CurrentLevelInfo;

    void Awake() override;
    void Start() override;
    void Update() override;

    // During play: create the chosen level and set the session up. While editing: nothing.
    void StartGame();
    // Raise and store the level number; the session reloads the scene right after.
    void GoToNextLevel();

    // The 0-based template index of level number `level` among `count` templates (count >= 1).
    static int TemplateIndex(int level, int count);

    platform::GameObject* activeLevel() const { return _ActiveLevel.Get(); }

    template <class V>
    void Fields(V& v) {
        v.Field("_Rename", _Rename);
        v.Field("_OverrideLevel", _OverrideLevel);
        v.Field("levelToOverride", levelToOverride);
        v.Field("_MaxLevel", _MaxLevel);
        v.Field("_Levels", _Levels);
        v.Field("_InternalLevel", _InternalLevel);
        v.Field("_ExternalLevel", _ExternalLevel);
        v.Field("_CurrentLevelInfo", _CurrentLevelInfo);
    }

    // Content rules checked when the scene file is loaded.
    bool Validate(std::string& error) const;

private:
    void Setup();
    void SetLevel();
    void RenameLevels();
};

}  // namespace game
