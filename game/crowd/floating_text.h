// FloatingText: the rise and fade of a floating gain or loss text ("+3", "-1") each time its object is
// switched on, as a pooled copy is on every spawn: up by _Rise over _Time seconds while its world text
// fades out. Going back to the pool is left to the template's ReturnToPool.
//
// Texts that come close together stack apart instead of piling up on one spot: a text shown within
// FloatingTextColumn::kReach (in z) of texts still rising steps each of them up one line (_Line, world
// units) in _StackTime; a text pushed _MaxStack lines up fades out early (over _StackTime), so a burst
// reads as a short column of numbers, the newest at the bottom.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/render/text_mesh.h"
#include "platform/scene/component.h"
#include "platform/tween/tween.h"

namespace game {

class FloatingText;

// The texts one crowd has shown lately, and the pushes each new one gives the texts near it.
//
// A wall's count-down shows a text for every member it takes, dozens a frame, and each would push every
// text still rising: a burst would cost the square of its size. So a text shown before the frame's
// animations have run only notes its depth, and each text takes all the pushes it was given at once when
// its own rise runs in that step (or when it is switched off first): k pushes in a row, with no frame in
// between, leave it where one push of k lines does, since nothing a push reads (its lines, its height,
// its opacity) moves until the animations run. A text shown after the step pushes the others at once.
class FloatingTextColumn {
public:
    static constexpr float kReach = 3.0f;

    FloatingTextColumn() {
        texts_.reserve(64);
        depths_.reserve(64);
    }
    FloatingTextColumn(const FloatingTextColumn&) = delete;
    FloatingTextColumn& operator=(const FloatingTextColumn&) = delete;
    ~FloatingTextColumn();

    // `text` (just switched on) appears at depth z: every text shown before it and still rising within
    // kReach of z steps up a line; then `text` joins the column (none: only the push).
    void Show(FloatingText* text, float z);

private:
    friend class FloatingText;
    uint64_t shown() const { return base_ + depths_.size(); }
    // The pushes after the first `seen` ones that reach depth z.
    int PushesSince(uint64_t seen, float z) const;

    // The texts that joined, newest last; an entry is out of date once its text has left or joined again.
    struct Member {
        platform::Ref<FloatingText> text;
        uint64_t serial;
    };
    bool Current(const Member& m) const;
    std::vector<Member> texts_;
    uint64_t joins_ = 0;
    size_t pruneAt_ = 64;
    // The depths of the texts shown in frame `frame_` before its animations ran; `base_` pushes came
    // before them.
    std::vector<float> depths_;
    uint64_t base_ = 0;
    long frame_ = -1;
    float nearest_ = 0.0f, farthest_ = 0.0f;
};

class FloatingText : public platform::Component {
public:
    float rise = 1.0f;
    float time = 0.8f;
    float line = 0.6f;
    float stackTime = 0.08f;
    int maxStack = 3;

    void OnEnable() override;
    void OnDisable() override;
    // `count` new texts appear where this one is: step up that many lines.
    void StackUnder(int count = 1);
    // Still rising (switched on and not yet at the end of its time).
    bool rising() const;

    template <class V>
    void Fields(V& v) {
        v.Field("_Rise", rise);
        v.Field("_Time", time);
        v.Field("_Line", line);
        v.Field("_StackTime", stackTime);
        v.Field("_MaxStack", maxStack);
    }

private:
    friend class FloatingTextColumn;
    void Place();
    // The pushes the column holds for it, all at once.
    void TakePushes();
    void Leave() { column_ = nullptr; }
    // Its own animations, ended or started over by their handles: a kill by target would walk every
    // animation alive, once per text of a burst.
    platform::Tween life_, step_;
    platform::Ref<platform::TextMesh> label_;
    float baseY_ = 0.0f, risen_ = 0.0f, stacked_ = 0.0f;
    float stackFrom_ = 0.0f, stackTo_ = 0.0f, fadeFrom_ = 1.0f;  // the step's ends
    int slots_ = 0;
    bool fadingEarly_ = false;
    FloatingTextColumn* column_ = nullptr;
    uint64_t joined_ = 0;  // which of the column's entries is its own
    uint64_t seen_ = 0;    // the column's pushes it has taken
};

}  // namespace game
