/*
 * Turns the arguments into one of two jobs: drawing a level map, handed to DrawLevelMap, or
 * checking a scene's content and printing the findings. RunCheck reads every argument first and
 * only then tests which ones go together, so the order of the flags does not matter. The check
 * needs the components registered before the scene source is examined. Findings go to `out`, while
 * the count, the pars and usage errors go to `err`, so `out` can be read by itself as the report.
 */
#include "app/check.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <ostream>

#include "app/level_map.h"
#include "app/options.h"
#include "game/check/content_check.h"
#include "game/flow/level_par.h"
#include "game/register_components.h"
#include "platform/core/log.h"
#include "platform/scenefile/scene_file.h"

namespace app {

namespace {

// Each level template's par (game/flow/level_par.h), as `flipcrowd solve --all --write-par` stored it, so a
// level designer sees how far from perfect a player can be.
void ReportPar(const std::string& content, std::ostream& err) {
    // Pars are extra information: a missing or malformed file is told on `err` and ends only this
    // function, leaving the exit status of the check alone.
    const std::filesystem::path path = std::filesystem::path(content) / game::LevelPar::kFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << fmt::format("par: none yet ({} is missing; flipcrowd solve --all --write-par writes it)\n",
                           path.string());
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::map<int, int> pars;
    std::string error;
    if (!game::LevelPar::Parse(text.str(), pars, error)) {
        err << fmt::format("par: {}: {}\n", path.string(), error);
        return;
    }
    for (const auto& [level, par] : pars) err << fmt::format("par: level {}: {} coins\n", level, par);
}

}  // namespace

int RunCheck(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string sceneName, content = FLIPCROWD_CONTENT_DIR;
    MapRequest map;
    bool contentGiven = false, levelGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--map" || args[i] == "--level" || args[i] == "--input" || args[i] == "--replay") {
            // Tested before the step forward below, so a flag at the end of the line is refused
            // instead of reading past the arguments.
            if (i + 1 == args.size()) {
                err << "flipcrowd check: " << args[i] << " needs a value\n";
                return kUsageError;
            }
            const std::string& value = args[++i];
            // `i` now stands on the value, so the flag it belongs to is at `i - 1`.
            if (args[i - 1] == "--map") map.outPath = value;
            if (args[i - 1] == "--input") map.inputPath = value;
            if (args[i - 1] == "--replay") map.replayPath = value;
            if (args[i - 1] == "--level") {
                levelGiven = true;
                char* end = nullptr;
                const long n = std::strtol(value.c_str(), &end, 10);
                // `end` must reach the end of the text, so "12x" is refused. An empty value would
                // pass that test and is caught separately. A number too big for long is clamped by
                // strtol and falls to the upper bound, which also keeps the cast to int in range.
                if (value.empty() || *end != '\0' || n < 1 || n > 1000000) {
                    err << "flipcrowd check: --level wants a level number (1 or more), not '" << value << "'\n";
                    return kUsageError;
                }
                map.level = static_cast<int>(n);
            }
        } else if (args[i] == "--content") {
            if (i + 1 == args.size()) {
                err << "flipcrowd check: --content needs a folder\n";
                return kUsageError;
            }
            content = args[++i];
            // The folder has a default, so its text alone cannot tell whether the user chose it;
            // the map rules below need to know.
            contentGiven = true;
            if (!std::filesystem::is_directory(content)) {
                err << "flipcrowd check: --content: " << content << " is not a folder\n";
                return kUsageError;
            }
        } else if (args[i] == "--help" || args[i] == "-h") {
            out << "Usage: flipcrowd check [--content DIR] [SCENE]\n"
                   "       flipcrowd check --map FILE.png [--level N] [--input SCRIPT | --replay FILE] [--content DIR]\n"
                   "Checks content/scenes/SCENE.json (default: Game) and the prefabs it uses; prints every\n"
                   "content error as '<file>: <JSON pointer>: <what>'. Exit status 1 when there is any.\n"
                   "With --map, draws level N (default 1) from the side into FILE.png instead, with the way of\n"
                   "the runner along a winning run: the replay given, else the script given, else the level's\n"
                   "shipped content/demo/win-level-N.input.\n";
            return 0;
        } else if (sceneName.empty() && !args[i].starts_with("-")) {
            sceneName = args[i];
        } else {
            err << "flipcrowd check: unexpected argument '" << args[i] << "'\n";
            return kUsageError;
        }
    }
    if (!map.outPath.empty()) {
        if (!sceneName.empty()) {
            err << "flipcrowd check: --map draws a level of the game scene; drop '" << sceneName << "'\n";
            return kUsageError;
        }
        if (!map.replayPath.empty() && (!map.inputPath.empty() || contentGiven || levelGiven)) {
            err << "flipcrowd check: --replay brings its own level, settings and content; it cannot go with "
                   "--input, --level or --content\n";
            return kUsageError;
        }
        // Without --content the request keeps its own initial folder, not the default held here.
        if (contentGiven) map.contentDir = content;
        return DrawLevelMap(map, out, err);
    }
    // Reached only when no map was asked for, so these flags would otherwise be dropped silently.
    if (levelGiven || !map.inputPath.empty() || !map.replayPath.empty()) {
        err << "flipcrowd check: --level, --input and --replay go with --map\n";
        return kUsageError;
    }
    // The default is filled in only now, because the --map branch takes a non-empty name as one
    // the user typed.
    if (sceneName.empty()) sceneName = "Game";

    game::RegisterComponents();
    // What the load logs is part of the report; printed once, there.
    platform::Log::SetConsoleEnabled(false);
    platform::FileSceneSource source(content);
    const game::ContentReport report = game::CheckContent(source, sceneName);
    platform::Log::SetConsoleEnabled(true);

    // With no scene to check, the errors explain a failed command, so they go to `err` with the
    // usage status.
    if (!report.sceneFound) {
        for (const std::string& line : report.errors) err << "flipcrowd check: " << line << "\n";
        return kUsageError;
    }
    for (const std::string& line : report.errors) out << line << "\n";
    for (const std::string& line : report.warnings) out << "warning: " << line << "\n";
    if (sceneName == "Game") ReportPar(content, err);
    const size_t e = report.errors.size(), w = report.warnings.size();
    // No warnings give an empty text, 1 gives ", 1 warning" and 3 give ", 3 warnings", ready to
    // follow the error count.
    const std::string warnings = w == 0 ? "" : fmt::format(", {} warning{}", w, w == 1 ? "" : "s");
    if (e == 0)
        err << fmt::format("{}: no errors{}\n", source.ScenePath(sceneName), warnings);
    else
        err << fmt::format("{}: {} error{}{}\n", source.ScenePath(sceneName), e, e == 1 ? "" : "s", warnings);
    // Warnings are counted above but do not change the status.
    return e == 0 ? 0 : 1;
}

}  // namespace app
