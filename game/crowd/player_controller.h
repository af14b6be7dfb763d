// PlayerController: the runner, the component the level scene names. One per level scene, published
// through Instance (and as RunnerPort::Instance to the folders below the crowd: game/flow/runner_port.h).
// It holds three plain parts, each with one job, and binds their scene keys:
// - motion(): RunnerMotion (game/crowd/runner_motion.h): forward motion, platform tracking, the five
//   switches, the follower trail, the knock-back and the way onto the bonus tiles;
// - crowd(): CrowdRoster (game/crowd/crowd_roster.h): the members, the count label, the score, the colour
//   and every gain and loss;
// - the contact table (game/crowd/contact_table.h): the main character's contacts, by the other volume's
//   tag.
// Every operation other components and the screens' buttons call on the runner is here under its own
// name and forwards to the part that does it; the parts' fields are read through motion() and crowd(),
// and written only by the parts (the tutorial's swipe flags through SetTutorialSwipe).
#pragma once

#include <string>
#include <vector>

#include "game/crowd/contact_table.h"
#include "game/crowd/crowd_roster.h"
#include "game/flow/runner_port.h"
#include "game/crowd/runner_motion.h"
#include "game/util/event.h"
#include "platform/scene/component.h"

namespace game {

class PlayerController : public RunnerPort {
public:
    static platform::Ref<PlayerController> Instance;
    static constexpr int kMaxCrowd = CrowdRoster::kMaxCrowd;

    RunnerMotion& motion() { return motion_; }
    const RunnerMotion& motion() const { return motion_; }
    CrowdRoster& crowd() { return crowd_; }
    const CrowdRoster& crowd() const { return crowd_; }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void FixedUpdate() override;
    void OnDisable() override;
    void OnTriggerEnter(platform::Collider& other) override { contacts_.OnTriggerEnter(other); }
    void OnTriggerStay(platform::Collider& other) override { contacts_.OnTriggerStay(other); }

    // --- the session's calls ---
    void SetLevel() override { crowd_.SetLevel(); }
    void SetColor(const std::string& newColor = "") { crowd_.SetColor(newColor); }
    void OnStartLevel() override;
    void FreezeCrowd() override;

    // --- the roster ---
    int GetAllyCount() const override { return crowd_.GetAllyCount(); }
    const AllyCharacter* leader() const override;
    bool InRoster(const AllyCharController* acc) const { return crowd_.InRoster(acc); }
    void AddAlly(AllyCharController* acc) { crowd_.AddAlly(acc); }
    void AddAlly(int count = 1) { crowd_.AddAlly(count); }
    void RemoveAlly(AllyCharacter* acc = nullptr, int count = 1) override;
    void DropAllies(int count = 1) override { crowd_.DropAllies(count); }
    void OnCountDecreased(int amount = 1, bool useGroup = false) override { crowd_.OnCountDecreased(amount, useGroup); }
    void CoinAcquired(int amount = 1) override { crowd_.CoinAcquired(amount); }
    void MultiplyAllies(Multiplier& multi) { crowd_.MultiplyAllies(multi); }
    void RemoveAllyAtFinishLine(int count) { crowd_.RemoveAllyAtFinishLine(count); }
    void OnObstacleWallDestroyed() { contacts_.OnObstacleWallDestroyed(); }
    void OnRightPlatform() { crowd_.OnRightPlatform(); }
    void OnWrongPlatform() { crowd_.OnWrongPlatform(); }
    platform::Coroutine ShowPassThroughEffect() { return crowd_.ShowPassThroughEffect(); }

    // --- movement ---
    void OnSwipeUp() { motion_.OnSwipeUp(); }
    void OnSwipeDown() { motion_.OnSwipeDown(); }
    void OnSwipeLeft() {}
    void OnSwipeRight() {}
    void JumpDown() { motion_.JumpDown(); }
    void SnakeLikeMovement() { motion_.SnakeLikeMovement(); }
    platform::Coroutine KnockbackPlayer() { return motion_.KnockbackPlayer(); }
    platform::Coroutine PauseMovement() { return motion_.PauseMovement(); }
    platform::Coroutine SwitchingComplete(float time) { return motion_.SwitchingComplete(time); }
    platform::Coroutine DescendToDefaultPlatform() { return motion_.DescendToDefaultPlatform(); }
    const glm::vec3& leaderRestPlace() const { return motion_.leaderRestPlace(); }
    bool walkingBack() const { return motion_.walkingBack(); }
    float forwardSpeed() const override { return motion_.forwardSpeed; }
    bool trailHeld() const override { return motion_.obstacleWallHit || motion_.stopRecording; }
    // The slide tutorial's step waits for a swipe up (or down): only that one passes until it comes.
    void SetTutorialSwipe(bool up);

    template <class V>
    void Fields(V& v) {
        RunnerMotion& m = motion_;
        v.Field("_CamParent", m.camParent);
        v.Field("_CamShake", m.camShake);
        v.Field("_PlatformLayer", m.platformLayer);
        v.Field("_CurrentPlatform", m.currentPlatform);
        v.Field("isAbovePlatform", m.isAbovePlatform);
        v.Field("_Character", m.character);
        v.Field("_CharWidth", m.charWidth);
        v.Field("_ObstacleFreeze", m.obstacleFreeze);
        v.Field("_ObstacleFreezeTime", m.obstacleFreezeTime);
        v.Field("_KnockbackDist", m.knockbackDist);
        v.Field("_ForwardSpeed", m.forwardSpeed);
        v.Field("_SwitchAnimTime", m.switchAnimTime);
        v.Field("_RotSwitchTime", m.rotSwitchTime);
        v.Field("_FinishLineReached", m.finishLineReached);
        v.Field("_CamPoses", m.camPoses);
        v.Field("_ScorePoses", m.scorePoses);
        v.Field("_CurrentCharPosIndex", m.currentCharPosIndex);
        v.Field("indexCountGap", m.indexCountGap);
        CrowdRoster& c = crowd_;
        v.Field("_MainChar", c.mainChar);
        v.Field("_PlayerCount", c.playerCount);
        v.Field("_RemoveCountPerObstacle", c.removeCountPerObstacle);
        v.Field("_3DPool", c.pool3D);
        v.Field("_ScoreAnim", c.scoreAnim);
        v.Field("_RedScoreAnim", c.redScoreAnim);
        v.Field("_Color", c.color);
        v.Field("_AllyParent", c.allyParent);
        v.Field("_SplashParticle", c.splashParticle);
        v.Field("_LavalObstacleTimeInterval", c.lavalObstacleTimeInterval);
    }
    // Content rules the knock-back and the trail rely on (checked when the scene loads).
    bool Validate(std::string& error) const;
    // A crowd colour the table does not hold is reported when the scene loads.
    void Warnings(std::vector<std::string>& out) const { crowd_.Warnings(out); }

private:
    RunnerMotion motion_{*this};
    CrowdRoster crowd_{*this};
    ContactTable contacts_{*this};
    Event::Subscription swipeUp_, swipeDown_, swipeLeft_, swipeRight_;
};

}  // namespace game
