// The command line of the flipcrowd binary, shared by the desktop and headless paths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/services/app.h"

namespace app {

struct Options {
    bool headless = false;
    std::string dataDir;  // empty: the user's data folder
    std::string inputPath;
    std::string tracePath;
    std::string screenshotPath;
    std::string audioOutPath;  // headless: what would be heard, as a 16-bit PCM WAV file
    double screenshotAt = 0.0;
    double seconds = 10.0;  // headless: unscaled seconds to run
    int fps = 60;
    std::optional<uint32_t> seed;
    std::string scene = "Game";
    std::string contentDir;  // empty: the content folder the build knows
    bool narrate = false;
    std::optional<platform::RuntimePlatform> platform;
};

// Exit status for content, script and flag errors, so scripts can tell them from a crash.
inline constexpr int kUsageError = 2;

// Parses argv. Returns an exit code when the program should stop (help printed: 0; bad flag: 2).
std::optional<int> ParseOptions(int argc, char** argv, Options& options);

// The folder saves live in when --data-dir is not given: $XDG_DATA_HOME/flipcrowd or ~/.local/share/flipcrowd.
std::string DefaultDataDir();

}  // namespace app
