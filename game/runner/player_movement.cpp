// PlayerController's movement: forward motion, platform tracking, the five platform switches, the
// follower trail and the knock-back. The crowd's operations are in game/crowd/player_controller.cpp.
#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/finish/bonus_tile.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/input/swipe_input.h"
#include "game/runner/marker_manager.h"
#include "game/ui/ui_manager.h"
#include "platform/core/log.h"
#include "platform/runtime/time.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"

namespace game {

namespace {

using platform::Tweens;

bool Playing() {
    const GameController* session = GameController::Instance.Get();
    return session && session->state == GameState::Gameplay;
}

// The level number the player sees (the tutorial runs on level 1 only).
int LevelNumber() {
    const LevelManager* levels = LevelManager::Instance.Get();
    return levels ? levels->externalLevel : 0;
}

const char* KindName(int kind) {
    static const char* names[] = {"jump_up", "climb_up", "climb_down", "drop_down", "fall", "land"};
    return names[kind];
}

MarkerManager* TrailOf(const AllyCharController* member) {
    return member ? member->GetComponent<MarkerManager>() : nullptr;
}

double Round3(float v) { return std::round(static_cast<double>(v) * 1000.0) / 1000.0; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Swipes

void PlayerController::OnEnable() {
    swipeUp_ = SwipeInput::OnSwipeUp.Add([this] { OnSwipeUp(); });
    swipeDown_ = SwipeInput::OnSwipeDown.Add([this] { OnSwipeDown(); });
    swipeLeft_ = SwipeInput::OnSwipeLeft.Add([this] { OnSwipeLeft(); });
    swipeRight_ = SwipeInput::OnSwipeRight.Add([this] { OnSwipeRight(); });
}

void PlayerController::OnDisable() {
    swipeUp_.Reset();
    swipeDown_.Reset();
    swipeLeft_.Reset();
    swipeRight_.Reset();
}

bool PlayerController::SwipeAllowed(bool up) const {
    if (!Playing() || finishLineReached || stopRecording || obstacleWallHit || switchingPos) return false;
    // The other direction's tutorial step is waiting.
    if (up ? swipeDownTut : swipeUpTut) return false;
    // During the first two tutorial steps of the first level only the expected swipe counts.
    if (LevelNumber() == 1 && !(up ? swipeUpTut : swipeDownTut)) {
        const GameController* session = GameController::Instance.Get();
        const UIManager* ui = session ? session->uiManager.Get() : nullptr;
        if (ui && ui->TutorialComplete() == 0 && ui->SlideTutCount() < 3) return false;
    }
    return true;
}

void PlayerController::OnSwipeUp() {
    if (!SwipeAllowed(true)) return;
    if (swipeUpTut) {
        swipeUpTut = false;
        if (UIManager* ui = GameController::Instance ? GameController::Instance->uiManager.Get() : nullptr)
            ui->CompleteSlideTutorial();
    }
    if (isAbovePlatform) {
        if (platform::Collider* above = FindPlatform(true)) Switch(SwitchKind::JumpUp, above);
    } else {
        Switch(SwitchKind::ClimbUp, nullptr);
    }
}

void PlayerController::OnSwipeDown() {
    if (!SwipeAllowed(false)) return;
    if (swipeDownTut) {
        swipeDownTut = false;
        if (UIManager* ui = GameController::Instance ? GameController::Instance->uiManager.Get() : nullptr)
            ui->CompleteSlideTutorial();
    }
    if (isAbovePlatform) {
        Switch(SwitchKind::ClimbDown, nullptr);
    } else if (platform::Collider* below = FindPlatform(false)) {
        Switch(SwitchKind::DropDown, below);
    }
}

void PlayerController::JumpDown() {
    if (!Playing() || finishLineReached || switchingPos) return;
    if (platform::Collider* below = FindPlatform(false)) Switch(SwitchKind::Fall, below);
}

// ---------------------------------------------------------------------------------------------------
// The physics step

void PlayerController::FixedUpdate() {
    if (!obstacleFreeze && !obstacleWallHit && Playing() && move) {
        platform::Transform* root = transform();
        glm::vec3 p = root->position();
        p.z += forwardSpeed * platform::Time::fixedDeltaTime();
        root->SetPosition(p);

        SnakeLikeMovement();

        platform::Transform* body = character ? character->transform() : nullptr;
        if (body && !switchingPos && std::abs(body->position().y - root->position().y) > 0.1f) {
            const float d = isAbovePlatform ? 0.2f : 0.5f;
            platform::Physics::BoxCastAll(body->position() + glm::vec3(0.0f, 10.0f, d),
                                          glm::vec3(charWidth / 2.0f, 0.05f, 0.1f), glm::vec3(0.0f, -1.0f, 0.0f),
                                          platform::Physics::Infinity, platformLayer, hits_);
            bool stillThere = false;
            for (const platform::RaycastHit& hit : hits_)
                if (hit.collider->gameObject() == currentPlatform.Get()) stillThere = true;
            if (!stillThere) StartCoroutine(DescendToDefaultPlatform());
        }
        PastTheLine();
    }
    TraceRunner();
}

void PlayerController::PastTheLine() {
    const AllyCharController* leader = allyChars.empty() ? nullptr : allyChars[0].Get();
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
    if (z > end + 0.5f) CompleteOnTile(*last);
}

void PlayerController::TraceRunner() {
    if (!platform::Trace::Enabled() || !Playing()) return;
    if (platform::Time::time() + 1e-6 < nextRunnerTrace_) return;
    nextRunnerTrace_ = std::floor(platform::Time::time() + 1e-6) + 1.0;
    const glm::vec3 p = transform()->position();
    const glm::vec3 b = character ? character->transform()->position() : p;
    nlohmann::json fields = {{"z", Round3(p.z)}, {"y", Round3(b.y)}, {"upside_down", !isAbovePlatform}};
    // What the player watches: the crowd's leader.
    if (const AllyCharController* leader = allyChars.empty() ? nullptr : allyChars[0].Get()) {
        const platform::Transform* t = leader->transform();
        const glm::vec3 l = t->position();
        fields["lead_x"] = Round3(l.x);
        fields["lead_y"] = Round3(l.y);
        fields["lead_z"] = Round3(l.z);
        fields["lead_upside_down"] = (t->rotation() * glm::vec3(0.0f, 1.0f, 0.0f)).y < 0.0f;
    }
    platform::Trace::Emit("runner", std::move(fields));
}

platform::Coroutine PlayerController::DescendToDefaultPlatform() {
    if (isAbovePlatform)
        JumpDown();
    else
        OnSwipeDown();
    co_return;
}

// ---------------------------------------------------------------------------------------------------
// Switching

platform::Collider* PlayerController::FindPlatform(bool upward) {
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

void PlayerController::Switch(SwitchKind kind, platform::Collider* target) {
    platform::Transform* body = character ? character->transform() : nullptr;
    if (!body) return;
    const float T = switchAnimTime, R = rotSwitchTime;
    const glm::vec3 start = body->position();
    const glm::vec3 rootPos = transform()->position();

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
    switchingPos = true;
    const bool wasAbove = isAbovePlatform;
    isAbovePlatform = above;
    const glm::vec3 from = kind == SwitchKind::ClimbUp ? start : rootPos;
    platformPos = {from.x, targetY, from.z};
    previousPlatPos = {from.x, switchOrigin_.height, from.z};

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
            const GameController* session = GameController::Instance.Get();
            const LevelDetailScript* level = session ? session->currentLevelInfo.Get() : nullptr;
            platform::GameObject* ground = level ? level->startPlatform.Get() : nullptr;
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
            if (ground) currentPlatform = ground;
            break;
        }
    }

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
    StartCoroutine(SwitchingComplete(T));
}

void PlayerController::FindFaceTiers() {
    topTiers_.clear();
    // The running level's platforms along the track's column, read from the level itself: the run can
    // start in the frame the level was made in, before the physics world has taken its colliders in.
    const GameController* session = GameController::Instance.Get();
    const LevelDetailScript* level = session ? session->currentLevelInfo.Get() : nullptr;
    if (!level) return;
    for (const platform::Collider* box : level->gameObject()->GetComponentsInChildren<platform::Collider>(false)) {
        if (box->isTrigger || !box->enabled() || !platform::InMask(platformLayer, box->gameObject()->layer)) continue;
        const platform::Bounds b = box->bounds();
        if (b.min().x > 0.0f || b.max().x < 0.0f) continue;
        const float top = b.max().y;
        bool known = false;
        for (float t : topTiers_)
            if (std::abs(t - top) < 0.05f) known = true;
        if (!known) topTiers_.push_back(top);
    }
    std::sort(topTiers_.begin(), topTiers_.end());
}

int PlayerController::PoseOf(const platform::Collider& platform, bool above) const {
    const float top = platform.bounds().max().y;
    int tier = 0, startTier = 0;
    for (size_t i = 0; i < topTiers_.size(); ++i) {
        if (topTiers_[i] < top - 0.05f) tier = static_cast<int>(i) + 1;
        if (topTiers_[i] < startFaceY_ - 0.05f) startTier = static_cast<int>(i) + 1;
    }
    return groundPoseIndex_ + 2 * (tier - startTier) - (above ? 0 : 1);
}

PlayerController::Face PlayerController::CurrentFace() const {
    return {currentPlatform, isAbovePlatform, currentCharPosIndex, platformPos.y};
}

void PlayerController::SettleOnFace(const Face& face) {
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
    if (AllyCharController* leader = allyChars.empty() ? nullptr : allyChars[0].Get())
        if (leader == mainChar.Get()) {
            leader->transform()->SetLocalPosition(leaderRest_);
            leader->transform()->SetLocalRotation(leaderRestTurn_);
        }
}

void PlayerController::MovePoses(float camTime) {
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
    labelMove_.Kill();
    if (platform::GameObject* pose = poseOf(camPoses); pose && camParent)
        camMove_ = Tweens::Move(camParent->transform(), pose->transform()->localPosition(), camTime, platform::Space::Local);
    platform::Transform* holder = playerCount ? playerCount->transform()->parent() : nullptr;
    if (platform::GameObject* pose = poseOf(scorePoses); pose && holder)
        labelMove_ = Tweens::Move(holder, pose->transform()->localPosition(), camTime / 2.0f, platform::Space::Local);
}

platform::Coroutine PlayerController::SwitchingComplete(float time) {
    const unsigned serial = switchSerial_;
    co_await platform::WaitForSeconds(time);
    if (serial == switchSerial_) switchingPos = false;
}

// ---------------------------------------------------------------------------------------------------
// Followers

void PlayerController::SnakeLikeMovement() {
    if (obstacleWallHit || allyChars.empty()) return;
    AllyCharController* leader = allyChars[0].Get();
    MarkerManager* trail = TrailOf(leader);
    if (!leader || !trail) return;
    platform::Transform* lead = leader->transform();
    const size_t count = allyChars.size();
    if (followerPlaces_.size() != count) followerPlaces_.resize(count);  // only when the crowd changes
    // A crowd is thousands of transforms, each a cache miss of its own: ask for a few ahead. A place
    // ahead may be out of date (its member gone); a prefetch of it is harmless.
    constexpr size_t kAhead = 8;
    glm::quat leadTurn(1.0f, 0.0f, 0.0f, 0.0f);
    bool haveTurn = false;
    for (size_t i = 1; i < count; ++i) {
        if (i + kAhead < count)
            if (const char* ahead = reinterpret_cast<const char*>(followerPlaces_[i + kAhead].transform)) {
                __builtin_prefetch(ahead + 64, 1);
                __builtin_prefetch(ahead + 128, 1);
                __builtin_prefetch(ahead + 192, 1);
            }
        AllyCharController* follower = allyChars[i].Get();
        if (!follower) {
            platform::Log::ErrorF("Error : crowd member {} is gone", i);
            continue;
        }
        FollowerPlace& place = followerPlaces_[i];
        if (!(place.member == allyChars[i].handle())) {
            place = {allyChars[i].handle(), follower->transform(), {}, {}};
            // New to this place, it may still glide toward the spot of the place it had.
            if (finishLineReached) Tweens::Kill(place.transform);
        }
        platform::Transform* t = place.transform;
        const int n = trail->markerList.size();
        const int k = static_cast<int>(i) * indexCountGap;
        if (k + 1 < n) {
            const Marker& m = trail->markerList[n - k];
            t->SetPositionAndRotation(m.position, m.rotation);
            continue;
        }
        const glm::vec3 spot = lead->position() - glm::vec3(0.0f, 0.0f, static_cast<float>(i) * charWidth);
        if (!finishLineReached) {
            t->SetPositionAndRotation(spot, lead->rotation());
        } else {
            // Its glide into line starts again from where it is, every step: its own two animations
            // restart toward the new spot (a kill by target would walk every animation alive, for each
            // of a hundred followers).
            if (!haveTurn) {  // the leader's, as its Euler angles read: the same for every follower
                leadTurn = platform::EulerToQuat(lead->eulerAngles());
                haveTurn = true;
            }
            if (!place.glide.RestartTo(spot)) place.glide = Tweens::Move(t, spot, 0.5f);
            if (!place.turn.RestartTo(leadTurn)) place.turn = Tweens::Rotate(t, leadTurn, 0.5f);
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Knock-back

platform::Coroutine PlayerController::KnockbackPlayer() {
    obstacleFreeze = true;
    stopRecording = true;
    if (CameraShake* shake = camShake.Get()) shake->ShakeCamera(CameraShakeType::OnObstacleHit);
    // The body comes back to one of the two faces of its latest switch, so a switch under way ends here.
    const Face aimed = CurrentFace();
    const Face origin = switchOrigin_;
    if (platform::Transform* body = character ? character->transform() : nullptr) Tweens::Kill(body);
    ++switchSerial_;
    switchingPos = false;

    const float step = platform::Time::fixedDeltaTime();
    MarkerManager* leadTrail = allyChars.empty() ? nullptr : TrailOf(allyChars[0].Get());
    const int count = leadTrail ? leadTrail->markerList.size() : 0;
    int n = static_cast<int>(forwardSpeed / knockbackDist / step);
    // A blocker met early in the run finds a short trail: rewind over the marks there are.
    if (count < n + 1) n = count - 1;
    float zBack = 0.0f;
    float targetY = 0.0f;
    bool toOrigin = false;
    float rewindTime = 0.0f;
    if (n >= 1) {
        const MarkerTrail& L = leadTrail->markerList;
        const float lastZ = L[count - 1].position.z;
        const float t = L[count - n].position.y;
        toOrigin = std::abs(previousPlatPos.y - t) < std::abs(platformPos.y - t);
        targetY = toOrigin ? previousPlatPos.y : platformPos.y;
        // Back to where the trail was last at that height, if it was.
        for (int index = count - n - 1; index >= 0; --index) {
            if (std::abs(L[index].position.y - targetY) < 0.03f) {
                n += count - n - 1 - index;
                break;
            }
            if (index <= 2) break;
        }
        zBack = lastZ - L[count - n].position.z;
        // The root (and the camera with it) goes back in step with the crowd walking back its trail, so
        // the camera keeps its distance from the leader the whole way.
        const int s = std::max(1, static_cast<int>(obstacleFreezeTime * 0.7f / step));
        const int perWait = (n + s - 1) / s;
        const int waits = (n - 1 + perWait - 1) / perWait;
        rewindTime = std::max(waits, 1) * step;
        Tweens::MoveZ(transform(), transform()->position().z - zBack, rewindTime).SetEase(platform::Ease::Linear);
    }
    if (platform::Trace::Enabled())
        platform::Trace::Emit("knockback", {{"n", std::max(n, 0)}, {"zBack", Round3(zBack)}});
    // The camera goes to the face the crowd goes back to while it walks back, arriving with it.
    if (const Face& back = toOrigin ? origin : aimed; back.pose != currentCharPosIndex) {
        currentCharPosIndex = back.pose;
        MovePoses(std::max(rewindTime, step));
    }
    for (auto& member : allyChars)
        if (AllyCharController* c = member.Get()) c->RefreshComponents();

    if (n >= 1) {
        walkingBack_ = true;
        const int s = std::max(1, static_cast<int>(obstacleFreezeTime * 0.7f / step));
        const int perWait = (n + s - 1) / s;
        for (int first = 1; first <= n - 1; first += perWait) {
            for (int i = first; i < first + perWait && i <= n - 1; ++i) {
                for (auto& member : allyChars) {
                    AllyCharController* c = member.Get();
                    MarkerManager* own = TrailOf(c);
                    if (!own || own->markerList.size() - i < 0) continue;
                    const Marker& m = own->markerList[own->markerList.size() - i];
                    c->transform()->SetPositionAndRotation(m.position, m.rotation);
                }
            }
            co_await platform::WaitForSeconds(step);
        }
        leadTrail->ClearFrontItems(n - 1);
    }
    // Everything that tracks the face (body, leader, side, platform, camera and label poses) lands on
    // the one the leader went back to; moving the leader alone would split the crowd from its runner.
    Face face = toOrigin ? origin : aimed;
    face.height = n >= 1 ? targetY : aimed.height;
    SettleOnFace(face);
    walkingBack_ = false;
    co_await platform::WaitForEndOfFrame();
    StartCoroutine(PauseMovement());
}

platform::Coroutine PlayerController::PauseMovement() {
    co_await platform::WaitForSeconds(obstacleFreezeTime * 0.1f);
    obstacleFreeze = true;
    const double since = platform::Time::timeAsDouble();
    while (platform::Time::timeAsDouble() - since < obstacleFreezeTime * 0.5f) co_await platform::NextFrame();
    obstacleFreeze = false;
    stopRecording = false;
}

bool PlayerController::Validate(std::string& error) const {
    const float step = 0.02f;  // the engine's fixed step
    if (knockbackDist <= 0.0f || forwardSpeed / knockbackDist / step < 1.0f) {
        error = fmt::format("_ForwardSpeed / _KnockbackDist / the fixed step ({} / {} / {}) must be at least 1",
                            forwardSpeed, knockbackDist, step);
        return false;
    }
    if (obstacleFreezeTime * 0.7f < step) {
        error = fmt::format("_ObstacleFreezeTime x 0.7 ({}) must be at least one fixed step ({})",
                            obstacleFreezeTime * 0.7f, step);
        return false;
    }
    if (indexCountGap < 1) {
        error = fmt::format("indexCountGap must be at least 1, not {}", indexCountGap);
        return false;
    }
    return true;
}

}  // namespace game
