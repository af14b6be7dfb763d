/*
 * Turns the command line into one checked Options value, or into an exit status when the program
 * should stop. ParseOptions lets CLI11 fill the plain fields first, then refuses flags that do not
 * fit together, and hands the size and picture times, still text at that point, to their own
 * parsers. Those two share StrictNumber, so a number is read by the same rules in both.
 * DefaultDataDir stands apart and only reads the environment.
 */
#include "app/options.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace app {

// Returns nothing when the run may go on, 0 after --help, and kUsageError on bad flags, in which
// case o may be partly filled.
std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App cli{"Flipcrowd: a runner game. Without --headless it opens a window."};
    // ./play passes its own flags first; a flag given again later wins.
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    std::string& platformName = o.platformName;
    // Kept apart from o.seed, which is set further down only if the flag was given, so --seed 0 is
    // still a given seed.
    uint32_t seed = 0;
    cli.add_flag("--headless", o.headless, "Run without a window, driven by --input");
    cli.add_option("--data-dir", o.dataDir, "Folder of settings.json and analytics.jsonl");
    cli.add_option("--input", o.inputPath, "Scripted input (headless)")->check(CLI::ExistingFile);
    cli.add_option("--trace", o.tracePath, "Write a JSON-lines trace of the run here");
    auto* secondsOption = cli.add_option("--seconds", o.seconds, "Unscaled seconds to run (headless)")
                              ->check(CLI::Range(0.0, 24.0 * 3600.0));
    auto* fpsOption =
        cli.add_option("--fps", o.fps, "Virtual frames per second (headless)")->check(CLI::Range(1, 1000));
    auto* seedOption = cli.add_option("--seed", seed, "Seed of the random numbers");
    std::string size;
    cli.add_option("--screenshot", o.screenshotPath, "Save a PNG picture of the screen at the --at times");
    auto* atOption = cli.add_option(
        "--at", o.screenshotAt,
        "Unscaled seconds of the run at which --screenshot is taken: S or S,S,... (default: the end of the run)");
    auto* sizeOption = cli.add_option("--size", size, "Picture size WxH (default 540x960)");
    cli.add_option("--audio-out", o.audioOutPath, "Write what would be heard to this WAV file (headless)");
    auto* sceneOption = cli.add_option(
        "--scene", o.scene,
        "Scene to start with (default: the loading screen, which loads Game; Game where the content has none)");
    auto* contentOption =
        cli.add_option("--content", o.contentDir, "Content folder (scenes, prefabs)")->check(CLI::ExistingDirectory);
    cli.add_flag("--narrate", o.narrate, "Tell what happened in plain words at the end (headless)");
    auto* platformOption =
        cli.add_option("--platform", platformName, "Pretend to run on: linux, windows, osx, android, ios, web, editor");
    auto* recordOption = cli.add_option(
        "--record", o.recordPath,
        "Write the run down as a replay (headless): its seed (one is picked when --seed is not given), the stored "
        "settings it started from and every input by frame");
    auto* replayOption = cli.add_option("--replay", o.replayPath,
                                        "Play a replay file headless, from its settings and seed, to the same trace "
                                        "(the data folder is neither read nor written)");
    auto* inputOption = cli.get_option("--input");
    // CallForHelp is itself a ParseError in CLI11, so its handler has to stand first; the other
    // way round --help would end as a usage error.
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
    o.secondsGiven = static_cast<bool>(*secondsOption);
    if (*replayOption) {
        // The file holds what the run was made of; a flag that changed it would make another run.
        const std::pair<CLI::Option*, const char*> clashes[] = {
            {inputOption, "--input: the replay holds the input"},
            {recordOption, "--record: a replay is already written down"},
            {seedOption, "--seed: the replay holds the seed"},
            {fpsOption, "--fps: the replay holds the frame rate"},
            {sceneOption, "--scene: the replay holds the first scene"},
            {contentOption, "--content: the replay holds the content folder"},
            {platformOption, "--platform: the replay holds the platform"},
            {sizeOption, "--size: the replay holds the screen size"}};
        // An option tests true when it was on the command line, whatever its value; the first
        // clash in table order is the one reported.
        for (auto& [option, why] : clashes) {
            if (*option) {
                std::cerr << "flipcrowd: --replay cannot go with " << why << "\n";
                return kUsageError;
            }
        }
        // This must come before the picture check below, which treats o.seconds as the end of the
        // run only when headless is set.
        o.headless = true;
    }
    if (*recordOption && !o.headless) {
        std::cerr << "flipcrowd: --record writes down headless runs; add --headless\n";
        return kUsageError;
    }
    // A range check lets NaN through (every comparison with it is false), and a run of "nan" seconds
    // would end at once as a success.
    if (!std::isfinite(o.seconds)) {
        std::cerr << "flipcrowd: --seconds takes a finite number of seconds\n";
        return kUsageError;
    }
    std::string error;
    // Without --size the text is empty and would be refused, so the parse is skipped and o keeps
    // the size it came with.
    if (*sizeOption && !ParsePictureSize(size, o.pictureWidth, o.pictureHeight, error)) {
        std::cerr << "flipcrowd: --size: " << error << "\n";
        return kUsageError;
    }
    if (*atOption && o.screenshotPath.empty()) {
        std::cerr << "flipcrowd: --at says when to take the --screenshot; give the file with --screenshot FILE\n";
        return kUsageError;
    }
    // -1 tells the parser that a window run has no known end: there is no upper limit, but --at
    // must then be given.
    if (!o.screenshotPath.empty() &&
        !ParsePictureTimes(o.screenshotPath, o.screenshotAt, o.headless ? o.seconds : -1.0, o.pictures, error)) {
        std::cerr << "flipcrowd: --at: " << error << "\n";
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

namespace {
// A whole token as a number: no sign, hex, spaces or trailing words (strtod would take "1x" and "0x1p1").
bool StrictNumber(const std::string& text, double& value) {
    if (text.empty()) return false;
    bool dot = false, digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            return false;
        }
    }
    // A lone dot passes the loop, so one digit is required; .5 and 5. both pass.
    if (!digit) return false;
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value);
}

