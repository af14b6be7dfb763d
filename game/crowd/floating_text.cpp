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

namespace {
// What a value animation from `from` to `to` shows at eased fraction e.
float Between(float from, float to, float e) {
    return e == 1.0f ? to : static_cast<float>(from + (static_cast<double>(to) - from) * static_cast<double>(e));
}
}  // namespace

// Two animations a text instead of four: its life (the rise and the fade over _Time) and its step (a
// line up, and the early fade at the top of a column, over _StackTime), each running from 0 to 1
// linearly and eased here as the rise, the fade, the step and the early fade would be on their own; the
// values are those four animations', to the bit. Half the work for a wall's burst of texts.
void FloatingText::OnEnable() {
    using platform::Tweens;
    life_.Kill();
    step_.Kill();
    baseY_ = transform()->position().y;
    risen_ = stacked_ = 0.0f;
    slots_ = 0;
    fadingEarly_ = false;
    platform::TextMesh* label = GetComponentInChildren<platform::TextMesh>(true);
    label_ = label;
    if (label) label->color.a = 1.0f;
    // Its life runs first of its animations each frame, so the pushes it takes there start its step over
    // before the step runs, as pushes given before the frame's animations would.
    life_ = Tweens::Value(
                0.0f, 1.0f, time,
                [this](float t) {
                    TakePushes();
                    risen_ = Between(0.0f, rise, platform::Evaluate(platform::Ease::OutQuad, t));
                    if (!fadingEarly_)
                        if (platform::TextMesh* l = label_.Get())
                            l->color.a = Between(1.0f, 0.0f, platform::Evaluate(platform::Ease::InQuad, t));
                    Place();
                },
                this)
                .SetEase(platform::Ease::Linear)
                .OnComplete([this] { Leave(); });
}

void FloatingText::OnDisable() {
    // Pushed while it was still rising, earlier in this frame.
    if (life_.IsActive()) TakePushes();
    Leave();
}

bool FloatingText::rising() const { return gameObject()->activeInHierarchy() && life_.IsActive(); }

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
    stackFrom_ = stacked_;
    stackTo_ = static_cast<float>(slots_) * line;
    // Pushed to the top of the column: gone early, so a burst never grows into a tower.
    platform::TextMesh* label = label_.Get();
    if (slots_ >= maxStack && label) {
        fadingEarly_ = true;
        fadeFrom_ = label->color.a;
    }
    if (step_.RestartTo(0.0f, 1.0f)) return;
    step_ = Tweens::Value(
                0.0f, 1.0f, stackTime,
                [this](float t) {
                    // Where it starts, where it is: nothing moves (a text pushed every frame).
                    if (t == 0.0f) return;
                    const float e = platform::Evaluate(platform::kDefaultEase, t);
                    stacked_ = Between(stackFrom_, stackTo_, e);
                    if (fadingEarly_)
                        if (platform::TextMesh* l = label_.Get()) l->color.a = Between(fadeFrom_, 0.0f, e);
                    Place();
                },
                this)
                .SetEase(platform::Ease::Linear);
}

}  // namespace game
