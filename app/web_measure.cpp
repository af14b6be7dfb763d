// The measuring aids, linked only into the measuring build (scripts/web-build.sh --measure,
// build/web-measure/) that tests/web/measure.mjs and bench/web_memory.mjs play. The page players get
// exports nothing that changes play, so nobody can grow a crowd from a console on it.
#include <malloc.h>

#include "app/web.h"
#include "game/crowd/player_controller.h"

// Grows the running crowd by `count` copies of the main character, as a gate would, and returns the
// crowd's size (0 with no runner).
extern "C" int flipcrowd_grow_crowd(int count) {
    game::PlayerController* runner = game::PlayerController::Instance.Get();
    if (!runner) return 0;
    if (count > 0) runner->AddAlly(count);
    return runner->GetAllyCount();
}

// The most memory the game's allocator ever took from the wasm's heap, in bytes: a long run against a
// short one says whether anything grows with play (bench/web_memory.mjs).
extern "C" double flipcrowd_heap_peak() { return static_cast<double>(mallinfo().usmblks); }

// The scale the world is drawn at now. `hold` above 0 fixes it there first (1: the scaling off), 0 hands
// it back to the page, below 0 changes nothing.
extern "C" double flipcrowd_world_scale(double hold) {
    if (hold >= 0.0) app::HoldWorldScale(static_cast<float>(hold));
    return app::WorldScale();
}
