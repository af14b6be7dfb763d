// PlayerController: the runner. Runs forward along +z on every physics step while the session plays,
// tracks the platform under its body and switches the body between platform faces on vertical swipes,
// places the followers on the leader's trail, is knocked back by blockers, and holds the crowd roster
// (entry 0 is the main character) and the crowd's colour. One per level scene, published through Instance.
//
// The root keeps its height and only advances in z; the body (`character`) is what rises, drops and
// turns upside down. Movement state is in the field list order the level scene knows it by.
//
// The crowd (game/crowd/player_controller.cpp): every gain and loss of members goes through the roster
// operations, which keep the count label, the score and the floating texts in step and fail the level
// when the roster runs empty. The roster never holds a character twice, removals take the last entry,
// and it never grows beyond kMaxCrowd members (AddAlly clamps and warns). The contacts of the main
// character's volume are dispatched by the other volume's tag (OnTriggerEnter, and OnTriggerStay for
// colour platforms); handled saw blades, bullets, walls and boulders, bonus tiles and tutorial volumes
// are remembered for the level, gates and walls by their depth.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/runner/camera_shake.h"
#include "game/util/event.h"
#include "platform/core/coroutine.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween.h"
#include "platform/ui/text.h"

namespace game {

class AllyCharController;
class BonusTile;
class Multiplier;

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
    // The most members a crowd can have; AddAlly clamps to it (a gate could otherwise ask for millions).
    static constexpr int kMaxCrowd = 20000;
    platform::Ref<AllyCharController> mainChar;
    platform::Ref<platform::Text> playerCount;
    glm::vec3 playerCountScale{1.0f};
    int removeCountPerObstacle = 5;
    std::string pool3D;
    platform::Ref<platform::GameObject> scoreAnim;
    platform::Ref<platform::GameObject> redScoreAnim;
    std::vector<platform::Ref<AllyCharController>> allyChars;
    int score = 0;
    // --- colour ---
    std::string color;
    platform::Ref<platform::Transform> allyParent;
    platform::Ref<platform::GameObject> splashParticle;
    float lavalObstacleTimeInterval = 0.1f;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    // Contacts of the main character's volume (its body is the runner's): dispatched by the other
    // volume's tag, in every session state.
    void OnTriggerEnter(platform::Collider& other) override;
    // Colour platforms act for as long as the runner stands on them (not while knocked back).
    void OnTriggerStay(platform::Collider& other) override;

    // Level set-up: the crowd takes the level's colour.
    void SetLevel();
    // Sets the crowd colour (when given), hands it to every character under the crowd holder and
    // paints their bodies with its material.
    void SetColor(const std::string& newColor = "");
    // The run starts.
    void OnStartLevel();

    // --- the roster ---
    int GetAllyCount() const { return static_cast<int>(allyChars.size()); }
    bool InRoster(const AllyCharController* acc) const;
    // A waiting ally joins: score +1, under the crowd holder, running in step with the leader, its
    // volume off. Nothing for one already in the roster or when the roster is empty.
    void AddAlly(AllyCharController* acc);
    // The crowd grows by `count` copies of the main character (the score rises by `count` whatever).
    void AddAlly(int count = 1);
    // Destroys the last `count` members at once (after taking `acc` out of the roster, if given).
    void RemoveAlly(AllyCharController* acc = nullptr, int count = 1);
    // The last `count` members fall away as bodies and vanish 2 s later. The score is the caller's.
    void DropAllies(int count = 1);
    // The score falls by `amount` and the loss text shows it.
    void OnCountDecreased(int amount = 1, bool useGroup = false);
    // The score rises by `amount` and the gain text shows it.
    void CoinAcquired(int amount = 1);
    // A gate's operation on the crowd.
    void MultiplyAllies(Multiplier& multi);
    // The last `count` members stay standing where the runner is (a bonus tile).
    void RemoveAllyAtFinishLine(int count);
    // Clears the hold of a number wall or boulder: its count-down is over.
    void OnObstacleWallDestroyed();
    // --- colour ---
    void OnRightPlatform();
    void OnWrongPlatform();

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
    platform::Coroutine ShowPassThroughEffect();

    // Where the main character rests on the body (its local place under `character` when the run
    // started); every knock-back puts it back there.
    const glm::vec3& leaderRestPlace() const { return leaderRest_; }
    // True while a knock-back walks the crowd back along its trails (before it settles on a face).
    bool walkingBack() const { return walkingBack_; }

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
        v.Field("_RemoveCountPerObstacle", removeCountPerObstacle);
        v.Field("_3DPool", pool3D);
        v.Field("_ScoreAnim", scoreAnim);
        v.Field("_RedScoreAnim", redScoreAnim);
        v.Field("_Color", color);
        v.Field("_AllyParent", allyParent);
        v.Field("_SplashParticle", splashParticle);
        v.Field("_LavalObstacleTimeInterval", lavalObstacleTimeInterval);
    }
    // Content rules the knock-back and the trail rely on (checked when the scene loads).
    bool Validate(std::string& error) const;
    // A crowd colour the table does not hold is reported when the scene loads.
    void Warnings(std::vector<std::string>& out) const;

