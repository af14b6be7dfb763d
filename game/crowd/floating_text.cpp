#include "game/crowd/floating_text.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween.h"

namespace game {

// ---------------------------------------------------------------------------------------------------
// The column

FloatingTextColumn::~FloatingTextColumn() {
    for (const Member& m : texts_)
        if (Current(m)) m.text->Leave();
}

bool FloatingTextColumn::Current(const Member& m) const {
    const FloatingText* f = m.text.Get();
    return f && f->column_ == this && f->joined_ == m.serial;
}

void FloatingTextColumn::Show(FloatingText* text, float z) {
    platform::Engine* engine = platform::Engine::CurrentOrNull();
    const long frame = engine ? engine->frameCount() : 0;
    const platform::TweenSystem* tweens = engine ? engine->System<platform::TweenSystem>() : nullptr;
    if (!tweens || tweens->animatedFrame() != frame) {
        // Before the frame's animations: the texts take the push when their rise runs.
        if (frame_ != frame) {
            base_ += depths_.size();
            depths_.clear();
            frame_ = frame;
        }
        nearest_ = depths_.empty() ? z : std::min(nearest_, z);
        farthest_ = depths_.empty() ? z : std::max(farthest_, z);
        depths_.push_back(z);
        if (texts_.size() >= pruneAt_) {
            std::erase_if(texts_, [this](const Member& m) { return !Current(m); });
            pruneAt_ = std::max<size_t>(64, 2 * texts_.size());
        }
    } else {
        // After them (or from inside them): what waits is taken first, then this push at once.
        for (const Member& m : texts_)
            if (Current(m)) m.text->TakePushes();
        std::erase_if(texts_, [this, text](const Member& m) {
            return !Current(m) || m.text.Get() == text || !m.text->rising();
        });
        for (const Member& m : texts_)
            if (std::fabs(m.text->transform()->position().z - z) < kReach) m.text->StackUnder();
    }
    if (!text) return;
    text->column_ = this;
    text->joined_ = ++joins_;
    text->seen_ = shown();
    texts_.push_back({text, text->joined_});
}

int FloatingTextColumn::PushesSince(uint64_t seen, float z) const {
    const uint64_t first = std::max(seen, base_);
    if (first >= shown()) return 0;
    const size_t from = static_cast<size_t>(first - base_);
    // Every depth of the frame within reach (a burst at one spot): all of them, without the walk. The
    // distance grows with the depth on either side, so the nearest and the farthest bound the rest.
    if (std::fabs(z - nearest_) < kReach && std::fabs(z - farthest_) < kReach)
        return static_cast<int>(depths_.size() - from);
    int n = 0;
    for (size_t i = from; i < depths_.size(); ++i)
        if (std::fabs(z - depths_[i]) < kReach) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------------
// A text

void FloatingText::Place() {
    platform::Transform* t = transform();
    glm::vec3 p = t->position();
    p.y = baseY_ + risen_ + stacked_;
    t->SetPosition(p);
}

void FloatingText::OnEnable() {
    using platform::Tweens;
    rise_.Kill();
    fade_.Kill();
    stack_.Kill();
    baseY_ = transform()->position().y;
    risen_ = stacked_ = 0.0f;
    slots_ = 0;
    fadingEarly_ = false;
    // Its rise runs first of its animations each frame, so the pushes it takes there start its step and
    // fade over before they run, as pushes given before the frame's animations would.
    rise_ = Tweens::Value(
                0.0f, rise, time,
                [this](float y) {
                    TakePushes();
                    risen_ = y;
                    Place();
                },
                this)
                .SetEase(platform::Ease::OutQuad)
                .OnComplete([this] { Leave(); });
    platform::TextMesh* label = GetComponentInChildren<platform::TextMesh>(true);
    label_ = label;
    if (!label) return;
    label->color.a = 1.0f;
    platform::Ref<platform::TextMesh> ref = label;
    fade_ = Tweens::Value(
        1.0f, 0.0f, time,
        [ref](float alpha) {
            if (platform::TextMesh* l = ref.Get()) l->color.a = alpha;
        },
        this)
        .SetEase(platform::Ease::InQuad);
}

void FloatingText::OnDisable() {
    // Pushed while it was still rising, earlier in this frame.
    if (rise_.IsActive()) TakePushes();
    Leave();
}

bool FloatingText::rising() const { return gameObject()->activeInHierarchy() && rise_.IsActive(); }

void FloatingText::TakePushes() {
    if (!column_ || seen_ == column_->shown()) return;
    const int pushes = column_->PushesSince(seen_, transform()->position().z);
    seen_ = column_->shown();
    StackUnder(pushes);
}

void FloatingText::StackUnder(int count) {
    using platform::Tweens;
    if (count <= 0) return;
    slots_ += count;
    const float to = static_cast<float>(slots_) * line;
    if (!stack_.RestartTo(stacked_, to))
        stack_ = Tweens::Value(
            stacked_, to, stackTime,
            [this](float y) {
                stacked_ = y;
                Place();
            },
            this);
    if (slots_ < maxStack) return;
    // Pushed to the top of the column: gone early, so a burst never grows into a tower.
    platform::TextMesh* label = label_.Get();
    if (!label) return;
    if (fadingEarly_ && fade_.RestartTo(label->color.a, 0.0f)) return;
    fade_.Kill();
    platform::Ref<platform::TextMesh> ref = label;
    fade_ = Tweens::Value(
        label->color.a, 0.0f, stackTime,
        [ref](float alpha) {
            if (platform::TextMesh* l = ref.Get()) l->color.a = alpha;
        },
        this);
    fadingEarly_ = true;
}

}  // namespace game
