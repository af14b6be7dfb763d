// Scripted input for headless runs: one command per line, at a time in unscaled seconds.
//
//   0.5 tap                 a finger down and up at the centre of the screen
//   2.0 swipe up            a real finger gesture (down, moves, up over 0.1 s) through the swipe detector
//   3.0 key left            an arrow key pressed and released
//   4.0 button RetryButton  press the button on the object with this name
//   9.0 quit                end the run
// Blank lines and lines starting with # are ignored. Lines may come in any order; they run in time order.
#pragma once

#include <optional>
#include <string>
#include <vector>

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

}  // namespace app
