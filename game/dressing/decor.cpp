// The decor animators: small motions the level scene puts on its scenery.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <glm/gtc/quaternion.hpp>

#include "game/dressing/animate_obj.h"
#include "game/dressing/harmonic_motion.h"
#include "game/dressing/look_at.h"
#include "game/dressing/rotate.h"
#include "game/dressing/rotate_obj.h"
#include "game/dressing/rotator.h"
#include "game/dressing/set_fixed_rotation.h"
#include "game/dressing/tile_animation.h"
#include "game/dressing/world_position_lock.h"
#include "game/dressing/world_rotation_lock.h"
#include "platform/runtime/time.h"

namespace game {

using platform::Time;

// The angle is taken before the clock moves on, so the first frame shows the saved startTime,
// which acts as a phase: with a deflection of 30 and a speed of 1, a startTime of 1.57 begins at
// the full 30 degrees. The clock runs on even while there is no pivot.
void HarmonicMotion::Update() {
    if (platform::Transform* p = pivot.Get())
        p->SetLocalEulerAngles({0.0f, 0.0f, maxAngleDeflection * std::sin(startTime * speedOfPendulum)});
    startTime += Time::deltaTime();
}

namespace {
// The world turn a Rotator sets, EulerToQuat(QuatToEuler(from) + step), remembered for the last few
// inputs. Scenery repeats: a row of identical spinning gems starts at one angle and turns by one step,
// so every gem of the row asks the same question each frame, and the answer (a pure function of the two,
// bit for bit) is worked out once. Most of a Rotator's cost is these two conversions.
struct TurnMemo {
    struct Entry {
        bool used = false;
        glm::quat from{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 step{0.0f};
        glm::quat to{1.0f, 0.0f, 0.0f, 0.0f};
    };
    static constexpr size_t kEntries = 16;
    Entry entries[kEntries];

    static size_t Slot(const glm::quat& q) {
        uint32_t bits[4];
        std::memcpy(bits, &q, sizeof bits);
        const uint32_t h = bits[0] * 0x9E3779B1u ^ bits[1] * 0x85EBCA77u ^ bits[2] * 0xC2B2AE3Du ^ bits[3] * 0x27D4EB2Fu;
        return (h >> 16) % kEntries;
    }
    const glm::quat& Turn(const glm::quat& from, const glm::vec3& step) {
        Entry& e = entries[Slot(from)];
        if (!e.used || std::memcmp(&e.from, &from, sizeof from) != 0 || std::memcmp(&e.step, &step, sizeof step) != 0) {
            e.used = true;
            e.from = from;
            e.step = step;
            e.to = platform::EulerToQuat(platform::QuatToEuler(from) + step);
        }
        return e.to;
    }
};
}  // namespace

void Rotator::Update() {
    static thread_local TurnMemo memo;
    platform::Transform* t = transform();
    t->SetRotation(memo.Turn(t->rotation(), speed * Time::deltaTime()));
}

void Rotate::Update() {
    const glm::vec3 degrees = eulerAngles * speed * Time::deltaTime();
    if (std::memcmp(&degrees, &turnFrom_, sizeof degrees) != 0) {
        turnFrom_ = degrees;
        turn_ = platform::EulerToQuat(degrees);
    }
    // What Transform::Rotate does, with the kept turn.
    platform::Transform* t = transform();
    t->SetLocalRotation(t->localRotation() * turn_);
}

void LookAt::Update() {
    platform::Transform* t = target.Get();
    if (!t || lerp) return;
    glm::vec3 to = t->position() - transform()->position();
    // Standing on the target there is no direction to face.
    if (glm::dot(to, to) < 1e-12f) return;
    // The distance check above keeps this from dividing by zero.
    glm::vec3 dir = glm::normalize(to);
    glm::vec3 up(0.0f, 1.0f, 0.0f);
    // Straight up or down, world up cannot be the up direction: any other axis serves.
    if (std::abs(glm::dot(dir, up)) > 0.9999f) up = glm::vec3(0.0f, 0.0f, 1.0f);
    // The left-handed form points the object's +z axis at the target.
    transform()->SetRotation(glm::quatLookAtLH(dir, up));
    // The facing was just set afresh, so the offset is added once to it and does not build up from
    // frame to frame.
    if (offset != glm::vec3(0.0f)) transform()->SetEulerAngles(transform()->eulerAngles() + offset);
}

void SetFixedRotation::LateUpdate() { transform()->SetEulerAngles(fixedRotation); }

void WorldRotationLock::Awake() { startRot = transform()->eulerAngles(); }
void WorldRotationLock::LateUpdate() { transform()->SetEulerAngles(startRot); }

void WorldPositionLock::Awake() { startPos = transform()->position(); }
void WorldPositionLock::LateUpdate() {
    glm::vec3 now = transform()->position();
    // A flagged axis is held at its Awake value and the others follow the object: with only x set,
    // a start of (1, 2, 3) and a present (4, 5, 6) give (1, 5, 6).
    pos = {x ? startPos.x : now.x, y ? startPos.y : now.y, z ? startPos.z : now.z};
    transform()->SetPosition(pos);
}

namespace {
platform::Space SpaceOf(MoveSpace space) {
    return space == MoveSpace::World ? platform::Space::World : platform::Space::Local;
}
}  // namespace

void AnimateObj::Start() {
    if (animateAtStart) AnimateObject();
}

void AnimateObj::AnimateObject() {
    platform::Sequence sequence = platform::Tweens::NewSequence();
    for (const AnimStep& step : steps)
        sequence.Append(
            platform::Tweens::Move(transform(), step.pos, step.time, SpaceOf(moveSpace)).SetEase(step.ease));
    // The link ties the sequence to the object, so it does not go on driving a transform that is
    // gone.
    sequence.SetLink(gameObject());
    if (loop) sequence.SetLoops(-1);
}

void RotateObj::Start() {
    if (animateAtStart) AnimateObject();
}

void RotateObj::AnimateObject() {
    platform::Sequence sequence = platform::Tweens::NewSequence();
    for (const AnimStep& step : steps)
        sequence.Append(
            platform::Tweens::Rotate(transform(), step.rot, step.time, SpaceOf(moveSpace)).SetEase(step.ease));
    sequence.SetLink(gameObject());
    if (loop) sequence.SetLoops(-1);
}

// Gives null for a missing renderer, an empty material list or an empty first slot, and callers
// then do nothing. The material is the shared one, so a change shows on whatever else is drawn
// with it.
platform::Material* TileAnimation::Sheet() const {
    platform::MeshRenderer* r = meshRend.Get();
    if (!r || r->sharedMaterials.empty() || !r->sharedMaterials[0]) return nullptr;
    return r->sharedMaterials[0].get();
}

void TileAnimation::Start() {
    // Shrinks the texture window to one cell of the sheet: 4 columns and 2 rows give (0.25, 0.5).
    if (platform::Material* m = Sheet())
        m->mainTextureScale = {1.0f / static_cast<float>(columns), 1.0f / static_cast<float>(rows)};
}

void TileAnimation::Update() {
    float t = Time::time();
    if (t > 10.0f) t -= 10.0f;
    time = t;
    if (platform::Material* m = Sheet()) m->mainTextureOffset = {xSpeed * t, ySPeed * t};
}

void TileAnimation::OnDestroy() {
    // The shared material outlives this component and would otherwise keep the last scroll offset.
    if (platform::Material* m = Sheet()) m->mainTextureOffset = {0.0f, 0.0f};
}

}  // namespace game
