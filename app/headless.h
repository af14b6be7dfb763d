// The headless runner: a GameSession on the virtual clock fed by an input script or a replay, the
// scripted button presses it shares with the soak, and the plain-words account of a run.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/ui/button.h"

namespace app {

// Plays the scene with no window on the virtual clock, feeding the --input script, until --seconds of
// unscaled time have passed or the script says quit. Returns the process exit status.
int RunHeadless(const Options& options);

class GameSession;
// The same run, with `watch` called after every frame with the running session (the level map reads the
// scene and the runner's way through it from here).
int RunHeadlessWatched(const Options& options, const std::function<void(GameSession&)>& watch);

// Why a button cannot be pressed as a finger would press it, or empty when it can.
std::string WhyNotPressable(const platform::Button& button);
// A script's `button` line: presses the button on the object of that name when it is on screen and
// interactable; otherwise the trace tells why (`button-refused`, naming the script line), and so does stderr.
bool PressButtonNamed(const std::string& name, int line);

// The plain-words account of a run, a trace line at a time: what each line says to a player (often
// nothing), in the words of the level it is in.
class Narrator {
public:
    std::string Tell(const nlohmann::ordered_json& line);

private:
    int level_ = 0;
};
// The account of a whole trace, from its text lines.
std::string Narrate(const std::vector<std::string>& traceLines);

}  // namespace app