std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}
}  // namespace

// A negative seconds means the run has no known end. Pictures are added to out only after every
// time has passed its checks, so out is empty after a failure.
bool ParsePictureTimes(const std::string& path, const std::string& at, double seconds, std::vector<PictureRequest>& out,
                       std::string& error) {
    out.clear();
    if (path.empty()) {
        error = "no picture file was given";
        return false;
    }
    if (Trimmed(at).empty()) {
        if (seconds < 0.0) {
            error = "a window run has no end to take the picture at; give --at S";
            return false;
        }
        out.push_back({seconds, path});
        return true;
    }
    std::vector<std::pair<double, std::string>> times;
    // Each pass takes the text up to the next comma. An empty piece, as in '1,,2' or '1,', fails
    // in StrictNumber, so a stray comma is an error.
    for (size_t begin = 0;;) {
        size_t end = at.find(',', begin);
        std::string token = Trimmed(at.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        double value = 0.0;
        if (!StrictNumber(token, value)) {
            error = fmt::format("'{}' is not a number of seconds (write S or S,S,... with no sign)", token);
            return false;
        }
        // The small margin keeps a time equal to the end from being refused over rounding.
        if (seconds >= 0.0 && value > seconds + 1e-9) {
            error = fmt::format("{} s is after the end of the run ({} s); raise --seconds", token, seconds);
            return false;
        }
        bool seen = false;
        // Repeats are matched by their text, which goes into the file name: '2,2' gives one
        // picture, while '2.5,2.50' gives two with different names.
        for (auto& t : times) seen = seen || t.second == token;
        if (!seen) times.emplace_back(value, token);
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    // "shot.png" at 2.5 -> "shot-2.5.png"; the extension is what follows the file name's last dot.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot counts only inside the file name, and not as its first character after a slash:
    // runs.v2/shot at 1 and 2 gives runs.v2/shot-1 and runs.v2/shot-2.
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    for (auto& [value, token] : times) {
        std::string file = path;
        if (times.size() > 1)
            file = hasExtension ? path.substr(0, dot) + "-" + token + path.substr(dot) : path + "-" + token;
        out.push_back({value, file});
    }
    // '10,2.5' comes out as 2.5, then 10; equal times keep the order they were given in.
    std::stable_sort(out.begin(), out.end(),
                     [](const PictureRequest& a, const PictureRequest& b) { return a.at < b.at; });
    return true;
}

bool ParsePictureSize(const std::string& text, int& width, int& height, std::string& error) {
    const size_t x = text.find_first_of("xX");
    double w = 0.0, h = 0.0;
    // A missing x has to be tested first: npos + 1 wraps to 0, so '540' would otherwise be read as
    // both halves and pass as 540x540. The floor tests refuse fractions such as 540.5.
    if (x == std::string::npos || !StrictNumber(text.substr(0, x), w) || !StrictNumber(text.substr(x + 1), h) ||
        w != std::floor(w) || h != std::floor(h) || w < 1 || h < 1 || w > 8192 || h > 8192) {
        error = fmt::format("'{}' is not a picture size: write WxH in pixels, each 1 to 8192 (540x960)", text);
        return false;
    }
    // The range check above makes both casts exact, and the outputs are written only on success.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

std::string DefaultDataDir() {
    // A variable that is set but empty counts as unset. With neither one the folder is relative to
    // the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/flipcrowd";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/flipcrowd";
    return "flipcrowd-data";
}

}  // namespace app
