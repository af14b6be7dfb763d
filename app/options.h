// The command line of the flipcrowd binary, shared by the desktop and headless paths.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/app.h"

namespace app {

// A picture a run takes: at an unscaled second of the run, to a PNG file.
struct PictureRequest {
    double at = 0.0;
    std::string path;
};

struct Options {
    bool headless = false;
    std::string dataDir;  // empty: the user's data folder
    std::string inputPath;
    std::string tracePath;
    std::string screenshotPath;
    std::string audioOutPath;              // headless: what would be heard, as a 16-bit PCM WAV file
    std::string screenshotAt;              // as given: "S[,S...]"
    std::vector<PictureRequest> pictures;  // from the two above, in time order
    int pictureWidth = 540, pictureHeight = 960;
    double seconds = 10.0;  // headless: unscaled seconds to run
    bool secondsGiven = false;
    int fps = 60;
    std::optional<uint32_t> seed;
    // Empty: the loading screen ("Loading", which loads "Game"), or "Game" itself where the content
    // folder has no loading screen.
    std::string scene;
    std::string contentDir;  // empty: the content folder the build knows
    bool narrate = false;
    std::optional<platform::RuntimePlatform> platform;
    std::string platformName;  // as given
    std::string recordPath;    // headless: write the run down as a replay here
    std::string replayPath;    // headless: play this replay instead of an input script
    // Set: the run starts from these stored settings, kept in memory; the data folder is not touched
    // (replays and soak runs, which must not depend on, or change, what a folder holds).
    std::optional<std::map<std::string, int>> startSettings;
};

// Exit status for content, script and flag errors, so scripts can tell them from a crash.
inline constexpr int kUsageError = 2;

// The pictures --screenshot FILE --at S[,S...] asks for: one per listed second, FILE gaining "-<S>" before
// its extension when several are listed (as written: "--at 1,2.5" gives shot-1.png, shot-2.5.png). Without
// --at, one picture at the end of the run (`seconds`). False with `error` set on a bad list.
bool ParsePictureTimes(const std::string& path, const std::string& at, double seconds, std::vector<PictureRequest>& out,
                       std::string& error);
// "WxH", each 1..8192. False with `error` set otherwise.
bool ParsePictureSize(const std::string& text, int& width, int& height, std::string& error);

// Parses argv. Returns an exit code when the program should stop (help printed: 0; bad flag: 2).
std::optional<int> ParseOptions(int argc, char** argv, Options& options);

// The folder saves live in when --data-dir is not given: $XDG_DATA_HOME/flipcrowd or ~/.local/share/flipcrowd.
std::string DefaultDataDir();

}  // namespace app
