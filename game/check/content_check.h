// The content check behind `flipcrowd check`: a scene file and the prefabs it uses, read and built as the
// game loads them but never woken, then held to the rules a level must keep that no single component
// sees on its own.
//
// Contract:
// - Every fault is one line "<file>: <JSON pointer>: <what>", the loader's shape (docs/scene-files.md
//   "Errors"): the pointer (RFC 6901) is where the value is written, in the file that wrote it (a prefab's
//   own entry or the instance's override), or, for a value left at its default, where it would be.
// - Errors, in this order: the loader's (a file that does not load stops there with its one fault;
//   otherwise every reference that does not resolve, every value that does not read and every
//   component's refusal of its values), then the rules:
//   - a gate (`Multiplier`) that divides by a `value` below 1;
//   - a runner whose knock-back cannot work: `_KnockbackDist` not above 0, `_ForwardSpeed` /
//     `_KnockbackDist` / the fixed step below 1, `_ObstacleFreezeTime` x 0.7 below one fixed step, or an
//     `indexCountGap` below 1;
//   - a colour name the scene's colour table (`MaterialWithString._ColorNames`) does not hold, in any
//     field of kColourFields (or any colour name at all when the scene has no table);
//   - a level of `LevelManager._Levels` without a finish line (a trigger volume tagged "FinishLine"
//     inside it), without an end system (its `_EndSystem`, or else a child "EndSystem"), or without
//     bonus tiles (a `BonusTile`, or a trigger volume tagged "Bonus", inside it or its end system);
//   - a trigger volume whose tag nothing compares (known_tags.h), and one whose tag's reader needs a
//     component the volume lacks (a "Multiplier" volume without its `Multiplier`, ...);
//   - a `Button` call to a target, component or operation that is not there (every call, not only the
//     first);
//   - a `ColorPattern` with fewer than 2 `_Colors` or a `_TilesPerColor` below 1 (read from the file's
//     values, so the rule holds whether or not the type is built in);
//   - two raised platforms of a level (under its "Platforms") at the same height whose z ranges touch or
//     overlap: the runner would take the second for a new platform and drop onto it.
// - Warnings: what the loader warns about, and whatever is logged while the files are read. A warning at
//   a place that has an error is not repeated there.
// - One line per place: of two faults found at the same pointer the first is kept. A component the rules
//   found fault with does not repeat the loader's refusal, which names only its first fault.
// - Component types must be registered first (game::RegisterComponents), as for any load. The check
//   makes and ends its own Engine; it touches no file and logs nothing itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/scenefile/scene_file.h"

namespace game {

struct ContentReport {
    bool sceneFound = true;  // false: no scene of that name could be read; `errors` says why
    std::vector<std::string> errors;
    std::vector<std::string> warnings;

    bool clean() const { return sceneFound && errors.empty(); }
};

// Checks the scene `sceneName` ("Game": <content>/scenes/Game.json) as `source` reads it.
ContentReport CheckContent(platform::FileSceneSource& source, const std::string& sceneName);

// The fields that hold a crowd colour name, by component type and key.
struct ColourField {
    std::string_view type;
    std::string_view key;
};
inline constexpr ColourField kColourFields[] = {
    {"PlayerController", "_Color"},  {"AllyCharController", "_Color"}, {"AllyParent", "_Color"},
    {"ColorChanger", "_Color"},      {"ColorPlatform", "_Color"},      {"ColorParent", "_Color"},
    {"LevelDetailScript", "_Color"},
};

}  // namespace game
