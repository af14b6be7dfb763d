// Contents:
//   1. The runs: seeds, random input and settings, playing one run
//   2. The command: flags, guides, the tally and kept runs

#include "app/soak.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <random>
#include <unordered_set>

#include "app/headless.h"
#include "app/input_script.h"
#include "app/invariants.h"
#include "app/replay.h"
#include "app/random_player.h"
#include "app/session.h"
#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/finish/bonus_tile.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/runner/marker_manager.h"
#include "game/util/data_strings.h"
#include "platform/backend/headless/virtual_clock.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/runtime/loop.h"
#include "platform/services/app.h"
#include "platform/services/haptics.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"

namespace app {

namespace fs = std::filesystem;
using game::GameState;

// ---------------------------------------------------------------------------------------------------
// The runs: seeds, random input and settings, playing one run

namespace {

struct SoakFlags {
    int runs = 20;
    uint32_t seed = 1;
    int level = 0;  // 0: every shipped level in turn
    double maxSeconds = 90.0;
    std::string out = ".";
    long keepRun = -1;  // saves this run's replay and trace even when it is clean (for tests)
    int fps = 60;
    int levels = 1;  // shipped levels: the game scene's level templates
};


// Won, Lost and Left need the level scene to have loaded a second time; TimedOut means that it had
// not by the frame limit. Broken is a fault from the checker and Stuck a scene that did not finish
// loading; RunSoak ends on either.
enum class Outcome { Won, Lost, Left, TimedOut, Broken, Stuck };

// The fault text is filled only for Broken and Stuck. The replay grows while the run plays, so it
// holds the input up to the last frame whatever the outcome.
struct RunResult {
    Outcome outcome = Outcome::TimedOut;
    long frames = 0;
    int level = 0;
    std::string fault;
    Replay replay;
};


// Random but legal stored settings: one of the shipped levels, the tutorial done or not, a balance,
// bought upgrades and the three switches.
// A guided run keeps what its script was written for: the tutorial done and the runner at its base speed.
std::map<std::string, int> RandomSettings(uint32_t seed, int level, bool guided) {
    // Mixed with a different constant from the one in RandomPlayer, so that the settings and the
    // input of a run do not draw the same sequence from their shared seed.
    std::mt19937 rng(seed ^ 0x5e771265u);
    auto whole = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
    namespace keys = game;
    std::map<std::string, int> s;
    s[keys::DataStrings::level] = level;
    s[keys::DataStrings::tutorial] = whole(0, 3) == 0 ? 0 : 1;
    // A third of the runs start with nothing, a third with up to 400 and a third with up to 20000,
    // so both poor and rich balances come up often.
    s[keys::DataStrings::money] = whole(0, 2) == 0 ? 0 : whole(0, whole(0, 1) ? 400 : 20000);
    s[keys::DataStrings::speedLevel] = whole(0, 3) == 0 ? 0 : whole(0, 12);
    s[keys::DataStrings::multiplierLevel] = whole(0, 3) == 0 ? 0 : whole(0, 12);
    s[keys::DataStrings::musicVolume] = whole(0, 1);
    s[keys::DataStrings::sfxVolume] = whole(0, 1);
    s[keys::DataStrings::vibrations] = whole(0, 1);
    // Overwritten after all the draws, so the remaining settings come out the same for a seed
    // whether or not the run is guided.
    if (guided) {
        s[keys::DataStrings::tutorial] = 1;
        s[keys::DataStrings::speedLevel] = 0;
    }
    return s;
}

// Half the runs of each level follow its winning script: runs 3, 4, 5 of every six.
bool Guided(long run) { return run / 3 % 2 == 1; }

RunResult PlayRun(const SoakFlags& flags, long run, const std::vector<ScriptCommand>* guide,
                  const std::string& tracePath) {
    const uint32_t seed = RunSeed(flags.seed, run);
    Options options;
    options.headless = true;
    options.seed = seed;
    options.fps = flags.fps;
    options.seconds = flags.maxSeconds;
    options.tracePath = tracePath;
    const int level = flags.level > 0 ? flags.level : static_cast<int>(run % flags.levels) + 1;
    options.startSettings = RandomSettings(seed, level, guide != nullptr);

    RunResult result;
    result.level = level;
    InvariantChecker checker;
    // The run is over once the level scene loads again: the level was won, lost or left (a retry, the
    // next level, the menu's reset).
    int scenes = 0;
    bool nextScene = false, won = false, lost = false;
    {
        GameSession session(options);
        session.OnTrace([&](const nlohmann::ordered_json& line) {
            checker.OnTrace(line);
            const std::string ev = line.value("ev", "");
            if (ev == "state" && !nextScene) {
                const std::string state = line.value("state", "");
                if (state == "Completed" || state == "Failed") {
                    won = state == "Completed";
                    lost = !won;
                }
            } else if (ev == "scene" && line.value("name", "") != "Loading") {
                nextScene = nextScene || ++scenes > 1;
            }
        });
        if (session.Start()) {
            result.outcome = Outcome::Stuck;
            result.fault = "the first scene did not load";
            return result;
        }
        result.replay = ReplayOf(options, session.startSettings());
        result.replay.checks = true;
        platform::Input::SetScreenSize(options.pictureWidth, options.pictureHeight);

        RandomPlayer player(seed, guide);
        platform::backend::VirtualClock clock(1.0 / options.fps);
        platform::Loop loop(session.engine(), clock);
        std::vector<ReplayEvent> frameInput;
        loop.SetBeforeFrame([&] {
            frameInput.clear();
            const game::GameController* gc = game::GameController::Instance.Get();
            player.Frame(loop.framesRun() + 1, frameInput, gc && gc->state != GameState::Idle);
            for (const ReplayEvent& e : frameInput) {
                if (e.kind == ReplayEvent::Kind::Input) platform::Input::Push(e.input);
                // Found again by name, the same way the replay will find it.
                if (e.kind == ReplayEvent::Kind::Button) PressButtonNamed(e.object, e.line);
                result.replay.events.push_back(e);
            }
            return true;
        });
        loop.SetAfterFrame([&] {
            session.EndFrame();
            if (!checker.AfterFrame().empty() || nextScene) loop.Stop();
        });
        const long frames = std::lround(options.seconds * options.fps);
        while (loop.framesRun() < frames && loop.Step()) {
            if (!session.stuckOnLoading().empty()) {
                result.outcome = Outcome::Stuck;
                result.fault = session.stuckOnLoading();
                break;
            }
        }
        platform::Trace::Emit("end");
        result.frames = loop.framesRun();
        result.replay.frames = result.frames;
    }
    // Whatever the scene's last callbacks did on the way out counts as well.
    if (!checker.fault().empty()) {
        result.outcome = Outcome::Broken;
        result.fault = checker.fault();
    } else if (result.outcome != Outcome::Stuck) {
        result.outcome = !nextScene ? Outcome::TimedOut : won ? Outcome::Won : lost ? Outcome::Lost : Outcome::Left;
    }
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The command: flags, guides, the tally and kept runs

namespace {

// How many level templates the shipped game scene lists (LevelManager's _Levels); 1 when it cannot be read,
// so a broken scene still gets its soak (whose first run then reports it).
int ShippedLevels() {
    std::ifstream file(fs::path(FLIPCROWD_CONTENT_DIR) / "scenes" / "Game.json");
    const nlohmann::json scene = nlohmann::json::parse(file, nullptr, false);
    if (!scene.is_object() || !scene.contains("objects") || !scene["objects"].is_array()) return 1;
    for (const nlohmann::json& o : scene["objects"]) {
        if (!o.is_object() || !o.contains("components") || !o["components"].is_array()) continue;
        for (const nlohmann::json& c : o["components"])
            if (c.is_object() && c.value("type", "") == "LevelManager" && c.contains("_Levels") && c["_Levels"].is_array())
                return std::max<int>(1, static_cast<int>(c["_Levels"].size()));
    }
    return 1;
}

// Reads the flags; a status when the soak must not run (help asked for, or bad flags).
std::optional<int> ReadSoakFlags(const std::vector<std::string>& args, SoakFlags& flags, std::ostream& out,
                                 std::ostream& err) {
    CLI::App cli{
        "flipcrowd soak: headless runs with random legal input over every shipped level, checking after "
        "every frame what must always hold. Exit status 0 when every run is clean, 1 at the first broken "
        "invariant (its run is saved as a replay), 2 on bad flags.",
        "flipcrowd soak"};
    cli.add_option("--runs", flags.runs, "Runs to play, one after another")->check(CLI::Range(1, 100000000));
    cli.add_option("--seed", flags.seed, "Seed of the whole soak; each run's own seed comes from it and its index");
    flags.levels = ShippedLevels();
    cli.add_option("--level", flags.level,
                   fmt::format("Play only this level (1 to {}; default: every level in turn)", flags.levels))
        ->check(CLI::Range(1, flags.levels));
    cli.add_option("--max-seconds", flags.maxSeconds, "Longest run, in unscaled seconds of the run (default 90)")
        ->check(CLI::Range(1.0, 3600.0));
    cli.add_option("--out", flags.out, "Folder for the replay of a run that breaks something (default: here)");
    cli.add_option("--keep-run", flags.keepRun, "Save this run's replay and trace even when it is clean")->group("");
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        out << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "flipcrowd soak: " << e.what() << "\nRun 'flipcrowd soak --help' for the flags.\n";
        return kUsageError;
    }
    if (!std::isfinite(flags.maxSeconds)) {
        err << "flipcrowd soak: --max-seconds takes a finite number of seconds\n";
        return kUsageError;
    }
    std::error_code ec;
    fs::create_directories(flags.out, ec);
    if (ec) {
        err << "flipcrowd soak: cannot make the folder " << flags.out << ": " << ec.message() << "\n";
        return kUsageError;
    }
    return std::nullopt;
}

// The demo scripts that win each level, for the guided runs; by level, from 1.
struct Guides {
    std::vector<std::vector<ScriptCommand>> byLevel;
};

void LoadGuides(Guides& guides, int levels, std::ostream& err) {
    guides.byLevel.assign(static_cast<size_t>(levels) + 1, {});
    for (int level = 1; level <= levels; ++level) {
        const fs::path script = fs::path(FLIPCROWD_CONTENT_DIR) / "demo" / fmt::format("win-level-{}.input", level);
        std::string error;
        if (auto parsed = LoadInputScript(script.string(), error))
            guides.byLevel[static_cast<size_t>(level)] = std::move(*parsed);
        else
            err << "flipcrowd soak: no guided runs of level " << level << ": " << error << "\n";
    }
}

// The soak's running account, printed every couple of seconds and at the end.
class SoakTally {
public:
    using Clock = std::chrono::steady_clock;

    SoakTally(long runs, int levels)
        : runs_(runs), started_(Clock::now()), lastReport_(started_), levels_(static_cast<size_t>(levels) + 1, 0) {}

    void Count(const RunResult& r) {
        frames_ += r.frames;
        if (r.level >= 1 && static_cast<size_t>(r.level) < levels_.size()) ++levels_[static_cast<size_t>(r.level)];
        if (r.outcome == Outcome::Won) ++won_;
        if (r.outcome == Outcome::Lost) ++lost_;
        if (r.outcome == Outcome::Left) ++left_;
        if (r.outcome == Outcome::TimedOut) ++timedOut_;
    }

    void Report(int done, std::ostream& out) const {
        std::string levels;
        for (size_t l = 1; l < levels_.size(); ++l) levels += fmt::format("{}{}:{}", l == 1 ? "" : " ", l, levels_[l]);
        out << fmt::format(
                   "soak: {}/{} runs, {} frames, levels {}, won {}, lost {}, left {}, timed out {}, {:.1f} "
                   "s\n",
                   done, runs_, frames_, levels, won_, lost_, left_, timedOut_,
                   std::chrono::duration<double>(Clock::now() - started_).count())
            << std::flush;
    }

    void ReportNowAndThen(long run, std::ostream& out) {
        if (Clock::now() - lastReport_ < std::chrono::seconds(2) && run + 1 != runs_) return;
        Report(static_cast<int>(run + 1), out);
        lastReport_ = Clock::now();
    }

private:
    long runs_;
    Clock::time_point started_, lastReport_;
    long frames_ = 0;
    int won_ = 0, lost_ = 0, left_ = 0, timedOut_ = 0;
    std::vector<int> levels_;  // runs by level, from 1
};

// Saves the replay of a broken or kept run; a status when the soak ends here.
std::optional<int> KeepRun(const SoakFlags& flags, long run, const RunResult& r, const fs::path& base,
                           const SoakTally& tally, std::ostream& out, std::ostream& err) {
    const bool broken = r.outcome == Outcome::Broken || r.outcome == Outcome::Stuck;
    const std::string path = base.string() + ".replay";
    std::string error;
    if (!SaveReplay(path, r.replay, error)) {
        err << "flipcrowd soak: " << error << "\n";
        if (broken) return 1;
    } else if (!broken) {
        out << "soak: run " << run << " kept as " << path << "\n";
    }
    if (!broken) return std::nullopt;
    tally.Report(static_cast<int>(run), out);
    err << fmt::format("flipcrowd soak: run {} (seed {}, level {}) broke an invariant at frame {}: {}\n", run,
                       RunSeed(flags.seed, run), r.level, r.frames, r.fault)
        << fmt::format(
               "flipcrowd soak: the run is saved as {}; see it again with\n"
               "  flipcrowd --headless --replay {} --trace trace.jsonl\n",
               path, path);
    return 1;
}

}  // namespace

int RunSoak(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    SoakFlags flags;
    if (auto status = ReadSoakFlags(args, flags, out, err)) return *status;
    // No real device is touched; the trace still records every link and haptic.
    platform::Application::SetOpenUrlBackendEnabled(false);
    platform::Haptics::SetBackendEnabled(false);
    Guides guides;
    LoadGuides(guides, flags.levels, err);
    SoakTally tally(flags.runs, flags.levels);
    for (long run = 0; run < flags.runs; ++run) {
        const bool keep = run == flags.keepRun;
        const fs::path base = fs::path(flags.out) / fmt::format("soak-{}-run-{}", flags.seed, run);
        const int level = flags.level > 0 ? flags.level : static_cast<int>(run % flags.levels) + 1;
        const std::vector<ScriptCommand>& script = guides.byLevel[static_cast<size_t>(level)];
        const std::vector<ScriptCommand>* guide = Guided(run) && !script.empty() ? &script : nullptr;
        RunResult r = PlayRun(flags, run, guide, keep ? base.string() + ".trace" : "");
        tally.Count(r);
        const bool broken = r.outcome == Outcome::Broken || r.outcome == Outcome::Stuck;
        if (broken || keep)
            if (auto status = KeepRun(flags, run, r, base, tally, out, err)) return *status;
        tally.ReportNowAndThen(run, out);
    }
    out << fmt::format("soak: all {} runs clean\n", flags.runs);
    return 0;
}

}  // namespace app
