#include "app/options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace app {

std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App cli{"Flipcrowd: a runner game. Without --headless it opens a window."};
    // ./play passes its own flags first; a flag given again later wins.
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::string platformName;
    uint32_t seed = 0;
    cli.add_flag("--headless", o.headless, "Run without a window, driven by --input");
    cli.add_option("--data-dir", o.dataDir, "Folder of settings.json and analytics.jsonl");
    cli.add_option("--input", o.inputPath, "Scripted input (headless)")->check(CLI::ExistingFile);
    cli.add_option("--trace", o.tracePath, "Write a JSON-lines trace of the run here");
    cli.add_option("--seconds", o.seconds, "Unscaled seconds to run (headless)")->check(CLI::Range(0.0, 24.0 * 3600.0));
    cli.add_option("--fps", o.fps, "Virtual frames per second (headless)")->check(CLI::Range(1, 1000));
    auto* seedOption = cli.add_option("--seed", seed, "Seed of the random numbers");
    cli.add_option("--screenshot", o.screenshotPath, "Save a picture of the screen (once rendering exists)");
    cli.add_option("--at", o.screenshotAt, "Unscaled second at which --screenshot is taken")
        ->check(CLI::NonNegativeNumber);
    cli.add_option("--audio-out", o.audioOutPath, "Write what would be heard to this WAV file (headless)");
    cli.add_option("--scene", o.scene, "Scene to start with");
    cli.add_option("--content", o.contentDir, "Content folder (scenes, prefabs)")->check(CLI::ExistingDirectory);
    cli.add_flag("--narrate", o.narrate, "Tell what happened in plain words at the end (headless)");
    cli.add_option("--platform", platformName, "Pretend to run on: linux, windows, osx, android, ios, web, editor");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "flipcrowd: " << e.what() << "\n"
                  << "Run 'flipcrowd --help' for the flags.\n";
        return kUsageError;
    }
    if (*seedOption) o.seed = seed;
    // A range check lets NaN through (every comparison with it is false), and a run of "nan" seconds
    // would end at once as a success.
    if (!std::isfinite(o.seconds) || !std::isfinite(o.screenshotAt)) {
        std::cerr << "flipcrowd: --seconds and --at take a finite number of seconds\n";
        return kUsageError;
    }
    if (!o.screenshotPath.empty()) {
        std::cerr << "flipcrowd: --screenshot needs the renderer, which this build does not have yet\n";
        return kUsageError;
    }
    if (!platformName.empty()) {
        o.platform = platform::Application::ParsePlatform(platformName);
        if (!o.platform) {
            std::cerr << "flipcrowd: --platform: unknown platform '" << platformName << "'\n";
            return kUsageError;
        }
    }
    return std::nullopt;
}

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/flipcrowd";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/flipcrowd";
    return "flipcrowd-data";
}

}  // namespace app
