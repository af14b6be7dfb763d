// LevelScreens: the level's screens as the session and the run reach them. The session links them by
// its _UIManager key; UIManager (game/ui) is the one component that implements them. Everything below
// the screens (the session, the runner, the obstacles, the finish) calls these and never includes the
// screens' own header, so the folders depend one way (docs/architecture.md).
//
// The operations keep the names UIManager publishes; their contracts are UIManager's (game/ui/ui_manager.h).
#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "platform/scene/component.h"
#include "platform/ui/rect_transform.h"

namespace game {

class LevelScreens : public platform::Component {
public:
    // What a scene's link to the screens must reach, in its messages.
    static constexpr const char* kImplementedBy = "UIManager";

    // --- the session's calls ---
    virtual void SetValues() = 0;
    virtual void OnLevelCompleted(float multiplier) = 0;
    virtual void OnLevelFailed() = 0;

    // --- the run's calls ---
    virtual void UpdateScore(int score) = 0;
    virtual void UpdateCoins(int balance) = 0;
    virtual void OnWrongColorCollected() = 0;
    virtual void AllyCollectFeedback(const std::string& txt) = 0;
    virtual void AnimateCoinInGP(const glm::vec3& position) = 0;
    // The menu is open (its pause holds the game).
    virtual bool MenuOpen() const = 0;

    // --- the upgrades' call ---
    virtual void BurstCoins(const platform::RectTransform& from) = 0;

    // --- the slide tutorial ---
    virtual int TutorialComplete() const = 0;
    virtual int SlideTutCount() const = 0;
    virtual bool SlideTutorialWaiting() const = 0;
    virtual void ShowSlideTutorial() = 0;
    virtual void CompleteSlideTutorial() = 0;
};

}  // namespace game
