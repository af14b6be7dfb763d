// Replays: a headless run written down as what it started from and what went into it, frame by frame,
// so that playing it back gives the same trace. JSON lines:
//
//   {"format":"flipcrowd-replay","version":1,"seed":11,"fps":60,"seconds":15,"screen":[540,960],
//    "scene":"","content":"","platform":"","settings":{"Level":2,"Tutorial":1}}
//   {"frame":1,"ev":"down","x":270,"y":480}           a finger down (window pixels, y down)
//   {"frame":2,"ev":"move","x":270,"y":439.5}         the finger moved
//   {"frame":4,"ev":"up","x":270,"y":399}             the finger lifted
//   {"frame":9,"ev":"key-down","key":"left"}          a key (up, down, left, right, escape, space)
//   {"frame":12,"ev":"key-up","key":"left"}
//   {"frame":30,"ev":"button","object":"RetryButton","line":4}   a scripted press by object name
//   {"frame":900,"ev":"quit"}                         the run ended here, before the frame ran
//   {"ev":"end","frames":900}                         the last line: how many frames the run ran
//
// `frame` is the trace's frame number (1 for the first frame): the event went into that frame's input.
// Events of one frame keep their order. `settings` are the stored settings as the run read them before
// anything changed them. `checks` (true in runs saved by the soak) asks the replay to watch the soak's
// invariants too. A file without its end line was cut short and is refused.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/input/input.h"

namespace app {

struct ReplayEvent {
    enum class Kind { Input, Button, Quit };
    long frame = 1;
    Kind kind = Kind::Input;
    platform::InputEvent input;  // Kind::Input
    std::string object;          // Kind::Button
    int line = 0;                // Kind::Button: the script line it came from (the trace names it)
};

struct Replay {
    static constexpr int kVersion = 1;
    uint32_t seed = 0;
    int fps = 60;
    double seconds = 0.0;
    int width = 540, height = 960;
    std::string scene, content, platform;  // as given on the command line; empty: the default
    std::map<std::string, int> settings;
    bool checks = false;
    std::vector<ReplayEvent> events;
    long frames = 0;  // frames the run ran
};

// The whole file's text.
std::string WriteReplay(const Replay& replay);
bool SaveReplay(const std::string& path, const Replay& replay, std::string& error);
// On a bad or cut-short file returns nothing and sets `error` to "<file>:<line>: <what>".
std::optional<Replay> ParseReplay(const std::string& text, const std::string& fileName, std::string& error);
std::optional<Replay> LoadReplay(const std::string& path, std::string& error);

// The header of a recording of a run with these options, started from these stored settings.
Replay ReplayOf(const Options& options, const std::map<std::string, int, std::less<>>& settings);
// The options a replay runs with: its seed, frame rate, screen, first scene, content, platform and stored
// settings (in memory); --seconds, when given, wins over its length. False with `error` on a bad header.
bool ApplyReplay(const Replay& replay, Options& options, std::string& error);

}  // namespace app
