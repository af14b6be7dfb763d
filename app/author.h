// `flipcrowd author SCENE [--content DIR]`: runs the level-building tools of one scene file as the
// level editor would (the game not playing) and writes what they changed back into the file.
//
// The formation generators act on their own request flags; the tile tools (TileChilds, ColorPattern)
// have their switches turned on and run every time, since a layout or a gradient run again is the same.
// What the tools changed goes back where the file says it: an object's own entry (its name and header
// keys, a component's fields that moved), the entry of a prefab instance it is the root of, or that
// instance's "overrides" for a component that comes from the prefab; holders a tool made join its
// object's children. Everything else of the file (untouched entries, repeats, comments, key order)
// stays as written; what only a prefab file or a repeated instance could hold is reported, not
// written. The file is replaced atomically (written beside it, then renamed).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// Returns the exit status: 0 when done (also when nothing asked for work), 2 for a bad scene or flag.
int RunAuthor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
