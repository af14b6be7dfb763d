/*
 * The steps that a number wall and a boulder share while their number counts down against the
 * crowd. They are free functions with no state of their own: the obstacle keeps the pulse and the
 * final number in its ObstacleCountdown, while the crowd, the HUD and the fade colour are looked
 * up again at each call. With no runner or session present, a step does nothing or counts the
 * crowd as 0.
 */
#include "game/obstacles/obstacle_countdown.h"

#include <algorithm>
#include <string>

#include "game/flow/game_controller.h"
#include "game/flow/runner_port.h"
#include "platform/services/trace.h"

namespace game {

using platform::Tweens;

// The scale read here becomes the resting size of every loop. Starting a second pulse while one
// has the mesh at 0.95 would make 0.95 the new rest and 0.9025 the new low.
platform::Sequence PulseMesh(platform::MeshRenderer* mesh) {
    if (!mesh) return {};
    platform::Transform* t = mesh->transform();
    const glm::vec3 s = t->localScale();
    platform::Sequence sq = Tweens::NewSequence();
    // One loop lasts 0.1 s: a scale of 2 shrinks to 1.9 and returns to 2. The caller must keep the
    // sequence, since killing it is what ends the pulse.
    sq.Append(Tweens::Scale(t, s * 0.95f, 0.05f)).Append(Tweens::Scale(t, s, 0.05f)).SetLoops(-1);
    return sq;
}

// Both end colours are copied before the tween starts, so each frame blends between fixed values
// and no error builds up: red going from 1 to 0.2 is 0.6 at k = 0.5. Without a session there is no
// target colour and the mesh keeps its own.
void FadeMesh(platform::MeshRenderer* mesh, float time) {
    const GameController* session = GameController::Instance.Get();
    if (!mesh || !session) return;
    const platform::Color from = mesh->material().mainColor;
    const platform::Color to = session->numberWallFadeColor;
    // The lambda runs long after this call returns, so it holds a Ref and asks it again each time
    // instead of keeping the bare pointer.
    platform::Ref<platform::MeshRenderer> ref = mesh;
    Tweens::Value(
        0.0f, 1.0f, time,
        [ref, from, to](float k) {
            if (platform::MeshRenderer* r = ref.Get())
                r->material().mainColor = {from.r + (to.r - from.r) * k, from.g + (to.g - from.g) * k,
                                           from.b + (to.b - from.b) * k, from.a + (to.a - from.a) * k};
        },
        mesh);
}

// A count of 30 against a crowd of 12 ends on 18, and 5 against 12 ends on 0. The result is a
// snapshot: members gained or lost later do not change it.
int FinalCount(int count) {
    const RunnerPort* runner = RunnerPort::Instance.Get();
    return std::max(0, count - (runner ? runner->GetAllyCount() : 0));
}

void Flash() {
    GameController* session = GameController::Instance.Get();
    if (LevelScreens* ui = session ? session->uiManager.Get() : nullptr) ui->OnWrongColorCollected();
}

// The roster is checked before paying, so an empty crowd gets no "-1", and again afterwards. False
// can therefore also follow a member that was just taken, when it was the last one.
bool TakeMember() {
    RunnerPort* runner = RunnerPort::Instance.Get();
    if (!runner || runner->GetAllyCount() == 0) return false;
    runner->OnCountDecreased(1, true);
    runner->DropAllies(1);
    return runner->GetAllyCount() > 0;
}

void ShowNumber(platform::TextMesh* label, int count) {
    if (label) label->text = std::to_string(count);
}

void CheckCountdownMesh(const platform::Component& obstacle, std::vector<std::string>& out) {
    // While a file is built nothing is active yet: look at switched-off objects too.
    if (!obstacle.GetComponentInChildren<platform::MeshRenderer>(true))
        out.push_back("no MeshRenderer on it or below it: its count-down has nothing to pulse and fade");
}

// The crowd is read here, not passed in, so call this before the first member is taken; otherwise
// the traced crowd no longer explains the final number.
void TraceCountdownStart(const char* ev, const platform::Component& obstacle, int count, int finalCount) {
    if (!platform::Trace::Enabled()) return;
    const RunnerPort* runner = RunnerPort::Instance.Get();
    platform::Trace::Emit(ev, {{"phase", "start"},
                               {"object", obstacle.name()},
                               {"count", count},
                               {"crowd", runner ? runner->GetAllyCount() : 0},
                               {"final", finalCount}});
}

void TraceCountdownEnd(const char* ev, const platform::Component& obstacle, int count, bool broke) {
    if (!platform::Trace::Enabled()) return;
    const RunnerPort* runner = RunnerPort::Instance.Get();
    platform::Trace::Emit(ev, {{"phase", "end"},
                               {"object", obstacle.name()},
                               {"count", count},
                               {"crowd", runner ? runner->GetAllyCount() : 0},
                               {"broke", broke}});
}

}  // namespace game
