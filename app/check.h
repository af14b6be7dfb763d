// `flipcrowd check [--content DIR] [SCENE]`: the content check (game/check/content_check.h) of one scene,
// by default the game's (content/scenes/Game.json).
//
// For the game scene it also prints each level template's par (content/levels.par.json) on `err`.
//
// Prints each error as one line "<file>: <JSON pointer>: <what>" and each warning as "warning: " and the
// same shape, on `out`; a closing count on `err`. Exit status: 0 when the scene has no error (warnings
// allowed), 1 when it has any (a file that does not load is one), 2 when there is nothing to check: an
// unknown scene name, a scene file that cannot be read, or a bad argument.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
