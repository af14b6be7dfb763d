// RunnerMotion: the runner's movement (see runner_motion.h).
//
// Contents:
//   1. Set-up: creation, the first frame, the start of the run
//   2. Swipes and their gate
//   3. The physics step: forward motion, tracking, the finish line and the end of the tiles, the trace
//   4. Switches: the cast for the next platform, the five switches and the landing, poses by face height
//   5. Content rules
// The followers and the knock-back are in runner_trail.cpp.
#include "game/crowd/runner_motion.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/crowd/runner_detail.h"
#include "game/finish/bonus_tile.h"
#include "game/finish/incremental_system.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/runner/marker_manager.h"
#include "platform/core/log.h"
#include "platform/runtime/time.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"

namespace game {

namespace {

using platform::Tweens;
using runner_detail::Playing;
using runner_detail::Round3;

// The level number the player sees (the tutorial runs on level 1 only).
int LevelNumber() {
    const LevelManager* levels = LevelManager::Instance.Get();
    return levels ? levels->externalLevel : 0;
}

// The menu is up (its pause holds the game).
bool MenuOpen() {
    const GameController* session = GameController::Instance.Get();
    const LevelScreens* ui = session ? session->uiManager.Get() : nullptr;
    return ui && ui->MenuOpen();
}

const char* KindName(int kind) {
    static const char* names[] = {"jump_up", "climb_up", "climb_down", "drop_down", "fall", "land"};
    return names[kind];
}

const LevelDetailScript* RunningLevel() {
    const GameController* session = GameController::Instance.Get();
    return session ? session->currentLevelInfo.Get() : nullptr;
}

// The running level's ground, the platform the run starts on and the bonus tiles continue.
platform::GameObject* StartPlatform() {
    const LevelDetailScript* level = RunningLevel();
    return level ? level->startPlatform.Get() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// 1. Set-up

void RunnerMotion::Awake() {
    if (character) previousPlatPos = character->transform()->position();
    // Room for play: the casts of every switch, the places of a crowd of a thousand.
    hits_.reserve(256);
    followerPlaces_.reserve(1024);
}

void RunnerMotion::Start() {
    // After the crowd's own set-up. The bought speed levels run from the first frame, and the casts of
    // platform switching start where the body will be once a switch has ended at that speed.
    if (const IncrementalSystem* upgrades = IncrementalSystem::Instance.Get())
        forwardSpeed += upgrades->CurrentSpeedIncrease();
    boxcastSize = {charWidth, 0.1f, 0.2f};
    boxCenterOffset = {0.0f, 0.0f, switchAnimTime * forwardSpeed - 0.1f};
}

void RunnerMotion::OnStartLevel() {
    move = true;
    groundPoseIndex_ = currentCharPosIndex;
    if (AllyCharController* main = host_.crowd().mainChar.Get()) {
        leaderRest_ = main->transform()->localPosition();
        leaderRestTurn_ = main->transform()->localRotation();
    }
    GameController* session = GameController::Instance.Get();
    if (session && session->currentLevelInfo) currentPlatform = session->currentLevelInfo->startPlatform;
    if (platform::Transform* body = character ? character->transform() : nullptr) {
        bodyRest_ = body->localPosition();
        startFaceY_ = body->position().y;
        platformPos = body->position();
    }
    switchOrigin_ = CurrentFace();
    FindFaceTiers();
}

// ---------------------------------------------------------------------------------------------------
// 2. Swipes and their gate

bool RunnerMotion::SwipeAllowed(bool up) const {
    if (!Playing() || finishLineReached || stopRecording || obstacleWallHit || switchingPos) return false;
    // The menu's pause stops the run; a swipe made over the menu is not meant for the runner.
    if (MenuOpen()) return false;
    // The other direction's tutorial step is waiting.
    if (up ? swipeDownTut : swipeUpTut) return false;
    // During the first two tutorial steps of the first level only the expected swipe counts.
    if (LevelNumber() == 1 && !(up ? swipeUpTut : swipeDownTut)) {
        const GameController* session = GameController::Instance.Get();
        const LevelScreens* ui = session ? session->uiManager.Get() : nullptr;
        if (ui && ui->TutorialComplete() == 0 && ui->SlideTutCount() < 3) return false;
    }
    return true;
}

void RunnerMotion::OnSwipeUp() {
    if (!SwipeAllowed(true)) return;
    if (swipeUpTut) {
        swipeUpTut = false;
        if (LevelScreens* ui = GameController::Instance ? GameController::Instance->uiManager.Get() : nullptr)
            ui->CompleteSlideTutorial();
    }
    if (isAbovePlatform) {
        if (platform::Collider* above = FindPlatform(true)) Switch(SwitchKind::JumpUp, above);
    } else {
        Switch(SwitchKind::ClimbUp, nullptr);
    }
}

void RunnerMotion::OnSwipeDown() {
    if (!SwipeAllowed(false)) return;
    if (swipeDownTut) {
        swipeDownTut = false;
        if (LevelScreens* ui = GameController::Instance ? GameController::Instance->uiManager.Get() : nullptr)
            ui->CompleteSlideTutorial();
    }
    if (isAbovePlatform) {
        Switch(SwitchKind::ClimbDown, nullptr);
    } else if (platform::Collider* below = FindPlatform(false)) {
        Switch(SwitchKind::DropDown, below);
    }
}

bool RunnerMotion::SwipeWouldSwitch(bool up) {
    if (!SwipeAllowed(up)) return false;
    // A climb round the edge of the face always has somewhere to go; a jump or a drop needs a platform.
    if (up != isAbovePlatform) return true;
    return FindPlatform(up) != nullptr;
}

void RunnerMotion::JumpDown() {
    if (!Playing() || finishLineReached || switchingPos) return;
    if (platform::Collider* below = FindPlatform(false)) Switch(SwitchKind::Fall, below);
}

// ---------------------------------------------------------------------------------------------------
// 3. The physics step: forward motion, tracking, the finish line and the end of the tiles, the trace

void RunnerMotion::FixedUpdate() {
    const bool running = !obstacleFreeze && !obstacleWallHit && Playing() && move;
    if (running) {
        platform::Transform* root = host_.transform();
        glm::vec3 p = root->position();
        p.z += forwardSpeed * platform::Time::fixedDeltaTime();
        root->SetPosition(p);

        SnakeLikeMovement();
    }
    // A wall or boulder being paid holds the runner where it is, but a switch under way still ends: a
    // jump aimed at a slab the hold kept it from reaching would leave the body hanging in the air there,
    // so the face is checked while held too.
    if (!obstacleFreeze && Playing() && move) {
        platform::Transform* root = host_.transform();
        platform::Transform* body = character ? character->transform() : nullptr;
        if (body && !switchingPos && std::abs(body->position().y - root->position().y) > 0.1f) {
            const float d = isAbovePlatform ? 0.2f : 0.5f;
            platform::Physics::BoxCastAll(body->position() + glm::vec3(0.0f, 10.0f, d),
                                          glm::vec3(charWidth / 2.0f, 0.05f, 0.1f), glm::vec3(0.0f, -1.0f, 0.0f),
                                          platform::Physics::Infinity, platformLayer, hits_);
            bool stillThere = false;
            for (const platform::RaycastHit& hit : hits_)
                if (hit.collider->gameObject() == currentPlatform.Get()) stillThere = true;
            if (!stillThere) {
                if (running) {
                    host_.StartCoroutine(DescendToDefaultPlatform());
                } else if (isAbovePlatform) {
                    JumpDown();
                } else if (platform::Collider* below = FindPlatform(false)) {
                    // Not a swipe: a hold refuses swipes, and this is the ground giving way.
                    Switch(SwitchKind::DropDown, below);
                }
            }
        }
    }
    if (running) PastTheLine();
    TraceRunner();
}

platform::Coroutine RunnerMotion::DescendToDefaultPlatform() {
    if (isAbovePlatform)
        JumpDown();
    else
        OnSwipeDown();
    co_return;
}

void RunnerMotion::PastTheLine() {
    const AllyCharController* leader = host_.crowd().allyChars.empty() ? nullptr : host_.crowd().allyChars[0].Get();
    if (!leader) return;
    const float z = leader->transform()->position().z;
    if (!finishLineReached) {
        // The line's volume stands on the top face only: a runner under the ground, or one a switch has
        // carried clear of it, crosses the line where its leader passes it.
        const GameController* session = GameController::Instance.Get();
        const LevelDetailScript* level = session ? session->currentLevelInfo.Get() : nullptr;
        const platform::GameObject* line = level ? level->finishLine.Get() : nullptr;
        if (!line) return;
        const platform::Collider* volume = line->GetComponent<platform::Collider>();
        const float lineZ = line->transform()->position().z;
        const float beyond = volume ? volume->bounds().max().z : lineZ;
        if (z > beyond + 0.5f) CrossFinishLine(lineZ);
        return;
    }
    // A crowd the tiles cannot hold runs past the last one: the level ends there, on that tile.
    BonusTile* last = LastBonusTile();
    if (!last) return;
    const platform::Collider* tile = last->GetComponent<platform::Collider>();
    const float end = tile ? tile->bounds().max().z : last->transform()->position().z;
    if (z > end + 0.5f) host_.crowd().CompleteOnTile(*last);
}

void RunnerMotion::CrossFinishLine(float lineZ) {
    if (finishLineReached) return;
    finishLineReached = true;
    forwardSpeed *= 2.0f;
    if (platform::Trace::Enabled()) platform::Trace::Emit("finish", {{"z", lineZ}, {"speed", forwardSpeed}});
    LandForFinish();
}

void RunnerMotion::LandForFinish() {
    platform::Transform* body = character ? character->transform() : nullptr;
    if (!body) return;
    const bool onTiles = isAbovePlatform && !switchingPos && std::abs(body->position().y - startFaceY_) < 0.05f;
    if (!onTiles) Switch(SwitchKind::Land, nullptr);
}

BonusTile* RunnerMotion::LastBonusTile() {
    if (lastTile_) return lastTile_.Get();
    const GameController* session = GameController::Instance.Get();
    const LevelDetailScript* level = session ? session->currentLevelInfo.Get() : nullptr;
    const platform::GameObject* zone = level ? level->endSystem.Get() : nullptr;
    if (!zone) return nullptr;
    BonusTile* last = nullptr;
    zone->ForEachComponentInChildren<BonusTile>(false, [&last](BonusTile* tile) {
        if (!last || tile->transform()->position().z > last->transform()->position().z) last = tile;
    });
    lastTile_ = last;
    return last;
}

void RunnerMotion::TraceRunner() {
    if (!platform::Trace::Enabled() || !Playing()) return;
    if (platform::Time::time() + 1e-6 < nextRunnerTrace_) return;
    nextRunnerTrace_ = std::floor(platform::Time::time() + 1e-6) + 1.0;
    const glm::vec3 p = host_.transform()->position();
    const glm::vec3 b = character ? character->transform()->position() : p;
    nlohmann::json fields = {{"z", Round3(p.z)}, {"y", Round3(b.y)}, {"upside_down", !isAbovePlatform}};
    // What the player watches: the crowd's leader.
    if (const AllyCharController* leader = host_.crowd().allyChars.empty() ? nullptr : host_.crowd().allyChars[0].Get()) {
        const platform::Transform* t = leader->transform();
        const glm::vec3 l = t->position();
        fields["lead_x"] = Round3(l.x);
        fields["lead_y"] = Round3(l.y);
        fields["lead_z"] = Round3(l.z);
        fields["lead_upside_down"] = (t->rotation() * glm::vec3(0.0f, 1.0f, 0.0f)).y < 0.0f;
    }
    platform::Trace::Emit("runner", std::move(fields));
}

// ---------------------------------------------------------------------------------------------------
// 4. Switches and poses

platform::Collider* RunnerMotion::FindPlatform(bool upward) {
    platform::Transform* body = character ? character->transform() : nullptr;
    if (!body) return nullptr;
    platform::Physics::BoxCastAll(body->position() + boxCenterOffset, boxcastSize / 2.0f,
                                  glm::vec3(0.0f, upward ? 1.0f : -1.0f, 0.0f), platform::Physics::Infinity,
                                  platformLayer, hits_);
    // Hits come nearest first; those touching the box where it starts (the platform under the feet) are
    // never a target, whichever platform object it is.
    for (const platform::RaycastHit& hit : hits_) {
        if (hit.distance <= 0.0f) continue;
        if (hit.collider->gameObject() == currentPlatform.Get()) continue;
        return hit.collider;
    }
    return nullptr;
}

void RunnerMotion::Switch(SwitchKind kind, platform::Collider* target) {
    platform::Transform* body = character ? character->transform() : nullptr;
    if (!body) return;
    const glm::vec3 start = body->position();
    const glm::vec3 rootPos = host_.transform()->position();

    // The platform whose edge a climb goes around is the one the body is on.
    platform::Collider* current = currentPlatform ? currentPlatform->GetComponent<platform::Collider>() : nullptr;
    float targetY = start.y;
    bool above = isAbovePlatform;
    switch (kind) {
        case SwitchKind::JumpUp:
            targetY = target->bounds().min().y;
            above = false;
            break;
        case SwitchKind::ClimbUp:
            targetY = start.y + (current ? current->bounds().size().y : 0.0f);
            above = true;
            break;
        case SwitchKind::ClimbDown:
            targetY = start.y - (current ? current->bounds().size().y : 0.0f);
            above = false;
            break;
        case SwitchKind::DropDown:
        case SwitchKind::Fall:
            targetY = target->bounds().max().y;
            above = true;
            break;
        case SwitchKind::Land:
            targetY = startFaceY_;
            above = true;
            break;
    }

    switchOrigin_ = CurrentFace();
    switchOrigin_.height = std::abs(start.y) <= 0.1f ? 0.0f : start.y;
    ++switchSerial_;
    if (target) currentPlatform = target->gameObject();
    if (kind == SwitchKind::Land)
        if (platform::GameObject* ground = StartPlatform()) currentPlatform = ground;
    switchingPos = true;
    const bool wasAbove = isAbovePlatform;
    isAbovePlatform = above;
    const glm::vec3 from = kind == SwitchKind::ClimbUp ? start : rootPos;
    platformPos = {from.x, targetY, from.z};
    previousPlatPos = {from.x, switchOrigin_.height, from.z};

    AnimateSwitch(kind, start, targetY, wasAbove, current);

    if (kind == SwitchKind::Land) {
        currentCharPosIndex = groundPoseIndex_;
    } else {
        // A run started in the frame its level was made in met no level to read the tiers from.
        if (topTiers_.empty()) FindFaceTiers();
        platform::Collider* face = target ? target : current;
        if (face)
            currentCharPosIndex = PoseOf(*face, above);
        else
            currentCharPosIndex += above ? 1 : -1;
    }
    MovePoses();
    if (platform::Trace::Enabled())
        platform::Trace::Emit("switch", {{"kind", KindName(static_cast<int>(kind))},
                                         {"from", Round3(start.y)},
                                         {"to", Round3(targetY)},
                                         {"pose", currentCharPosIndex}});
    host_.StartCoroutine(SwitchingComplete(switchAnimTime));
}

void RunnerMotion::AnimateSwitch(SwitchKind kind, const glm::vec3& start, float targetY, bool wasAbove,
                                 const platform::Collider* current) {
    platform::Transform* body = character->transform();
    const float T = switchAnimTime, R = rotSwitchTime;
    Tweens::Kill(body);
    // The half turn outlasts the lock, so a switch may cut the last one short; its turn is added to
    // the face the body is on, not to wherever the cut left it, or the body would run on tilted.
    body->SetEulerAngles(wasAbove ? glm::vec3(0.0f) : glm::vec3(0.0f, 0.0f, 180.0f));
    const glm::vec3 zAxis(0.0f, 0.0f, 1.0f);
    switch (kind) {
        case SwitchKind::JumpUp:
        case SwitchKind::DropDown: {
            Tweens::MoveY(body, targetY, T).SetEase(platform::Ease::Linear);
            Tweens::NewSequence()
                .Append(Tweens::MoveX(body, start.x - 0.5f, T / 2.0f).SetEase(platform::Ease::Linear))
                .Append(Tweens::MoveX(body, start.x, T / 2.0f).SetEase(platform::Ease::Linear));
            const float turn = kind == SwitchKind::JumpUp ? -90.0f : 90.0f;
            Tweens::NewSequence()
                .Append(Tweens::RotateBy(body, zAxis, turn, R / 2.0f).SetEase(platform::Ease::Linear))
                .Append(Tweens::RotateBy(body, zAxis, turn, R / 2.0f).SetEase(platform::Ease::Linear));
            break;
        }
        case SwitchKind::ClimbUp:
        case SwitchKind::ClimbDown: {
            const float edge = current ? current->bounds().max().x : start.x;
            Tweens::NewSequence()
                .Append(Tweens::MoveX(body, edge, T / 3.0f).SetEase(platform::Ease::Linear))
                .Append(Tweens::MoveY(body, targetY, T / 3.0f).SetEase(platform::Ease::Linear))
                .Append(Tweens::MoveX(body, 0.0f, T / 3.0f).SetEase(platform::Ease::Linear));
            const bool up = kind == SwitchKind::ClimbUp;
            const float turn = up ? 90.0f : -90.0f;
            const glm::vec3 rest = up ? glm::vec3(0.0f) : glm::vec3(0.0f, 0.0f, 180.0f);
            platform::Ref<platform::Transform> bodyRef = body;
            Tweens::NewSequence()
                .AppendInterval(T / 3.0f)
                .Append(Tweens::RotateBy(body, zAxis, turn, T / 6.0f).SetEase(platform::Ease::Linear))
                .Append(Tweens::RotateBy(body, zAxis, turn, T / 6.0f).SetEase(platform::Ease::Linear))
                .AppendInterval(T / 3.0f)
                .AppendCallback([bodyRef, rest] {
                    if (platform::Transform* b = bodyRef.Get()) b->SetEulerAngles(rest);
                });
            break;
        }
        case SwitchKind::Fall:
            Tweens::MoveY(body, targetY, T).SetEase(platform::Ease::InQuad);
            break;
        case SwitchKind::Land: {
            // From under the ground the crowd goes round the ground's edge, as a climb does; from a face
            // above it comes straight down. Either way it ends upright on the tiles' face.
            const glm::quat upright(1.0f, 0.0f, 0.0f, 0.0f);
            const platform::GameObject* ground = StartPlatform();
            const platform::Collider* groundBox = ground ? ground->GetComponent<platform::Collider>() : nullptr;
            if (start.y < targetY - 0.05f) {
                const float edge = groundBox ? groundBox->bounds().max().x : start.x;
                Tweens::NewSequence()
                    .Append(Tweens::MoveX(body, edge, T / 3.0f).SetEase(platform::Ease::Linear))
                    .Append(Tweens::MoveY(body, targetY, T / 3.0f).SetEase(platform::Ease::Linear))
                    .Append(Tweens::MoveX(body, bodyRest_.x, T / 3.0f).SetEase(platform::Ease::Linear));
            } else {
                Tweens::MoveY(body, targetY, T).SetEase(platform::Ease::InQuad);
                Tweens::MoveX(body, bodyRest_.x, T).SetEase(platform::Ease::Linear);
            }
            Tweens::Rotate(body, upright, T).SetEase(platform::Ease::Linear);
            break;
        }
    }
}

platform::Coroutine RunnerMotion::SwitchingComplete(float time) {
    const unsigned serial = switchSerial_;
    co_await platform::WaitForSeconds(time);
    if (serial == switchSerial_) switchingPos = false;
}

void RunnerMotion::FindFaceTiers() {
    topTiers_.clear();
    // The running level's platforms along the track's column, read from the level itself: the run can
    // start in the frame the level was made in, before the physics world has taken its colliders in.
    const LevelDetailScript* level = RunningLevel();
    if (!level) return;
    level->gameObject()->ForEachComponentInChildren<platform::Collider>(false, [this](const platform::Collider* box) {
        if (box->isTrigger() || !box->enabled() || !platform::InMask(platformLayer, box->gameObject()->layer())) return;
        const platform::Bounds b = box->bounds();
        if (b.min().x > 0.0f || b.max().x < 0.0f) return;
        const float top = b.max().y;
        bool known = false;
        for (float t : topTiers_)
            if (std::abs(t - top) < 0.05f) known = true;
        if (!known) topTiers_.push_back(top);
    });
    std::sort(topTiers_.begin(), topTiers_.end());
}

int RunnerMotion::PoseOf(const platform::Collider& platform, bool above) const {
    const float top = platform.bounds().max().y;
    int tier = 0, startTier = 0;
    for (size_t i = 0; i < topTiers_.size(); ++i) {
        if (topTiers_[i] < top - 0.05f) tier = static_cast<int>(i) + 1;
        if (topTiers_[i] < startFaceY_ - 0.05f) startTier = static_cast<int>(i) + 1;
    }
    return groundPoseIndex_ + 2 * (tier - startTier) - (above ? 0 : 1);
}

void RunnerMotion::MovePoses(float camTime) {
    auto poseOf = [this](const std::vector<platform::Ref<platform::GameObject>>& poses) -> platform::GameObject* {
        if (poses.empty()) return nullptr;
        int index = currentCharPosIndex;
        if (index < 0 || index >= static_cast<int>(poses.size())) {
            // The content should give every reachable index a pose; the nearest one keeps the view sane.
            int level = LevelNumber();
            if (poseWarnedLevel_ != level) {
                poseWarnedLevel_ = level;
                platform::Log::WarningF("Pose index {} has no camera or label pose in level {}; using the nearest",
                                        currentCharPosIndex, level);
            }
            index = std::clamp(index, 0, static_cast<int>(poses.size()) - 1);
        }
        return poses[static_cast<size_t>(index)].Get();
    };
    // A move toward the pose of a switch that was cut short would pull against this one.
    camMove_.Kill();
    camTurn_.Kill();
    labelMove_.Kill();
    if (platform::GameObject* pose = poseOf(camPoses); pose && camParent) {
        platform::Transform* rig = camParent->transform();
        camMove_ = Tweens::Move(rig, pose->transform()->localPosition(), camTime, platform::Space::Local);
        // A face seen from below wants another pitch than one seen from above: the rig takes the pose's
        // turn too, over the same time (with every pose unturned it never turns).
        const glm::quat turn = pose->transform()->localRotation();
        if (glm::abs(glm::dot(turn, rig->localRotation())) < 0.999999f)
            camTurn_ = Tweens::Rotate(rig, turn, camTime, platform::Space::Local);
    }
    platform::Transform* holder = host_.crowd().playerCount ? host_.crowd().playerCount->transform()->parent() : nullptr;
    if (platform::GameObject* pose = poseOf(scorePoses); pose && holder)
        labelMove_ = Tweens::Move(holder, pose->transform()->localPosition(), camTime / 2.0f, platform::Space::Local);
}

RunnerMotion::Face RunnerMotion::CurrentFace() const {
    return {currentPlatform, isAbovePlatform, currentCharPosIndex, platformPos.y};
}

void RunnerMotion::SettleOnFace(const Face& face) {
    platform::Transform* body = character ? character->transform() : nullptr;
    if (!body) return;
    Tweens::Kill(body);
    ++switchSerial_;
    switchingPos = false;
    glm::vec3 local = body->localPosition();
    local.x = bodyRest_.x;
    local.z = bodyRest_.z;
    body->SetLocalPosition(local);
    glm::vec3 p = body->position();
    p.y = face.height;
    body->SetPosition(p);
    body->SetEulerAngles(face.above ? glm::vec3(0.0f) : glm::vec3(0.0f, 0.0f, 180.0f));
    if (face.platform) currentPlatform = face.platform;
    isAbovePlatform = face.above;
    platformPos.y = face.height;
    previousPlatPos.y = face.height;
    switchOrigin_ = CurrentFace();
    if (currentCharPosIndex != face.pose) {
        currentCharPosIndex = face.pose;
        MovePoses();
    }
    if (AllyCharController* leader = host_.crowd().allyChars.empty() ? nullptr : host_.crowd().allyChars[0].Get())
        if (leader == host_.crowd().mainChar.Get()) {
            leader->transform()->SetLocalPosition(leaderRest_);
            leader->transform()->SetLocalRotation(leaderRestTurn_);
        }
}

// ---------------------------------------------------------------------------------------------------
// 5. Content rules

std::vector<RunnerMotion::Fault> RunnerMotion::Faults(float step) const {
    std::vector<Fault> out;
    auto number = [](double v) { return fmt::format("{:g}", v); };
    if (!(knockbackDist > 0.0f)) {
        out.push_back({"_KnockbackDist", fmt::format("must be above 0 (the knock-back divides by it), not {}",
                                                     number(knockbackDist))});
    } else if (!(forwardSpeed / knockbackDist / step >= 1.0f)) {
        out.push_back({"_KnockbackDist",
                       fmt::format("_ForwardSpeed / _KnockbackDist / the fixed step ({} / {} / {} = {}) must be at "
                                   "least 1, or a blocker throws the runner back by no step",
                                   number(forwardSpeed), number(knockbackDist), number(step),
                                   number(forwardSpeed / knockbackDist / step))});
    }
    if (!(obstacleFreezeTime * 0.7f >= step))
        out.push_back({"_ObstacleFreezeTime",
                       fmt::format("x 0.7 ({}) must be at least one fixed step ({}), or the knock-back has no time "
                                   "to walk the crowd back",
                                   number(obstacleFreezeTime * 0.7f), number(step))});
    if (indexCountGap < 1)
        out.push_back({"indexCountGap", fmt::format("must be at least 1, not {}", indexCountGap)});
    return out;
}

}  // namespace game