private:
    enum class SwitchKind { JumpUp, ClimbUp, ClimbDown, DropDown, Fall, Land };
    // One face the body can run on: the platform, which side of it, and the pose index of the camera
    // and the count label there.
    struct Face {
        platform::Ref<platform::GameObject> platform;
        bool above = true;
        int pose = 0;
        float height = 0.0f;
    };
    Face CurrentFace() const;
    // Ends a switch under way and puts the body, the main character and every tracked field on `face`:
    // upright or upside down at its height, the leader at its resting place, the camera on its pose.
    void SettleOnFace(const Face& face);
    // The finish line is crossed once, by contact or (for a runner under the ground, which the line's
    // volume does not reach) by the leader passing its z.
    void CrossFinishLine(float lineZ);
    // Past the finish line the crowd is taken to the face the bonus tiles lie on, whatever face it ran on.
    void LandForFinish();
    // The level completes on `tile`: it flashes and its multiplier is the level's.
    void CompleteOnTile(BonusTile& tile);
    // Every running step: the finish line and the end of the tiles, judged by where the leader is.
    void PastTheLine();
    // The level's last bonus tile (largest z), found when the finish line is crossed.
    BonusTile* LastBonusTile();
    void TraceRunner();
    // The nearest platform straight above or below where the body will be when a switch ends, that is
    // not the current one and not already touching the cast box at its start; null when none.
    platform::Collider* FindPlatform(bool upward);
    void Switch(SwitchKind kind, platform::Collider* target);
    // The pose index of a face: faces are counted by height tier over the level's platforms, two a tier
    // (underside, top), from the ground's top, so every height the level reaches has a pose of its own.
    int PoseOf(const platform::Collider& platform, bool above) const;
    // The distinct heights of the top faces of the level's platforms, lowest first, taken at the start.
    void FindFaceTiers();
    std::vector<float> topTiers_;
    platform::Tween camMove_, labelMove_;
    // The camera rig and the count label go to the current pose's places over `camTime` and half of it.
    void MovePoses(float camTime = 1.0f);
    bool SwipeAllowed(bool up) const;

    void ChangeColor(const std::string& col);
    void OnLevelComplete(float multi);
    void OnLevelFailed();
    void AnimatePlayerCount();
    platform::Coroutine DespawnAllyAfterTime(platform::Ref<platform::Transform> ally, float time);
    // The normalized time of the leader's run cycle, for a member that joins.
    float LeaderCycle() const;
    // A floating text from the pool at the count label (x fixed at 0.5), lifted by `lift` in y and z.
    void ShowFloatingText(platform::GameObject* templ, const std::string& text, float lift);
    // A splash from the pool at the runner, in the crowd's plain colour.
    void ShowSplash();
    void TraceCrowd(const char* why);
    bool Handled(std::vector<platform::Ref<platform::GameObject>>& list, platform::GameObject* object);
    void Dispatched(const platform::Collider& other);
    // Every crowd member's body gets the crowd's colour material.
    void PaintMembers(const std::string& col);

    // --- contact dispatch ---
    std::vector<platform::Ref<platform::GameObject>> obstaclesHit;
    std::vector<platform::Ref<platform::GameObject>> bonusHit;
    std::vector<platform::Ref<platform::GameObject>> tutorialsHit;
    float lastObstaclePos = 0.0f;
    float lastGatePos = 0.0f;
    // --- crowd and colour ---
    glm::vec3 defCharScale{1.0f};
    double lastLavaTime = 0.0;
    bool failTraced_ = false;
    bool capWarned_ = false;

    std::vector<platform::RaycastHit> hits_;
    Event::Subscription swipeUp_, swipeDown_, swipeLeft_, swipeRight_;
    int poseWarnedLevel_ = -1;
    // The pose index of the ground's top face: the one the run starts on.
    int groundPoseIndex_ = 0;
    double nextRunnerTrace_ = 0.0;
    // Where the latest switch began: a knock-back may take the body back there.
    Face switchOrigin_;
    // Counts switches, so the lock of one that a knock-back cancelled does not end a later one's.
    unsigned switchSerial_ = 0;
    bool walkingBack_ = false;
    // Rest places taken when the run starts: the body under the root, the leader under the body.
    glm::vec3 bodyRest_{0.0f};
    glm::vec3 leaderRest_{0.0f};
    glm::quat leaderRestTurn_{1.0f, 0.0f, 0.0f, 0.0f};
    // The height of the face the run starts on, which the bonus tiles continue.
    float startFaceY_ = 0.0f;
    platform::Ref<BonusTile> lastTile_;
    // Each follower's transform as last found, with the member it was found on: SnakeLikeMovement
    // reuses it while the same member (same handle, still alive) holds the place. Past the finish line
    // a follower the trail does not reach glides into line: its two animations, restarted every step.
    struct FollowerPlace {
        platform::ObjectHandle member;
        platform::Transform* transform = nullptr;
        platform::Tween glide, turn;
    };
    std::vector<FollowerPlace> followerPlaces_;
};

}  // namespace game
