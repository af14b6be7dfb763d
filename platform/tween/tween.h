// Value animations: moves, turns, scales, punches, colour/opacity/fill fades, anchored-position moves,
// counters and sequences, advanced once a frame in the engine's Animate step (after delayed calls, before
// LateUpdate).
//
// Contract:
// - Tweens::X(...) starts an animation at once and returns a Tween, a small handle (index + generation).
//   Setters chain on it (SetEase, SetDelay, SetLoops, SetUpdate, SetLink, OnUpdate, OnComplete) and are
//   ignored once the animation has ended, so a kept handle is always safe to use.
// - Time: an animation counts from the frame it was made in: in that frame's Animate step it has run 0 s
//   (start values are read there, after the delay), and it ends in the first frame whose clock has moved
//   its duration (plus delay) past that. Game time by default, so time scale 0 holds it still;
//   SetUpdate(true) runs it on unscaled time. Durations are taken as the floats they were given as: an
//   animation of 0.2f s at 60 frames a second ends on frame 12.
// - Start values are read when the animation starts; loops restart from them (Yoyo plays every second
//   loop backward). The default ease is OutQuad; sequences themselves run linearly.
// - RestartTo gives a running move, scale or turn a new end and starts it over from where its target is
//   (a value animation: from a given start), the same as a kill and a fresh start without the churn (a
//   glide retargeted every step).
// - Per frame: OnUpdate after the value is written; on the last frame OnUpdate, then OnComplete, after
//   which the handle reads inactive. Kill() ends it with no callback and leaves the value where it is;
//   Kill(true) jumps to the end (the end of the current loop for endless loops) and runs OnUpdate and
//   OnComplete. Tweens::Kill(object) does either to every animation of that object.
// - An animation whose target, or linked object (SetLink), is destroyed ends silently: no callback, no
//   write. A sequence ends silently when the target of any of its parts is destroyed. A scene change ends
//   every animation silently.
// - Sequences: Append places a part after everything so far, Join at the start of the part added last,
//   Insert at a given time; intervals and callbacks take places of their own. A part's delay and loops
//   count toward its length, so set them before adding it (endless loops play once inside a sequence).
//   Parts read their start values when the sequence reaches them. Add parts in the frame the sequence
//   was made in; once it has run, it takes no more. A tween that is part of a sequence is driven by it:
//   kill or complete the sequence, not the part.
// - Kill by object: Tweens::Kill(x) ends every animation whose target or link is x, or whose target is a
//   component of the GameObject x, and every sequence holding such a part.
// - Callbacks may start, kill or complete any animation, this one included. Records are pooled: once
//   the pool has grown to the largest number of animations alive at once, starting, running and ending
//   them allocates nothing (callbacks capture at most 48 bytes, see callback.h).
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/object.h"
#include "platform/runtime/engine.h"
#include "platform/scene/transform.h"
#include "platform/tween/callback.h"
#include "platform/tween/ease.h"
#include "platform/tween/targets.h"

namespace platform {

enum class Space { World, Local };
enum class LoopType { Restart, Yoyo };

using IntCallback = InlineFunction<void(int)>;
using FloatCallback = InlineFunction<void(float)>;

class TweenSystem;

class Tween {
public:
    Tween() = default;

    // Alive: started and neither completed nor killed.
    bool IsActive() const;
    bool operator==(const Tween&) const = default;

    Tween& SetEase(Ease ease);
    Tween& SetDelay(float seconds);
    // loops < 0: without end; 0 counts as 1.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: real (unscaled) time; false: game time (the default).
    Tween& SetUpdate(bool unscaledTime);
    // Ends the animation silently when `link` is destroyed (counters and sequences of callbacks).
    Tween& SetLink(const Object* link);
    Tween& OnUpdate(TweenCallback callback);
    Tween& OnComplete(TweenCallback callback);

    void Kill(bool complete = false);
    void Complete() { Kill(true); }

    // Starts a move or scale (vec3) or a turn to an orientation (quat) over again toward a new end: as
    // if killed and made afresh now with the same ease, duration, delay, loops and callbacks (its start
    // value read at its next frame), but in its own record. A move along one axis takes that axis of
    // `to`. False, and nothing changes, when it has ended, is a part of a sequence or is another kind.
    bool RestartTo(const glm::vec3& to);
    bool RestartTo(const glm::quat& to);
    // Starts a value animation (Tweens::Value) or a counter (Tweens::Count) over again from `from`
    // toward `to`, the same way.
    bool RestartTo(float from, float to);
    bool RestartTo(int from, int to);

