// Contents:
//   1. Flags and stored settings
//   2. One level: search, replay, random players
//   3. The lines printed and the par file
//   4. The command

#include "app/solve.h"

#include <fmt/format.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <thread>

#include "app/options.h"
#include "app/solve_node.h"
#include "app/solve_search.h"
#include "game/ui/ui_manager.h"
#include "game/util/data_strings.h"

namespace app {

namespace fs = std::filesystem;
using namespace solve;

namespace {

// ---------------------------------------------------------------------------------------------------
// 1. Flags and stored settings

struct SolveFlags {
    std::string content;  // as given; empty: the build's content folder
    int level = 0;        // 0 with --all
    bool all = false;
    std::string settingsPath;
    double budget = 3000.0;
    double maxWall = 120.0;
    int jobs = 0;  // 0: every core
    uint32_t seed = 1;
    std::string out = ".";
    bool json = false;
    bool noRandom = false;
    bool writePar = false;
    bool keepTrace = false;  // also DIR/solve-level-N.trace: the trace the search saw (for tests)
    int randomRuns = 200;
    int beam = 0;  // set: one beam of this width
};

// Counts the cores this process may run on, not those of the machine: pinned to 4 of 16 cores it
// gives 4. The second line covers a failed affinity call, as on a machine with more cores than the
// fixed-size set holds. hardware_concurrency may answer 0, which the max raises to 1, so the
// result is at least one.
int CoreCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Fills f and returns nullopt when the command may go on; otherwise returns the exit status, with
// the help or the reason already printed. After a nullopt, f.jobs is at least 1, the output folder
// exists, and exactly one of --level and --all was given.
std::optional<int> ReadFlags(const std::vector<std::string>& args, SolveFlags& f, std::ostream& out,
                             std::ostream& err) {
    CLI::App cli{
        "flipcrowd solve: finds, by search on the game's own simulation, an input that wins a level with the "
        "best reward it can find, writes it as a replay and tells what it found. Exit status 0 when every level "
        "asked for was won, 1 when one was not, 2 for bad arguments.",
        "flipcrowd solve"};
    cli.add_option("--content", f.content, "Content folder (default: the shipped content)")
        ->check(CLI::ExistingDirectory);
    // The range starts at 1 so that 0 can keep meaning "no level given", which the check after
    // parsing relies on. Giving both --level and --all is refused by the parser itself through
    // excludes.
    auto* level = cli.add_option("--level", f.level, "Solve this level number (1 and up)")->check(CLI::Range(1, 1 << 30));
    auto* all = cli.add_flag("--all", f.all, "Solve every level template the game scene lists");
    level->excludes(all);
    cli.add_option("--settings", f.settingsPath,
                   "Start from this stored settings file (default: a fresh install with the tutorial done)")
        ->check(CLI::ExistingFile);
    cli.add_option("--budget", f.budget, "Game seconds the search may simulate for one level (default 3000)")
        ->check(CLI::Range(1.0, 1e7));
    cli.add_option("--max-wall", f.maxWall, "Stop a level's search after this many wall seconds (default 120)")
        ->check(CLI::Range(0.1, 1e6));
    cli.add_option("--jobs", f.jobs, "Processes simulating at once (default: every core)")->check(CLI::Range(1, 1024));
    cli.add_option("--seed", f.seed, "Seed of the game's random numbers and of the random players (default 1)");
    cli.add_option("--out", f.out, "Folder for the replays (default: here)");
    cli.add_flag("--json", f.json, "One JSON object a level");
    cli.add_flag("--no-random", f.noRandom, "Skip the 200 random players");
    cli.add_flag("--write-par", f.writePar, "Write the best rewards to the content's levels.par.json (with --all)");
    cli.add_flag("--keep-trace", f.keepTrace, "Also write the trace the search saw beside each replay")->group("");
    cli.add_option("--beam", f.beam, "One beam of this width, not widened")->check(CLI::Range(1, 4096))->group("");
    cli.add_option("--random-runs", f.randomRuns, "Random players a level")->check(CLI::Range(1, 100000))->group("");
    // CLI11's parse of a vector takes the arguments from the back, so they must be handed over in
    // reverse order.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // CallForHelp is itself a kind of ParseError, so its handler has to come first; otherwise
        // asking for help would be reported as a bad flag.
        out << cli.help();
        return 0;
    } catch (const CLI::ParseError& e) {
        err << "flipcrowd solve: " << e.what() << "\nRun 'flipcrowd solve --help' for the flags.\n";
        return kUsageError;
    }
    if (!f.all && f.level == 0) {
        err << "flipcrowd solve: say which level: --level N or --all\n";
        return kUsageError;
    }
    // The par file is rewritten whole from the rows of this run, so a run of one level would drop
    // the par of every other level.
    if (f.writePar && !f.all) {
        err << "flipcrowd solve: --write-par writes every level's par: add --all\n";
        return kUsageError;
    }
    // The range checks do not settle this alone: NaN compares false with both bounds and can pass
    // them, and a limit of NaN would never compare as reached.
    if (!std::isfinite(f.budget) || !std::isfinite(f.maxWall)) {
        err << "flipcrowd solve: --budget and --max-wall take finite numbers of seconds\n";
        return kUsageError;
    }
    if (f.jobs == 0) f.jobs = CoreCount();
    std::error_code ec;
    fs::create_directories(f.out, ec);
    // Both tests are needed: the call may report no error although the path is not a usable
    // folder. In that case the message simply carries no system reason.
    if (ec || !fs::is_directory(f.out)) {
        err << "flipcrowd solve: cannot make the folder " << f.out << (ec ? ": " + ec.message() : "") << "\n";
        return kUsageError;
    }
    return std::nullopt;
}

// A stored settings file as the game keeps it: one JSON object of 32-bit integers. Anything else is
// refused whole, rather than solved from values the file did not mean.
std::optional<std::map<std::string, int>> ReadSettings(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The buffer iterators read past the stream's own flags, so reaching the end of the file
    // leaves the stream good. What this catches is a file that could not be opened, which has the
    // fail flag set without the end flag.
    if (!in.good() && !in.eof()) {
        error = "cannot be read";
        return std::nullopt;
    }
    // With exceptions turned off, bad JSON comes back as a discarded value. An empty file ends up
    // there too, and is refused rather than read as "no settings".
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        error = "is not a JSON object of stored settings";
        return std::nullopt;
    }
    std::map<std::string, int> values;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const nlohmann::json& v = it.value();
        // The parser stores non-negative integers as unsigned, so these are compared as unsigned:
        // 18446744073709551615 read as int64_t would turn into -1 and seem to fit. 2147483647
        // passes and 2147483648 does not; 3.0 and true are refused because they are not integers.
        const bool fits = v.is_number_integer() &&
                          (v.is_number_unsigned() ? v.get<uint64_t>() <= std::numeric_limits<int32_t>::max()
                                                  : v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                                        v.get<int64_t>() <= std::numeric_limits<int32_t>::max());
        if (!fits) {
            error = fmt::format("\"{}\" is {}, not a 32-bit integer", it.key(), v.dump());
            return std::nullopt;
        }
        values[it.key()] = static_cast<int>(v.get<int64_t>());
    }
    return values;
}

