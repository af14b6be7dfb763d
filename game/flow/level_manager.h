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

    bool rename = false;
    bool overrideLevel = false;
    int levelToOverride = 1;
    int maxLevel = 1;
    std::vector<platform::Ref<LevelDetailScript>> levels;
    int internalLevel = 1;
    int externalLevel = 1;

private:
    platform::Ref<platform::GameObject> activeLevel_;

public:
    platform::Ref<LevelDetailScript> currentLevelInfo;

    void Awake() override;
    void Start() override;
    void Update() override;

    // During play: create the chosen level and set the session up. While editing: nothing.
    void StartGame();
    // Raise and store the level number; the session reloads the scene right after.
    void GoToNextLevel();

    // The 0-based template index of level number `level` among `count` templates (count >= 1).
    static int TemplateIndex(int level, int count);

    platform::GameObject* activeLevel() const { return activeLevel_.Get(); }

    template <class V>
    void Fields(V& v) {
        v.Field("_Rename", rename);
        v.Field("_OverrideLevel", overrideLevel);
        v.Field("levelToOverride", levelToOverride);
        v.Field("_MaxLevel", maxLevel);
        v.Field("_Levels", levels);
        v.Field("_InternalLevel", internalLevel);
        v.Field("_ExternalLevel", externalLevel);
        v.Field("_CurrentLevelInfo", currentLevelInfo);
    }

    // Content rules checked when the scene file is loaded.
    bool Validate(std::string& error) const;

private:
    void Setup();
    void SetLevel();
    void RenameLevels();
};

}  // namespace game