    // One loop's length in seconds (for a sequence, its parts' extent), without delay and loops.
    float Duration() const;

protected:
    friend class TweenSystem;
    friend class Tweens;
    friend class Sequence;
    Tween(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

class Sequence : public Tween {
public:
    Sequence() = default;
    Sequence& Append(Tween part);
    Sequence& Join(Tween part);
    Sequence& Insert(float atSeconds, Tween part);
    Sequence& AppendInterval(float seconds);
    Sequence& PrependInterval(float seconds);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& InsertCallback(float atSeconds, TweenCallback callback);

private:
    friend class TweenSystem;
    friend class Tweens;
    using Tween::Tween;
};

// The animations of the current engine.
class Tweens {
public:
    // --- moves: world or local position, all axes or one ---
    static Tween Move(Transform* target, const glm::vec3& to, float duration, Space space = Space::World);
    static Tween MoveX(Transform* target, float to, float duration, Space space = Space::World);
    static Tween MoveY(Transform* target, float to, float duration, Space space = Space::World);
    static Tween MoveZ(Transform* target, float to, float duration, Space space = Space::World);

    // --- turns ---
    // To an orientation (Euler degrees), the shortest way.
    static Tween Rotate(Transform* target, const glm::vec3& toEulerDegrees, float duration, Space space = Space::World);
    static Tween Rotate(Transform* target, const glm::quat& to, float duration, Space space = Space::World);
    // By `degrees` about `axis` (world axis, or the object's own axis in Local), however far. Applied as a
    // change each frame, so several turns running on one object at once add up.
    static Tween RotateBy(Transform* target, const glm::vec3& axis, float degrees, float duration,
                          Space space = Space::World);

    // --- local scale ---
    static Tween Scale(Transform* target, const glm::vec3& to, float duration);
    static Tween Scale(Transform* target, float to, float duration) { return Scale(target, glm::vec3(to), duration); }

    // --- punches: out toward start + punch and back, `vibrato` swings over the duration, shrinking to the
    // start value; elasticity 0..1 is how far each swing goes past the start on the other side. Local
    // position, local scale, local rotation (Euler degrees).
    static Tween PunchPosition(Transform* target, const glm::vec3& punch, float duration, int vibrato = 10,
                               float elasticity = 1.0f);
    static Tween PunchScale(Transform* target, const glm::vec3& punch, float duration, int vibrato = 10,
                            float elasticity = 1.0f);
    static Tween PunchRotation(Transform* target, const glm::vec3& punchDegrees, float duration, int vibrato = 10,
                               float elasticity = 1.0f);

    // --- colours, opacity, fill, anchored positions: T implements the target interface; when T is also
    // an Object (a component), its life is the animation's. Otherwise pass the owner explicitly.
    template <class T>
    static Tween ColorTo(T* target, const Color& to, float duration) {
        return ColorTo(static_cast<ColorTarget*>(target), OwnerOf(target), to, duration);
    }
    template <class T>
    static Tween Fade(T* target, float alpha, float duration) {
        return Fade(static_cast<ColorTarget*>(target), OwnerOf(target), alpha, duration);
    }
    template <class T>
    static Tween Fill(T* target, float to, float duration) {
        return Fill(static_cast<FillTarget*>(target), OwnerOf(target), to, duration);
    }
    template <class T>
    static Tween AnchorPos(T* target, const glm::vec2& to, float duration) {
        return AnchorPos(static_cast<AnchoredTarget*>(target), OwnerOf(target), to, duration, 3);
    }
    template <class T>
    static Tween AnchorPosX(T* target, float to, float duration) {
        return AnchorPos(static_cast<AnchoredTarget*>(target), OwnerOf(target), {to, 0.0f}, duration, 1);
    }
    template <class T>
    static Tween AnchorPosY(T* target, float to, float duration) {
        return AnchorPos(static_cast<AnchoredTarget*>(target), OwnerOf(target), {0.0f, to}, duration, 2);
    }
    static Tween ColorTo(ColorTarget* target, const Object* owner, const Color& to, float duration);
    static Tween Fade(ColorTarget* target, const Object* owner, float alpha, float duration);
    static Tween Fill(FillTarget* target, const Object* owner, float to, float duration);
    static Tween AnchorPos(AnchoredTarget* target, const Object* owner, const glm::vec2& to, float duration, int axes);

    // --- counters: the value goes from `from` to `to`; onValue gets it every frame (whole numbers are
    // rounded to the nearest, and end exactly on `to`). `link` ends the counter silently with its object.
    static Tween Count(int from, int to, float duration, IntCallback onValue, const Object* link = nullptr);
    static Tween Value(float from, float to, float duration, FloatCallback onValue, const Object* link = nullptr);

    // --- sequences ---
    static Sequence NewSequence();

    // --- stopping ---
    // Ends every animation of `target` (see the contract at the top); returns how many were ended.
    static int Kill(const Object* target, bool complete = false);
    static int KillAll(bool complete = false);
    static bool IsTweening(const Object* target);
    // Animations alive now (sequences count once, with their parts).
    static int ActiveCount();

private:
    template <class T>
    static const Object* OwnerOf(T* target) {
        if constexpr (std::is_base_of_v<Object, T>)
            return target;
        else
            static_assert(std::is_base_of_v<Object, T>,
                          "this target is no Object: use the overload that names its owner");
        return nullptr;
    }
};

struct TweenRecord;

// The engine system behind Tweens. One per engine: the app adds it at SystemOrder::Tweens when it makes
// the engine; a bare engine (a test, a tool) that animates without one gets one on its first animation.
class TweenSystem final : public EngineSystem {
public:
    // The clock as the engine hands it over each frame.
    struct Clock {
        double gameTime = 0.0;
        double unscaledTime = 0.0;
    };

    explicit TweenSystem(Engine& engine);
    ~TweenSystem() override;
    static TweenSystem& Of(Engine& engine);
    static TweenSystem& Current() { return Of(Engine::Current()); }

    // Runs every animation to `clock` (the Animate step).
    void Advance(const Clock& clock);
    // The engine frame (Engine::frameCount) whose Animate step ran last (for a system made since, the
    // frame it was made in). While it is behind the engine's count, the frame's Animate step is still to
    // come: what is started or changed now first runs there, on the clock it was started on.
    long animatedFrame() const;

    int activeCount() const;
    // Records made so far, alive or waiting in the pool.
    size_t pooledCount() const;

    // --- engine hooks (the only code that knows the engine's system interface) ---
    void Animate(const FrameInfo& frame) override;
    void SceneLoaded(Scene& scene) override;
    void SceneUnloading(Scene& scene) override;

private:
    friend class Tween;
    friend class Sequence;
    friend class Tweens;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