// ---------------------------------------------------------------------------------------------------
// 2. One level: search, replay, random players

struct LevelRow {
    int level = 0;
    LevelOutcome outcome;
    // Empty when the random players were not run, which is different from a share of 0: JSON shows
    // null for the one and 0.0 for the other.
    std::optional<double> randomShare;
    double searchSeconds = 0.0;
    // Stays empty unless the level was won and its replay was written.
    std::string replay;
    std::string problem;  // said on stderr
};

// Children of children that end are handed to this process (it is their subreaper): collect them.
void ReapEnded() {
    // WNOHANG keeps this from blocking: the loop stops at 0 (children left, none ended) as well as
    // at -1 (no children). It takes any child, so a process whose end matters must be waited for
    // by its pid first.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Plays one level from a single root process: the search, the check of its winner and the random
// players all work through the same descriptor, so they share one starting state. The root must
// therefore live until the last of them is done. A level that cannot be played is told by
// outcome.error, a replay that could not be saved by problem.
LevelRow SolveLevel(const SolveFlags& f, const std::map<std::string, int>& base, int level) {
    LevelRow row;
    row.level = level;
    std::map<std::string, int> settings = base;
    // The level asked for overrides whatever level the settings file has stored.
    settings[game::DataStrings::level] = level;
    NodeSetup setup = SetupFor(f.content, settings, f.seed);
    setup.keepTrace = f.keepTrace;
    const auto started = std::chrono::steady_clock::now();
    int pid = 0;
    const int root = SpawnRoot(setup, pid);
    if (root < 0) {
        row.outcome.error = "no process could be made for the search";
        return row;
    }
    SearchLimits limits;
    limits.budget = f.budget;
    limits.maxWall = f.maxWall;
    limits.jobs = f.jobs;
    // A fixed beam sets both limits to the same width. Without the flag, the search keeps the
    // defaults of SearchLimits.
    if (f.beam > 0) limits.only = limits.widest = f.beam;
    row.outcome = Search(root, limits);
    Verify(root, row.outcome);
    // Taken here so that the time covers making the root, the search and the check, but not
    // writing the replay or the random players.
    row.searchSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (row.outcome.won) {
        const fs::path replay = fs::path(f.out) / fmt::format("solve-level-{}.replay", level);
        const std::string trace =
            f.keepTrace ? (fs::path(f.out) / fmt::format("solve-level-{}.trace", level)).string() : "";
        std::string error;
        if (WriteWinner(row.outcome, replay.string(), trace, error))
            row.replay = replay.string();
        else
            row.problem = fmt::format("the replay was not written: {}", error);
    }
    if (!f.noRandom && row.outcome.error.empty()) {
        std::string fault;
        row.randomShare = RandomWinShare(root, f.seed, f.randomRuns, f.jobs, f.maxWall, fault);
        // A fault found by the search or its check is kept; one from the random players is
        // reported only when there is none yet.
        if (!fault.empty() && row.outcome.fault.empty()) row.outcome.fault = fault;
    }
    NodeCommand die;
    die.kind = NodeCommand::Kind::Die;
    // The order matters: the root is told to end, this side of the connection is closed, and only
    // then does the blocking wait begin. Descendants it leaves behind pass to this process, so
    // they are collected after it; otherwise ended processes would pile up from level to level
    // with --all.
    Send(root, die);
    close(root);
    waitpid(pid, nullptr, 0);
    ReapEnded();
    return row;
}

// ---------------------------------------------------------------------------------------------------
// 3. The lines printed and the par file

// To the nearest `unit` (a power of ten below 1), written as JSON writes that decimal: 3.8, not 3.8000000000000003.
double Rounded(double v, double unit) {
    // Dividing by a whole number is what gives the short decimal. For 3.80004 and unit 1e-4: per
    // is 10000, the product 38000.4 rounds to 38000, and 38000 / 10000 is the double nearest 3.8.
    // Multiplying 38000 by 1e-4 could miss it by a last digit.
    const double per = std::round(1.0 / unit);
    return std::round(v * per) / per;
}

nlohmann::ordered_json JsonRow(const LevelRow& row) {
    const LevelOutcome& o = row.outcome;
    nlohmann::ordered_json j;
    j["level"] = row.level;
    j["won"] = o.won;
    j["reward"] = o.reward;
    j["multiplier"] = Rounded(o.multiplier, 1e-4);
    // A default-built value is JSON null. The time and the longest idle have no meaning without a
    // win, so they become null, and every key is still present in each row.
    j["seconds"] = o.won ? nlohmann::ordered_json(Rounded(o.seconds, 1e-4)) : nlohmann::ordered_json();
    j["swipes"] = o.swipes;
    j["idle_max"] = o.won ? nlohmann::ordered_json(Rounded(o.idleMax, 1e-4)) : nlohmann::ordered_json();
    j["random_win_share"] =
        row.randomShare ? nlohmann::ordered_json(Rounded(*row.randomShare, 1e-4)) : nlohmann::ordered_json();
    j["search_seconds"] = Rounded(row.searchSeconds, 1e-3);
    j["replay"] = row.replay.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(row.replay);
    return j;
}

std::string PlainRow(const LevelRow& row) {
    const LevelOutcome& o = row.outcome;
    // The share is a fraction from 0 to 1: 0.125 prints as 12.5 %.
    const std::string random =
        row.randomShare ? fmt::format("random players win {:.1f} %", *row.randomShare * 100.0) : "no random players";
    const std::string searched = fmt::format("searched {:.2f} s (beam up to {}, {:.0f} game s in {} runs)",
                                             row.searchSeconds, o.width, o.spent, o.runs);
    if (!o.won)
        return fmt::format("level {}: not found in the budget; {}; {}", row.level, random, searched);
    return fmt::format("level {}: won, reward {}, multiplier {:g}, {:.2f} s, {} swipe{}, longest idle {:.1f} s, {}, {}, {}",
                       row.level, o.reward, Rounded(o.multiplier, 1e-4), o.seconds, o.swipes,
                       o.swipes == 1 ? "" : "s", o.idleMax, random, searched,
                       row.replay.empty() ? "no replay" : row.replay);
}

// Writing needs a real path, so the default is filled in here; the game processes get the flag as
// it was given.
std::string ContentFolder(const SolveFlags& f) { return f.content.empty() ? FLIPCROWD_CONTENT_DIR : f.content; }

// The par of each level template: the best reward found from a fresh install at upgrade level 0, which
// is the score times the final tile's multiplier.
bool WritePar(const SolveFlags& f, const std::vector<LevelRow>& rows, std::ostream& err) {
    nlohmann::ordered_json levels = nlohmann::ordered_json::object();
    // The reward is worked out again from multiplier and score through the game's own formula, not
    // copied from outcome.reward. The caller makes sure that every row here is a won level.
    for (const LevelRow& row : rows)
        levels[std::to_string(row.level)] =
            game::UIManager::RewardFor(static_cast<float>(row.outcome.multiplier), row.outcome.score);
    nlohmann::ordered_json doc;
    doc["format"] = "flipcrowd-par";
    doc["version"] = 1;
    doc["levels"] = levels;
    const fs::path path = fs::path(ContentFolder(f)) / "levels.par.json";
    // The temporary file lies in the same folder, so the rename stays within one file system and
    // replaces the old par in one step. A reader sees the old file or the new one, never half of
    // one.
    const fs::path temp = path.string() + ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file << doc.dump(2) << "\n";
        // Buffered text can fail to reach a full disk as late as the flush, so it is forced out
        // before the stream is tested.
        file.flush();
        if (!file) {
            err << "flipcrowd solve: could not write " << temp.string() << "\n";
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        err << "flipcrowd solve: could not write " << path.string() << ": " << ec.message() << "\n";
        return false;
    }
    // Goes to the error stream like the other notes, so that the output stream holds only the
    // level rows and --json stays readable line by line.
    err << "flipcrowd solve: par written to " << path.string() << "\n";
    return true;
}

// ---------------------------------------------------------------------------------------------------
// 4. The command

// How many level templates the game scene lists, from a throwaway process (this one stays as a fresh
// replay would find its process, so that every run forked from it is the replay's run).
std::optional<int> LevelCount(const SolveFlags& f, const std::map<std::string, int>& base, std::string& error) {
    std::map<std::string, int> settings = base;
    settings[game::DataStrings::level] = 1;
    int pid = 0;
    const int fd = SpawnLevelProbe(SetupFor(f.content, settings, f.seed), pid);
    if (fd < 0) {
        error = "no process could be made";
        return std::nullopt;
    }
    NodeReport r;
    int passed = -1;
    const bool answered = Receive(fd, r, passed);
    close(fd);
    // The probe is collected before its answer is judged, so each way out below leaves no ended
    // process behind.
    waitpid(pid, nullptr, 0);
    if (!answered) {
        error = "the game ended before it listed its levels";
        return std::nullopt;
    }
    if (r.kind != NodeReport::Kind::Levels) {
        error = r.text;
        return std::nullopt;
    }
    return r.levels;
}

}  // namespace

