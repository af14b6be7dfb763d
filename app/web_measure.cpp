// A measuring aid, linked only into the measuring build (scripts/web-build.sh --measure, build/web-measure/)
// that tests/web/measure.mjs times: it grows the running crowd by `count` copies of the main character, as
// a gate would, and returns the crowd's size (0 with no runner). The page players get exports nothing that
// changes play, so nobody can call this from a console on it.
#include "game/crowd/player_controller.h"

extern "C" int flipcrowd_grow_crowd(int count) {
    game::PlayerController* runner = game::PlayerController::Instance.Get();
    if (!runner) return 0;
    if (count > 0) runner->AddAlly(count);
    return runner->GetAllyCount();
}
