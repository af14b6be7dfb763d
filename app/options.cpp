/*
 * Turns argv into an Options, or into an exit code when the program should stop. CLI11 writes most
 * values straight into the Options during the parse, while FlagsGiven keeps handles that tell
 * afterwards whether a flag was present. Checks that span several flags run only once the parse is
 * over, since flags may come in either order. The picture parsers report through an error string
 * and leave the printing to their caller.
 */
#include "app/options.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

namespace app {

namespace {

// The flags read into something other than Options, and those whose presence matters afterwards.
struct FlagsGiven {
    uint32_t seed = 0;
    std::string size;
    // The CLI::App owns these options, so the pointers are good only while it lives. Dereferenced
    // and tested as a bool, one tells whether its flag was given.
    CLI::Option *seconds = nullptr, *fps = nullptr, *seedOption = nullptr, *at = nullptr, *sizeOption = nullptr;
    CLI::Option *scene = nullptr, *content = nullptr, *platform = nullptr, *record = nullptr, *replay = nullptr;
    CLI::Option* input = nullptr;
};

// Binds flags to fields of o and g by reference, so both must outlive the parse. An option copies
// the defaults when it is added, hence the policy is set before the first one: with it, --fps 30
// --fps 60 gives 60.
void DeclareFlags(CLI::App& cli, Options& o, FlagsGiven& g) {
    // ./play passes its own flags first; a flag given again later wins.
    cli.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    cli.add_flag("--headless", o.headless, "Run without a window, driven by --input");
    cli.add_option("--data-dir", o.dataDir, "Folder of settings.json and analytics.jsonl");
    g.input = cli.add_option("--input", o.inputPath, "Scripted input (headless)")->check(CLI::ExistingFile);
    cli.add_option("--trace", o.tracePath, "Write a JSON-lines trace of the run here");
    g.seconds = cli.add_option("--seconds", o.seconds, "Unscaled seconds to run (headless)")
                    ->check(CLI::Range(0.0, 24.0 * 3600.0));
    g.fps = cli.add_option("--fps", o.fps, "Virtual frames per second (headless)")->check(CLI::Range(1, 1000));
    g.seedOption = cli.add_option("--seed", g.seed, "Seed of the random numbers");
    cli.add_option("--screenshot", o.screenshotPath, "Save a PNG picture of the screen at the --at times");
    // Kept as text here, because its upper limit depends on --seconds, which may stand later on
    // the command line.
    g.at = cli.add_option(
        "--at", o.screenshotAt,
        "Unscaled seconds of the run at which --screenshot is taken: S or S,S,... (default: the end of the run)");
    g.sizeOption = cli.add_option("--size", g.size, "Picture size WxH (default 540x960)");
    cli.add_option("--audio-out", o.audioOutPath, "Write what would be heard to this WAV file (headless)");
    g.scene = cli.add_option(
        "--scene", o.scene,
        "Scene to start with (default: the loading screen, which loads Game; Game where the content has none)");
    g.content =
        cli.add_option("--content", o.contentDir, "Content folder (scenes, prefabs)")->check(CLI::ExistingDirectory);
    cli.add_flag("--narrate", o.narrate, "Tell what happens in plain words as it happens (headless)");
    g.platform = cli.add_option("--platform", o.platformName,
                                "Pretend to run on: linux, windows, osx, android, ios, web, editor");
    g.record = cli.add_option(
        "--record", o.recordPath,
        "Write the run down as a replay (headless): its seed (one is picked when --seed is not given), the stored "
        "settings it started from and every input by frame");
    g.replay = cli.add_option("--replay", o.replayPath,
                              "Play a replay file headless, from its settings and seed, to the same trace "
                              "(the data folder is neither read nor written)");
}

// The file holds what the run was made of; a flag that changed it would make another run.
bool ClashesWithReplay(const FlagsGiven& g) {
    const std::pair<CLI::Option*, const char*> clashes[] = {
        {g.input, "--input: the replay holds the input"},
        {g.record, "--record: a replay is already written down"},
        {g.seedOption, "--seed: the replay holds the seed"},
        {g.fps, "--fps: the replay holds the frame rate"},
        {g.scene, "--scene: the replay holds the first scene"},
        {g.content, "--content: the replay holds the content folder"},
        {g.platform, "--platform: the replay holds the platform"},
        {g.sizeOption, "--size: the replay holds the screen size"}};
    for (auto& [option, why] : clashes) {
        // Presence counts, not the value: --fps 60 clashes though 60 is also the default.
        if (*option) {
            std::cerr << "flipcrowd: --replay cannot go with " << why << "\n";
            return true;
        }
    }
    return false;
}

// The values the parser cannot check alone; false (said on stderr) at the first bad one.
bool CheckValues(const FlagsGiven& g, Options& o) {
    if (*g.record && !o.headless) {
        std::cerr << "flipcrowd: --record writes down headless runs; add --headless\n";
        return false;
    }
    // A range check lets NaN through (every comparison with it is false), and a run of "nan" seconds
    // would end at once as a success.
    if (!std::isfinite(o.seconds)) {
        std::cerr << "flipcrowd: --seconds takes a finite number of seconds\n";
        return false;
    }
    std::string error;
    if (*g.sizeOption && !ParsePictureSize(g.size, o.pictureWidth, o.pictureHeight, error)) {
        std::cerr << "flipcrowd: --size: " << error << "\n";
        return false;
    }
    if (*g.at && o.screenshotPath.empty()) {
        std::cerr << "flipcrowd: --at says when to take the --screenshot; give the file with --screenshot FILE\n";
        return false;
    }
    // A window run has no known end, which -1 tells the parser; a headless one ends at o.seconds,
    // so later times are refused.
    if (!o.screenshotPath.empty() &&
        !ParsePictureTimes(o.screenshotPath, o.screenshotAt, o.headless ? o.seconds : -1.0, o.pictures, error)) {
        std::cerr << "flipcrowd: --at: " << error << "\n";
        return false;
    }
    if (!o.platformName.empty()) {
        o.platform = platform::Application::ParsePlatform(o.platformName);
        if (!o.platform) {
            std::cerr << "flipcrowd: --platform: unknown platform '" << o.platformName << "'\n";
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<int> ParseOptions(int argc, char** argv, Options& o) {
    CLI::App cli{"Flipcrowd: a runner game. Without --headless it opens a window."};
    FlagsGiven given;
    DeclareFlags(cli, o, given);
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a kind of ParseError, so it must be caught first, or --help would
        // end as a usage error.
        std::cout << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        std::cerr << "flipcrowd: " << e.what() << "\n"
                  << "Run 'flipcrowd --help' for the flags.\n";
        return kUsageError;
    }
    if (*given.seedOption) o.seed = given.seed;
    // Tells a given --seconds 10 from the default of 10.
    o.secondsGiven = static_cast<bool>(*given.seconds);
    if (*given.replay) {
        if (ClashesWithReplay(given)) return kUsageError;
        // Set before CheckValues, which then bounds the picture times by o.seconds as for other
        // headless runs.
        o.headless = true;
    }
    if (!CheckValues(given, o)) return kUsageError;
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
    // Refuses a lone ".", while ".5" and "5." pass.
    if (!digit) return false;
    value = std::strtod(text.c_str(), nullptr);
    // Digits enough to overflow a double make strtod return infinity, which is refused here.
    return std::isfinite(value);
}

std::string Trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}
}  // namespace

// A negative seconds means the run has no known end, so the times get no upper limit. The output
// is cleared first and filled only after the whole list has passed, so a failure leaves it empty.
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
    // For "1,2.5" the first pass takes "1" and moves begin to 2, the second finds no comma, takes
    // "2.5" and stops. An empty item, as in "1,,2" or after a last comma, fails as not a number.
    for (size_t begin = 0;;) {
        size_t end = at.find(',', begin);
        std::string token = Trimmed(at.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        double value = 0.0;
        if (!StrictNumber(token, value)) {
            error = fmt::format("'{}' is not a number of seconds (write S or S,S,... with no sign)", token);
            return false;
        }
        if (seconds >= 0.0 && value > seconds + 1e-9) {
            error = fmt::format("{} s is after the end of the run ({} s); raise --seconds", token, seconds);
            return false;
        }
        // Repeats are matched by their text, which is what names the file: "1,1" gives one
        // picture, "1,1.0" two with different names.
        bool seen = false;
        for (auto& t : times) seen = seen || t.second == token;
        if (!seen) times.emplace_back(value, token);
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    // "shot.png" at 2.5 -> "shot-2.5.png"; the extension is what follows the file name's last dot.
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot in a folder name, as in "out.d/shot", or one that opens the name after a slash is no
    // extension; the time then goes at the end: "out.d/shot-1".
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    for (auto& [value, token] : times) {
        std::string file = path;
        if (times.size() > 1)
            file = hasExtension ? path.substr(0, dot) + "-" + token + path.substr(dot) : path + "-" + token;
        out.push_back({value, file});
    }
    // Files are named before sorting, so each time keeps its own: "3,1" yields shot-1.png, then
    // shot-3.png. Times of equal value stay in the order given.
    std::stable_sort(out.begin(), out.end(),
                     [](const PictureRequest& a, const PictureRequest& b) { return a.at < b.at; });
    return true;
}

bool ParsePictureSize(const std::string& text, int& width, int& height, std::string& error) {
    const size_t x = text.find_first_of("xX");
    double w = 0.0, h = 0.0;
    // The split is at the first x, so a second one lands in the height and is refused. Fractions
    // are refused by value: "540.0x960" passes, "540.5x960" does not. The outputs are set only
    // after these checks, so a bad size leaves them as they were.
    if (x == std::string::npos || !StrictNumber(text.substr(0, x), w) || !StrictNumber(text.substr(x + 1), h) ||
        w != std::floor(w) || h != std::floor(h) || w < 1 || h < 1 || w > 8192 || h > 8192) {
        error = fmt::format("'{}' is not a picture size: write WxH in pixels, each 1 to 8192 (540x960)", text);
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Only builds the path. A variable set to an empty string counts as unset; with neither one usable
// the folder is relative to the working directory.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/flipcrowd";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/flipcrowd";
    return "flipcrowd-data";
}

}  // namespace app