// Settles flags and settings first, then prepares the process for forking (subreaper, SIGPIPE,
// descriptor limit), since the processes made later inherit or depend on it. Levels are solved one
// after another; --jobs spreads the work within a level.
int RunSolve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    SolveFlags f;
    if (auto status = ReadFlags(args, f, out, err)) return *status;
    std::map<std::string, int> base = {{game::DataStrings::tutorial, 1}};
    if (!f.settingsPath.empty()) {
        std::string error;
        auto read = ReadSettings(f.settingsPath, error);
        if (!read) {
            err << "flipcrowd solve: --settings: " << f.settingsPath << " " << error << "\n";
            return kUsageError;
        }
        // The file replaces the defaults whole: if it has no tutorial entry, none is added.
        base = *read;
    }
    if (f.writePar) {
        for (const char* key : {game::DataStrings::speedLevel, game::DataStrings::multiplierLevel}) {
            auto it = base.find(key);
            if (it != base.end() && it->second != 0) {
                err << "flipcrowd solve: --write-par: par is the reward at upgrade level 0, and the settings have "
                    << key << " " << it->second << "\n";
                return kUsageError;
            }
        }
    }
    // Runs that end are collected here, whichever run forked them; a write to a run that has gone must
    // not end the search.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    signal(SIGPIPE, SIG_IGN);
    rlimit files{};
    // Raising the soft limit up to the hard one needs no privilege. If it fails, the command goes
    // on with the limit it had.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    std::vector<int> levels;
    if (f.all) {
        std::string error;
        auto count = LevelCount(f, base, error);
        if (!count) {
            err << "flipcrowd solve: the game scene cannot be played: " << error << "\n";
            return kUsageError;
        }
        for (int level = 1; level <= *count; ++level) levels.push_back(level);
    } else {
        levels.push_back(f.level);
    }

    std::vector<LevelRow> rows;
    bool allWon = true;
    for (int level : levels) {
        LevelRow row = SolveLevel(f, base, level);
        // An unplayable level ends the whole command: no row is printed for it, later levels are
        // not tried, and no par is written. A level that was merely not won goes on to the next.
        if (!row.outcome.error.empty()) {
            err << fmt::format("flipcrowd solve: level {} cannot be played: {}\n", level, row.outcome.error);
            return kUsageError;
        }
        if (row.outcome.wallStopped)
            err << fmt::format("flipcrowd solve: level {}: the search was stopped by --max-wall {} s before its "
                               "budget was spent; its result depends on this machine's speed\n",
                               level, f.maxWall);
        if (!row.outcome.fault.empty())
            err << fmt::format("flipcrowd solve: level {}: a run broke an invariant: {}\n", level, row.outcome.fault);
        if (!row.outcome.verified.empty())
            err << fmt::format("flipcrowd solve: level {}: the winning input {}\n", level, row.outcome.verified);
        if (!row.outcome.idleNote.empty())
            err << fmt::format("flipcrowd solve: level {}: idle_max: {}\n", level, row.outcome.idleNote);
        if (!row.problem.empty()) err << fmt::format("flipcrowd solve: level {}: {}\n", level, row.problem);
        // Flushed at once, because the next level may take minutes and whoever reads the output
        // should have this row by then.
        out << (f.json ? JsonRow(row).dump() : PlainRow(row)) << "\n" << std::flush;
        // A win whose replay could not be written counts as a failure here. The notes on faults,
        // the check and the wall limit do not change the status.
        allWon = allWon && row.outcome.won && row.problem.empty();
        rows.push_back(std::move(row));
    }
    if (f.writePar) {
        if (!allWon) {
            err << "flipcrowd solve: --write-par: not every level was won; the par file is left as it was\n";
        } else if (!WritePar(f, rows, err)) {
            return 1;
        }
    }
    return allWon ? 0 : 1;
}

}  // namespace app
