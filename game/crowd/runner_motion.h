// RunnerMotion: the runner's movement, one of PlayerController's three parts. Runs the root forward along
// +z on every physics step while the session plays, tracks the platform under the body and switches the
// body between platform faces on vertical swipes, places the followers on the leader's trail, throws the
// runner back at a blocker, and takes the crowd onto the bonus tiles past the finish line.
//
// The root keeps its height and only advances in z; the body (`character`) is what rises, drops and turns
// upside down. Every face the body can run on has a pose index, by the height tier of its platform,
// where the camera rig and the count label go. After a knock-back the body, the main character and every
// tracked field describe one face, one of the two of the latest switch.
//
// A plain class owned by the PlayerController component (its `host`): it reaches the roster and the
// host's object, routines and transform through it, and nothing else holds it. Fields are in the order
// the level scene knows them by; PlayerController binds their scene keys.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "game/runner/camera_shake.h"
#include "platform/core/coroutine.h"
#include "platform/physics/layer_mask.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween.h"

namespace game {

class BonusTile;
class MarkerManager;
class PlayerController;

class RunnerMotion {
public:
    explicit RunnerMotion(PlayerController& host) : host_(host) {}
    RunnerMotion(const RunnerMotion&) = delete;
    RunnerMotion& operator=(const RunnerMotion&) = delete;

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

    // The host's lifecycle.
    void Awake();
    void Start();
    void FixedUpdate();
    void OnStartLevel();

    void OnSwipeUp();
    void OnSwipeDown();
    // Whether a swipe up (or down) now would start a switch: the swipe is allowed and there is a face
    // for it to go to. A planner asks this to skip the moments a swipe would do nothing.
    bool SwipeWouldSwitch(bool up);
    // From a top face whose platform has ended: fall onto the platform below.
    void JumpDown();
    // Places every follower on the leader's trail (or straight behind it where the trail is short).
    void SnakeLikeMovement();
    // Thrown back along the path it came, then a short pause; started by a blocker.
    platform::Coroutine KnockbackPlayer();
    platform::Coroutine PauseMovement();
    platform::Coroutine SwitchingComplete(float time);
    platform::Coroutine DescendToDefaultPlatform();
    // The finish line is crossed once, by contact or (for a runner under the ground, which the line's
    // volume does not reach) by the leader passing its z.
    void CrossFinishLine(float lineZ);
    // The run is over (failed, or the crowd stands on its last tile): the root moves no more.
    void Stop() { move = false; }

    // Where the main character rests on the body (its local place under `character` when the run
    // started); every knock-back puts it back there.
    const glm::vec3& leaderRestPlace() const { return leaderRest_; }
    // True while a knock-back walks the crowd back along its trails (before it settles on a face).
    bool walkingBack() const { return walkingBack_; }

    // The content rules the knock-back and the trail rely on, for a fixed step of `step` seconds: each
    // broken one as its scene key and why. The scene builder and `flipcrowd check` both ask this.
    struct Fault {
        const char* key;
        std::string why;
    };
    std::vector<Fault> Faults(float step) const;

private:
    enum class SwitchKind { JumpUp, ClimbUp, ClimbDown, DropDown, Fall, Land };
    // One face the body can run on: the platform, which side of it, the pose index of the camera and the
    // count label there, and its height.
    struct Face {
        platform::Ref<platform::GameObject> platform;
        bool above = true;
        int pose = 0;
        float height = 0.0f;
    };

    bool SwipeAllowed(bool up) const;
    // The nearest platform straight above or below where the body will be when a switch ends, that is
    // not the current one and not already touching the cast box at its start; null when none.
    platform::Collider* FindPlatform(bool upward);
    void Switch(SwitchKind kind, platform::Collider* target);
    // The body's animations of one switch from `start` to `targetY`.
    void AnimateSwitch(SwitchKind kind, const glm::vec3& start, float targetY, bool wasAbove,
                       const platform::Collider* current);
    // The distinct heights of the top faces of the level's platforms, lowest first, taken at the start.
    void FindFaceTiers();
    // The pose index of a face: faces are counted by height tier over the level's platforms, two a tier
    // (underside, top), from the ground's top, so every height the level reaches has a pose of its own.
    int PoseOf(const platform::Collider& platform, bool above) const;
    // The camera rig and the count label go to the current pose's places over `camTime` and half of it.
    void MovePoses(float camTime = 1.0f);
    Face CurrentFace() const;
    // Ends a switch under way and puts the body, the main character and every tracked field on `face`:
    // upright or upside down at its height, the leader at its resting place, the camera on its pose.
    void SettleOnFace(const Face& face);
    // How far a knock-back throws the runner back: n marks of the leader's trail (more, back to where
    // the trail was at the height of the face it returns to), that face, and the distance along z.
    struct Rewind {
        int n = 0;
        float targetY = 0.0f;
        bool toOrigin = false;
        float zBack = 0.0f;
        float seconds = 0.0f;  // how long the walk back takes: a batch of marks a fixed step
        int perWait = 1;
    };
    Rewind PlanRewind(const MarkerManager* leadTrail) const;
    // Every member stands where its own trail was `marks` marks ago.
    void PlaceMembersBack(int marks);
    // Past the finish line the crowd is taken to the face the bonus tiles lie on, whatever face it ran on.
    void LandForFinish();
    // Every running step: the finish line and the end of the tiles, judged by where the leader is.
    void PastTheLine();
    // The level's last bonus tile (largest z), found when first asked.
    BonusTile* LastBonusTile();
    void TraceRunner();

    PlayerController& host_;
    std::vector<platform::RaycastHit> hits_;
    int poseWarnedLevel_ = -1;
    // The pose index of the ground's top face: the one the run starts on.
    int groundPoseIndex_ = 0;
    double nextRunnerTrace_ = 0.0;
    // Each follower's transform as last found, with the member it was found on: SnakeLikeMovement
    // reuses it while the same member (same handle, still alive) holds the place. Past the finish line
    // a follower the trail does not reach glides into line: its two animations, restarted every step.
    struct FollowerPlace {
        platform::ObjectHandle member;
        platform::Transform* transform = nullptr;
        platform::Tween glide, turn;
    };
    std::vector<FollowerPlace> followerPlaces_;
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
    platform::ObjectList<float> topTiers_;  // in the objects' memory: found at the start tap
    platform::Tween camMove_, camTurn_, labelMove_;
};

}  // namespace game
