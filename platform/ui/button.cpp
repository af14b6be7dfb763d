#include "platform/ui/button.h"

#include <fmt/format.h>

#include <array>

#include "platform/core/log.h"
#include "platform/runtime/engine.h"
#include "platform/scene/component_type.h"
#include "platform/services/trace.h"
#include "platform/ui/button_taps.h"
#include "platform/ui/canvas_layout.h"

namespace platform {

// Takes the first component whose type name matches; a second one of the same type is not
// searched. key and why are written only on failure, and found stays set when just the method is
// missing.
const ComponentAction* ButtonCall::Find(Component*& found, std::string& key, std::string& why) const {
    found = nullptr;
    GameObject* object = target.Get();
    if (!object) {
        key = "target";
        why = "the call has no target object";
        return nullptr;
    }
    for (auto& c : object->components()) {
        if (c->type() && c->type()->name == component) {
            found = c.get();
            break;
        }
    }
    if (!found) {
        key = "component";
        why = fmt::format("\"{}\" has no {} component", object->name, component.empty() ? "\"\"" : component);
        return nullptr;
    }
    if (const ComponentAction* action = found->type()->FindAction(method)) return action;
    std::string known;
    for (const ComponentAction& a : found->type()->actions) known += (known.empty() ? "" : ", ") + a.name;
    key = "method";
    why = fmt::format("{} has no operation \"{}\" ({})", component, method,
                      known.empty() ? "it lists none" : "it has " + known);
    return nullptr;
}

bool Button::Press() {
    if (!interactable || !isActiveAndEnabled()) return false;
    if (Trace::Enabled()) Trace::Emit("button", {{"object", gameObject()->name}});
    std::string key, why;
    // A call may change this list, so what each call runs is found before any runs. A scene change
    // and a destroy take effect at the end of the frame, so finding them all first finds what finding
    // each just before it ran would. A short list, every call of it sound, is held without a copy
    // (a tap in play allocates nothing); otherwise the list is copied and each call found in its turn,
    // so a broken one is reported where it stands.
    struct Found {
        Ref<Component> component;
        const ComponentAction* action;
    };
    constexpr size_t kHeld = 8;
    std::array<Found, kHeld> held;
    bool allFound = onClick.size() <= kHeld;
    for (size_t i = 0; allFound && i < onClick.size(); ++i) {
        Component* found = nullptr;
        const ComponentAction* action = onClick[i].Find(found, key, why);
        allFound = action != nullptr;
        held[i] = {Ref<Component>(found), action};
    }
    if (allFound) {
        const size_t count = onClick.size();
        for (size_t i = 0; i < count; ++i)
            if (Component* c = held[i].component.Get()) (c->*(held[i].action->method))();
        return true;
    }
    std::vector<ButtonCall> calls = onClick;
    for (const ButtonCall& call : calls) {
        Component* found = nullptr;
        const ComponentAction* action = call.Find(found, key, why);
        if (!action) {
            Log::ErrorF("Button '{}': its call to {}.{} cannot run: {}", gameObject()->name, call.component,
                        call.method, why);
            continue;
        }
        (found->*(action->method))();
    }
    return true;
}

// Stops at the first call that fails: a bad method in the second call gives an error starting with
// "/onClick/1/method".
bool Button::Validate(std::string& error) const {
    for (size_t i = 0; i < onClick.size(); ++i) {
        Component* found = nullptr;
        std::string key, why;
        if (onClick[i].Find(found, key, why)) continue;
        error = fmt::format("/onClick/{}/{}: {}", i, key, why);
        return false;
    }
    return true;
}

glm::vec4 Button::ScreenArea(glm::vec2 screen) const {
    UIFrame frame;
    if (screen.x <= 0.0f || screen.y <= 0.0f || !PlaceOnScreen(*gameObject(), screen, frame)) {
        // Not a rectangle of the interface (or one the camera cannot see): the written area.
        if (PlacementOf(*gameObject()) == UIPlacement::None) return area;
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    const UIRect r = frame.ScreenRect();
    // Frames measure y up from the bottom, area down from the top. On a 540 by 960 screen, a
    // rectangle at (54, 96) sized (108, 192) has its top at 288, giving (0.1, 0.7, 0.2, 0.2).
    return {r.min.x / screen.x, 1.0f - r.max().y / screen.y, r.size.x / screen.x, r.size.y / screen.y};
}

bool Button::Contains(glm::vec2 p, glm::vec2 screen) const {
    const glm::vec4 a = ScreenArea(screen);
    // Edges count as inside, so without the size tests the all-zero area of an unplaceable button
    // would contain the point (0, 0).
    return a.z > 0.0f && a.w > 0.0f && p.x >= a.x && p.y >= a.y && p.x <= a.x + a.z && p.y <= a.y + a.w;
}

// The button reads its own taps: the first one enabled in an engine brings the step that presses them.
void Button::OnEnable() {
    if (Engine* engine = Engine::CurrentOrNull()) ButtonTaps::AddTo(*engine);
}

Button* Button::HitTest(glm::vec2 p, glm::vec2 screen) {
    // The topmost one takes the touch even when greyed out, so nothing under it is pressed instead.
    Button* hit = nullptr;
    // Asked at every touch down and lift of play: the scene's buttons in the order FindObjectsOfType
    // lists them, without making the list.
    for (GameObject* root : Engine::Current().ActiveScene().roots())
        root->ForEachComponentInChildren<Button>(false, [&](Button* b) {
            if (b->isActiveAndEnabled() && b->Contains(p, screen)) hit = b;
        });
    return hit && hit->interactable ? hit : nullptr;
}

namespace {
Ref<Button>& HeldButton() {
    static Ref<Button> held;
    return held;
}
}  // namespace

Button* Button::Held() { return HeldButton().Get(); }
void Button::SetHeld(Button* button) { HeldButton() = Ref<Button>(button); }

Button* Button::FindByObjectName(std::string_view objectName) {
    for (Button* b : Engine::Current().ActiveScene().FindObjectsOfType<Button>())
        if (b->gameObject()->name == objectName) return b;
    return nullptr;
}

}  // namespace platform
