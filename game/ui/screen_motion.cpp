// The small animations of screen elements: PopOnEnable, Pulse and SwipeHint.
#include "game/ui/pop_on_enable.h"
#include "game/ui/pulse.h"
#include "game/ui/swipe_hint.h"
#include "platform/tween/tween.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace game {

using platform::Tweens;

// Old tweens are killed first, so enabling again in mid-animation restarts from fromScale instead
// of competing with the earlier run.
void PopOnEnable::OnEnable() {
    platform::Transform* t = transform();
    Tweens::Kill(t);
    t->SetLocalScale(glm::vec3(fromScale));
    Tweens::Scale(t, 1.0f, popTime).SetEase(platform::Ease::OutBack);
    gameObject()->ForEachComponentInChildren<platform::Text>(true, [&](platform::Text* label) {
        Tweens::Kill(label);
        label->color.a = 1.0f;
        // The delay counts from enabling, so a label stays opaque through both pop and hold: 0.3
        // and 0.5 seconds would start the fade at 0.8.
        Tweens::Fade(label, 0.0f, fadeTime).SetDelay(popTime + holdTime);
    });
}

void PopOnEnable::OnDisable() {
    Tweens::Kill(transform());
    gameObject()->ForEachComponentInChildren<platform::Text>(true, [](platform::Text* label) { Tweens::Kill(label); });
}

// The scale found here is the base of the pulse, and OnDisable puts it back. Without that, the
// next enable would take a half-pulsed scale as its rest size.
void Pulse::OnEnable() {
    restScale = transform()->localScale();
    Tweens::Scale(transform(), restScale * scale, time)
        .SetEase(platform::Ease::InOutSine)
        .SetLoops(-1, platform::LoopType::Yoyo);
}

void Pulse::OnDisable() {
    Tweens::Kill(transform());
    transform()->SetLocalScale(restScale);
}

void SwipeHint::OnEnable() {
    auto* rect = GetComponent<platform::RectTransform>();
    if (!rect) return;
    Tweens::Kill(rect);
    // Placed before the tween is made, so the glide starts at `from`.
    rect->anchoredPosition = from;
    Tweens::AnchorPos(rect, to, time).SetEase(platform::Ease::InOutSine).SetLoops(-1).SetUpdate(true);
}

void SwipeHint::OnDisable() {
    if (auto* rect = GetComponent<platform::RectTransform>()) Tweens::Kill(rect);
}

}  // namespace game
