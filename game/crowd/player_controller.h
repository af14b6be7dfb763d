// PlayerController: the runner. Runs forward along +z on every physics step while the session plays,
// tracks the platform under its body and switches the body between platform faces on vertical swipes,
// places the followers on the leader's trail, is knocked back by blockers, and holds the crowd roster
// (entry 0 is the main character) and the crowd's colour. One per level scene, published through Instance.
//
// The root keeps its height and only advances in z; the body (`character`) is what rises, drops and
// turns upside down. Movement state is in the field list order the level scene knows it by.
#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/runner/camera_shake.h"
#include "game/util/event.h"
#include "platform/core/coroutine.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/physics.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"

namespace game {

class AllyCharController;

class PlayerController : public platform::Component {
public:
    static platform::Ref<PlayerController> Instance;

    // --- forward motion and platform tracking ---
    platform::Ref<platform::GameObject> camParent;
    platform::Ref<CameraShake> camShake;
    glm::vec3 platformPos{0.0f};
    glm::vec3 previousPlatPos{0.0f};
    platform::LayerMask platformLayer = platform::LayerMask::Nothing;
    platform::Ref<platform::GameObject> currentPlatform;
    glm::vec3 boxcastSize{0.0f};
    glm::vec3 boxCenterOffset{0.0f};
    bool isAbovePlatform = true;
    platform::Ref<platform::GameObject> character;
    float charWidth = 0.0f;
    bool obstacleFreeze = false;
    bool stopRecording = false;
    float obstacleFreezeTime = 0.5f;
    float knockbackDist = 5.0f;
    float forwardSpeed = 5.0f;
    float switchAnimTime = 0.5f;
    float rotSwitchTime = 1.0f;
    bool switchingPos = false;
    bool obstacleWallHit = false;
    bool move = false;
    bool finishLineReached = false;
    // --- platform switching ---
    std::vector<platform::Ref<platform::GameObject>> camPoses;
    std::vector<platform::Ref<platform::GameObject>> scorePoses;
    int currentCharPosIndex = 0;
    bool swipeUpTut = false;
    bool swipeDownTut = false;
    // --- follower trail ---
    int indexCountGap = 0;
    // --- crowd ---
    platform::Ref<AllyCharController> mainChar;
    platform::Ref<platform::Text> playerCount;
    std::vector<platform::Ref<AllyCharController>> allyChars;
    int score = 0;
    // --- colour ---
    std::string color;
    platform::Ref<platform::Transform> allyParent;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    // Contacts of the main character's volume (its body is the runner's): dispatched by the other
    // volume's tag.
    void OnTriggerEnter(platform::Collider& other) override;

    // Level set-up: the crowd takes the level's colour.
    void SetLevel();
    // Sets the crowd colour (when given) and hands it to every character under the crowd holder.
    void SetColor(const std::string& newColor = "");
    // The run starts.
    void OnStartLevel();
    int GetAllyCount() const { return static_cast<int>(allyChars.size()); }

    // --- movement ---
    void OnSwipeUp();
    void OnSwipeDown();
    void OnSwipeLeft() {}
    void OnSwipeRight() {}
    // From a top face whose platform has ended: fall onto the platform below.
    void JumpDown();
    // Places every follower on the leader's trail (or straight behind it where the trail is short).
    void SnakeLikeMovement();
    // Thrown back along the path it came, then a short pause; started by a blocker.
    platform::Coroutine KnockbackPlayer();
    platform::Coroutine PauseMovement();
    platform::Coroutine SwitchingComplete(float time);
    platform::Coroutine DescendToDefaultPlatform();

    template <class V>
    void Fields(V& v) {
        v.Field("_CamParent", camParent);
        v.Field("_CamShake", camShake);
        v.Field("_PlatformLayer", platformLayer);
        v.Field("_CurrentPlatform", currentPlatform);
        v.Field("isAbovePlatform", isAbovePlatform);
        v.Field("_Character", character);
        v.Field("_CharWidth", charWidth);
        v.Field("_ObstacleFreeze", obstacleFreeze);
        v.Field("_ObstacleFreezeTime", obstacleFreezeTime);
        v.Field("_KnockbackDist", knockbackDist);
        v.Field("_ForwardSpeed", forwardSpeed);
        v.Field("_SwitchAnimTime", switchAnimTime);
        v.Field("_RotSwitchTime", rotSwitchTime);
        v.Field("_FinishLineReached", finishLineReached);
        v.Field("_CamPoses", camPoses);
        v.Field("_ScorePoses", scorePoses);
        v.Field("_CurrentCharPosIndex", currentCharPosIndex);
        v.Field("indexCountGap", indexCountGap);
        v.Field("_MainChar", mainChar);
        v.Field("_PlayerCount", playerCount);
        v.Field("_Color", color);
        v.Field("_AllyParent", allyParent);
    }
    // Content rules the knock-back and the trail rely on (checked when the scene loads).
    bool Validate(std::string& error) const;

private:
    enum class SwitchKind { JumpUp, ClimbUp, ClimbDown, DropDown, Fall };
    // The nearest platform straight above or below where the body will be when a switch ends, that is
    // not the current one and not already touching the cast box at its start; null when none.
    platform::Collider* FindPlatform(bool upward);
    void Switch(SwitchKind kind, platform::Collider* target);
    void MovePoses();
    bool SwipeAllowed(bool up) const;

    std::vector<platform::RaycastHit> hits_;
    Event::Subscription swipeUp_, swipeDown_, swipeLeft_, swipeRight_;
    int poseWarnedLevel_ = -1;
    double nextRunnerTrace_ = 0.0;
    // Each follower's transform as last found, with the member it was found on: SnakeLikeMovement
    // reuses it while the same member (same handle, still alive) holds the place.
    struct FollowerPlace {
        platform::ObjectHandle member;
        platform::Transform* transform = nullptr;
    };
    std::vector<FollowerPlace> followerPlaces_;
};

}  // namespace game
