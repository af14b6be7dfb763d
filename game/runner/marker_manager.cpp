#include "game/runner/marker_manager.h"

#include "game/flow/game_controller.h"
#include "game/flow/runner_port.h"
#include "platform/runtime/engine.h"
#include "platform/scene/transform.h"

namespace game {

namespace {

bool RecordingAllowed() {
    const GameController* session = GameController::Instance.Get();
    if (!session || session->state != GameState::Gameplay) return false;
    if (const RunnerPort* runner = RunnerPort::Instance.Get())
        if (runner->trailHeld()) return false;
    return true;
}

// Whether this step records, worked out by the first recorder of the step and then reused by the other
// thousands. What it depends on changes in callbacks, routines and the UI, never during the step's
// FixedUpdates, so the answer holds for the whole step. The step is told apart by the engine, its step
// count and the session and runner it asked about (a later engine may sit at the same address and count
// the same steps, but its objects have other handles).
bool RecordingThisStep() {
    struct Stamp {
        const platform::Engine* engine = nullptr;
        long step = -1;
        platform::ObjectHandle session, runner;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp seen;
    static bool allowed = false;
    const platform::Engine& engine = platform::Engine::Current();
    const Stamp now{&engine, engine.fixedStepCount(), GameController::Instance.handle(),
                    RunnerPort::Instance.handle()};
    if (!(now == seen)) {
        allowed = RecordingAllowed();
        seen = now;
    }
    return allowed;
}

}  // namespace

void MarkerManager::FixedUpdate() {
    if (dontRecord || !RecordingThisStep()) return;
    UpdateMarkerList();
}

void MarkerManager::UpdateMarkerList() {
    if (!transform_) transform_ = transform();
    const platform::Transform* t = transform_;
    markerList.push_back(t->position(), t->rotation());
}

void MarkerManager::ClearMarkerList() {
    markerList.clear();
    UpdateMarkerList();
}

}  // namespace game
