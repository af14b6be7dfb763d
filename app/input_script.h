// Scripted input for headless runs: one command per line, at a time in unscaled seconds.
//
//   0.5 tap                 a finger down at the centre of the screen, lifted 3 frames later
//   2.0 swipe up            a real flick from the centre: down, then 0.075 and 0.15 screen widths toward
//                           the top in the next two frames, lifted in the frame after; the swipe detector
//                           sees it as any finger and raises one swipe, in the frame of the second move
//   3.0 key left            an arrow key pressed, released 3 frames later
//   4.0 button RetryButton  press the button on the object with this name
//   9.0 quit                end the run
// Blank lines and lines starting with # are ignored. Lines may come in any order; they run in time order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace app {

struct ScriptCommand {
    enum class Kind { Tap, Swipe, Key, Button, Quit };
    double time = 0.0;
    Kind kind = Kind::Tap;
    std::string argument;  // direction for swipe/key, object name for button
    int line = 0;
};

// Parses a script. On a bad line returns nothing and sets `error` to "<file>:<line>: <what>".
std::optional<std::vector<ScriptCommand>> ParseInputScript(const std::string& text, const std::string& fileName,
                                                           std::string& error);
std::optional<std::vector<ScriptCommand>> LoadInputScript(const std::string& path, std::string& error);

// One input event of a command, `frame` frames after the frame the command's time falls in.
struct ScriptInput {
    int frame = 0;
    platform::InputEvent event;
};

// The input events a tap, swipe or key command stands for, on a screen of the given size in pixels
// (window pixels: y grows downward, so "up" moves toward y = 0). Other commands give none.
std::vector<ScriptInput> InputEventsFor(const ScriptCommand& command, int screenWidth, int screenHeight);

}  // namespace app
