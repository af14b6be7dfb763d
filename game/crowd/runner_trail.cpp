// RunnerMotion's followers and knock-back (see runner_motion.h): every step the followers stand on the
// leader's trail; a blocker throws the crowd back along its own trails and puts it on one face.
//
// Contents:
//   1. Followers on the leader's trail
//   2. The knock-back: how far, the walk back, the face it ends on, the pause after it
#include <algorithm>
#include <cmath>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/crowd/runner_detail.h"
#include "game/crowd/runner_motion.h"
#include "game/runner/marker_manager.h"
#include "platform/core/log.h"
#include "platform/runtime/time.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"

namespace game {

using platform::Tweens;
using runner_detail::Round3;
using runner_detail::TrailOf;

// ---------------------------------------------------------------------------------------------------
// 1. Followers

void RunnerMotion::SnakeLikeMovement() {
    if (obstacleWallHit || host_.crowd().allyChars.empty()) return;
    AllyCharController* leader = host_.crowd().allyChars[0].Get();
    MarkerManager* trail = TrailOf(leader);
    if (!leader || !trail) return;
    platform::Transform* lead = leader->transform();
    const size_t count = host_.crowd().allyChars.size();
    if (followerPlaces_.size() != count) {  // only when the crowd changes
        if (followerPlaces_.capacity() < count) followerPlaces_.reserve(std::max<size_t>(count, 1024));
        followerPlaces_.resize(count);
    }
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
        AllyCharController* follower = host_.crowd().allyChars[i].Get();
        if (!follower) {
            platform::Log::ErrorF("Error : crowd member {} is gone", i);
            continue;
        }
        FollowerPlace& place = followerPlaces_[i];
        if (!(place.member == host_.crowd().allyChars[i].handle())) {
            place = {host_.crowd().allyChars[i].handle(), follower->transform(), {}, {}};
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
// 2. The knock-back

RunnerMotion::Rewind RunnerMotion::PlanRewind(const MarkerManager* leadTrail) const {
    Rewind r;
    const float step = platform::Time::fixedDeltaTime();
    const int count = leadTrail ? leadTrail->markerList.size() : 0;
    // Held to the trail before it becomes a whole number: a speed bought up to a huge level would not fit.
    const float wanted = forwardSpeed / knockbackDist / step;
    r.n = wanted < static_cast<float>(count) ? static_cast<int>(wanted) : count;
    // A blocker met early in the run finds a short trail: rewind over the marks there are.
    if (count < r.n + 1) r.n = count - 1;
    if (r.n < 1) return r;
    const MarkerTrail& L = leadTrail->markerList;
    const float lastZ = L[count - 1].position.z;
    const float t = L[count - r.n].position.y;
    r.toOrigin = std::abs(previousPlatPos.y - t) < std::abs(platformPos.y - t);
    r.targetY = r.toOrigin ? previousPlatPos.y : platformPos.y;
    // Back to where the trail was last at that height, if it was.
    for (int index = count - r.n - 1; index >= 0; --index) {
        if (std::abs(L[index].position.y - r.targetY) < 0.03f) {
            r.n += count - r.n - 1 - index;
            break;
        }
        if (index <= 2) break;
    }
    r.zBack = lastZ - L[count - r.n].position.z;
    // The n - 1 marks are spread over about 0.7 of the freeze time, a batch a fixed step.
    const int s = std::max(1, static_cast<int>(obstacleFreezeTime * 0.7f / step));
    r.perWait = (r.n + s - 1) / s;
    r.seconds = std::max((r.n - 1 + r.perWait - 1) / r.perWait, 1) * step;
    return r;
}

void RunnerMotion::PlaceMembersBack(int marks) {
    for (auto& member : host_.crowd().allyChars) {
        AllyCharController* c = member.Get();
        MarkerManager* own = TrailOf(c);
        if (!own || own->markerList.size() - marks < 0) continue;
        const Marker& m = own->markerList[own->markerList.size() - marks];
        c->transform()->SetPositionAndRotation(m.position, m.rotation);
    }
}

platform::Coroutine RunnerMotion::KnockbackPlayer() {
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
    auto& roster = host_.crowd().allyChars;
    MarkerManager* leadTrail = roster.empty() ? nullptr : TrailOf(roster[0].Get());
    const Rewind r = PlanRewind(leadTrail);
    // The root (and the camera with it) goes back in step with the crowd walking back its trail, so the
    // camera keeps its distance from the leader the whole way.
    if (r.n >= 1)
        Tweens::MoveZ(host_.transform(), host_.transform()->position().z - r.zBack, r.seconds)
            .SetEase(platform::Ease::Linear);
    if (platform::Trace::Enabled())
        platform::Trace::Emit("knockback", {{"n", std::max(r.n, 0)}, {"zBack", Round3(r.zBack)}});
    // The camera goes to the face the crowd goes back to while it walks back, arriving with it.
    if (const Face& back = r.toOrigin ? origin : aimed; back.pose != currentCharPosIndex) {
        currentCharPosIndex = back.pose;
        MovePoses(std::max(r.seconds, step));
    }
    for (auto& member : roster)
        if (AllyCharController* c = member.Get()) c->RefreshComponents();

    if (r.n >= 1) {
        walkingBack_ = true;
        for (int first = 1; first <= r.n - 1; first += r.perWait) {
            for (int i = first; i < first + r.perWait && i <= r.n - 1; ++i) PlaceMembersBack(i);
            co_await platform::WaitForSeconds(step);
        }
        leadTrail->ClearFrontItems(r.n - 1);
    }
    // Everything that tracks the face (body, leader, side, platform, camera and label poses) lands on
    // the one the leader went back to; moving the leader alone would split the crowd from its runner.
    Face face = r.toOrigin ? origin : aimed;
    face.height = r.n >= 1 ? r.targetY : aimed.height;
    SettleOnFace(face);
    walkingBack_ = false;
    co_await platform::WaitForEndOfFrame();
    host_.StartCoroutine(PauseMovement());
}

platform::Coroutine RunnerMotion::PauseMovement() {
    co_await platform::WaitForSeconds(obstacleFreezeTime * 0.1f);
    obstacleFreeze = true;
    const double since = platform::Time::timeAsDouble();
    while (platform::Time::timeAsDouble() - since < obstacleFreezeTime * 0.5f) co_await platform::NextFrame();
    obstacleFreeze = false;
    stopRecording = false;
}

}  // namespace game
