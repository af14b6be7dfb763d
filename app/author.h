// `flipcrowd author SCENE [--content DIR]`: runs the level-building tools of one scene file as the
// level editor would (the game not playing) and writes what they changed back into the file.
//
// Only the tools' own entries change: their fields that moved (a request flag cleared, a template
// measured) and any holder object a tool made, added under the tool's object. Everything else of the
// file (prefab instances, repeats, comments, key order) stays as written; tools inside prefab files are
// run but reported, not written. The file is replaced atomically (written beside it, then renamed).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// Returns the exit status: 0 when done (also when nothing asked for work), 2 for a bad scene or flag.
int RunAuthor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
