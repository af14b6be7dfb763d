// The level map: a level drawn from the side as a PNG, z across and height up, made from the built scene
// with no GL. `flipcrowd check --map FILE.png [--level N] [--input FILE | --replay FILE]`.
//
// What it shows: the platforms as slabs (top and underside), coloured strips on their faces, blockers, saw
// blades, number walls and boulders with their numbers, gates with their labels, turrets, thrown balls,
// colour changers, waiting allies and enemies in their colours, coins, the finish line and the bonus tiles
// with their multipliers; and the way the runner's body went along a winning run, with each swipe marked
// (a triangle up or down where the swipe was made). The run is a replay when one is given (the bot's),
// else an input script: the one given, or the level's shipped winning script
// (content/demo/win-level-N.input); it starts from {"Level": N, "Tutorial": 1} with seed 1. The picture
// is laid out in rows of 100 units of z, one under the other, so a long level still reads on a screen.
#pragma once

#include <iosfwd>
#include <string>

namespace app {

struct MapRequest {
    std::string outPath;
    int level = 1;
    std::string contentDir;  // empty: the build's content folder
    std::string inputPath;   // empty: the shipped winning script of the level, when there is one
    std::string replayPath;  // a replay to draw the way of instead of a script
};

// Plays the run, draws the map and writes it. Returns 0 when written, 1 when the picture could not be
// written or the level not built, 2 for bad requests (no such level, a script that cannot be read).
int DrawLevelMap(const MapRequest& request, std::ostream& out, std::ostream& err);

}  // namespace app
