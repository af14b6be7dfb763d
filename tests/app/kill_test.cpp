// Kills the real binary with SIGKILL at random moments of headless runs that buy upgrades, win and lose
// levels and move on to the next one, many times. After each kill the settings file must be whole (a JSON
// object of 32-bit integers) and hold the stored state as some frame left it, a frame that ended no more
// than a second before the kill: never a price paid without its level, never progress lost.
//
// The trace tells the frame-end states: every `setting` line carries its frame and reaches the file as
// it is written, so after a kill the trace holds every frame up to the one under way. While a run goes, the
// test reads the trace as it grows and notes the latest frame it has seen at each moment; the frames seen
// by one second before the kill are the ones that ended too long ago to count (unless a later frame
// ended with the same values).
//
// FLIPCROWD_KILLS sets the number of kills (by default 16, fewer where a run is slow), FLIPCROWD_KILL_SEED
// the draw of the moments, FLIPCROWD_BIN another build of the game to play.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using State = std::map<std::string, int>;

const State kStartSettings = {{"Tutorial", 1}, {"Money", 100000}};
constexpr int kRounds = 4;  // of the kill script; a whole run then lasts about 700 s of game time

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The timed lines of a shipped demo script.
std::vector<std::pair<double, std::string>> Route(const std::string& name) {
    std::vector<std::pair<double, std::string>> out;
    std::istringstream in(Read(fs::path(FLIPCROWD_SOURCE_DIR) / "content/demo" / name));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t space = line.find(' ');
        out.emplace_back(std::stod(line.substr(0, space)), line.substr(space + 1));
    }
    return out;
}

// Rounds of three levels each (round r plays levels 3r+1 to 3r+3): the first of them lost and retried,
// then all three won along their shipped routes and continued, with multiplier upgrades bought on every
// start screen; then speed upgrades (which change the routes' timing, so they come last) and the next
// level played.
// Each level's script starts at a whole second; the start screen waits for its first tap.
std::string KillScript(int rounds) {
    std::ostringstream s;
    double t = 0;
    auto at = [&](double offset, const std::string& what) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.3f ", t + offset);
        s << buffer << what << "\n";
    };
    auto play = [&](const std::string& route) {
        for (auto& [when, what] : Route(route)) at(when, what);
    };
    for (int round = 0; round < rounds; ++round) {
        const int first = 3 * round + 1;
        at(0.15, "button RewardCard");
        play("lose-level-" + std::to_string(first) + ".input");  // each fails within 23 s
        for (double retry = 24; retry < 26; retry += 0.5) at(retry, "button RetryButton");
        t += 26;
        for (int level = first; level < first + 3; ++level) {
            at(0.15, "button RewardCard");
            at(0.25, "button RewardCard");
            play("win-level-" + std::to_string(level) + ".input");
            for (int press = 36; press <= 45; ++press) at(press, "button ContinueButton");
            t += 47;
        }
    }
    for (double buy : {0.15, 0.2, 0.25}) at(buy, "button SpeedCard");
    play("win-level-" + std::to_string(3 * rounds + 1) + ".input");
    t += 45;
    s << t << " quit\n";
    return s.str();
}

// The trace file of a running process, read as it grows; only whole lines count.
class TraceTail {
public:
    explicit TraceTail(fs::path path) : path_(std::move(path)) {}
    ~TraceTail() {
        if (fd_ >= 0) ::close(fd_);
    }
    void Poll() {
        if (fd_ < 0) fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        char buffer[1 << 16];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            pending_.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
                json line = json::parse(pending_.substr(0, end), nullptr, false);
                pending_.erase(0, end + 1);
                if (line.is_discarded()) {
                    ++brokenLines_;
                    continue;
                }
                lastFrame_ = line.value("frame", lastFrame_);
                lines_.push_back(std::move(line));
                readAt_.push_back(Clock::now());
            }
        }
    }
    const std::vector<json>& lines() const { return lines_; }
    // When each line was read: a tenth of a millisecond or so after it was written.
    const std::vector<Clock::time_point>& readAt() const { return readAt_; }
    long lastFrame() const { return lastFrame_; }
    int brokenLines() const { return brokenLines_; }

private:
    fs::path path_;
    int fd_ = -1;
    std::string pending_;
    std::vector<json> lines_;
    std::vector<Clock::time_point> readAt_;
    long lastFrame_ = -1;
    int brokenLines_ = 0;
};

// The stored state as each frame left it, in order, starting from the file the run began with (frame
// -1). The last entry is the frame under way at the kill, as far as it got (the trace cannot say whether
// it ended); after the `end` line the closing session's own state follows as one more entry.
std::vector<std::pair<long, State>> FrameEnds(const std::vector<json>& lines) {
    std::vector<std::pair<long, State>> ends;
    State state = kStartSettings;
    long frame = -1;
    bool closing = false;
    for (const json& line : lines) {
        const std::string ev = line.value("ev", "");
        if (!closing && ev == "end") {
            ends.emplace_back(frame, state);
            closing = true;
            frame = std::numeric_limits<long>::max();
            continue;
        }
        const long f = line.value("frame", frame);
        if (!closing && f != frame) {
            ends.emplace_back(frame, state);
            frame = f;
        }
        if (ev == "setting") state[line.value("key", "")] = line.value("value", 0);
        if (ev == "settings-erased") state.clear();
    }
    ends.emplace_back(frame, state);
    return ends;
}

std::optional<State> ReadSettings(const fs::path& file, std::string& why) {
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        why = "missing";
        return std::nullopt;
    }
    const std::string text = Read(file);
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        why = "not a JSON object: " + text.substr(0, 120);
        return std::nullopt;
    }
    State state;
    for (auto& [key, value] : doc.items()) {
        if (!value.is_number_integer() || value.get<int64_t>() < std::numeric_limits<int>::min() ||
            value.get<int64_t>() > std::numeric_limits<int>::max()) {
            why = key + " is " + value.dump();
            return std::nullopt;
        }
        state[key] = value.get<int>();
    }
    return state;
}

std::string Show(const State& state) {
    json j(state);
    return j.dump();
}

// Where in the run the kill landed, from the trace up to it. Purchases and level changes last a frame or
// a few, and the start screen writes no lines while it waits: a kill within a millisecond (some tens of
// frames) of a purchase or of a press of continue or retry counts for it.
std::string PhaseAt(const TraceTail& tail, Clock::time_point killedAt) {
    const auto near = killedAt - std::chrono::milliseconds(1);
    bool purchase = false, change = false, inGame = false;
    std::string phase;
    for (size_t i = 0; i < tail.lines().size(); ++i) {
        const json& line = tail.lines()[i];
        const std::string ev = line.value("ev", "");
        const std::string object = line.value("object", "");
        const bool recent = tail.readAt()[i] >= near;
        if (ev == "scene" && line.value("name", "") == "Game") {
            inGame = true;
            phase = "start screen";
        }
        if (ev == "purchase") purchase = recent;
        if (ev == "button" && (object == "ContinueButton" || object == "RetryButton")) change = recent;
        if (ev == "state" && line.value("state", "") == "Gameplay") phase = "playing";
        if (ev == "screen") phase = "end screen";
        if (ev == "end") phase = "closing";
    }
    if (!inGame) return "loading";
    if (change) return "level change";
    if (purchase) return "purchases";
    return phase;
}

pid_t Spawn(const std::vector<std::string>& args) {
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    ::dup2(devNull, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

class KillTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "flipcrowd-kill-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        script = dir / "run.input";
        std::ofstream(script) << KillScript(kRounds);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // A fresh data folder holding the start settings, and the command that plays the script in it.
    std::vector<std::string> Prepare() {
        fs::remove_all(dir / "data");
        fs::create_directories(dir / "data");
        std::ofstream(dir / "data/settings.json") << json(kStartSettings).dump();
        fs::remove(dir / "trace");
        const char* other = std::getenv("FLIPCROWD_BIN");
        return {other ? other : FLIPCROWD_BINARY,
                "--headless",
                "--data-dir",
                (dir / "data").string(),
                "--input",
                script.string(),
                "--trace",
                (dir / "trace").string(),
                "--seconds",
                "2000"};
    }

    fs::path dir, script;
};

TEST_F(KillTest, SettingsFileAlwaysHoldsARecentFrameEnd) {
    const char* seedText = std::getenv("FLIPCROWD_KILL_SEED");
    const unsigned seed =
        seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : std::random_device{}();
    std::mt19937 rng(seed);

    // One whole run first: how long it takes here, and that it does what the kills are meant to interrupt.
    std::map<std::string, int> markers;  // event kind -> how many the run has
    double runSeconds = 0;
    {
        auto args = Prepare();
        const auto start = Clock::now();
        pid_t pid = Spawn(args);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        runSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run itself failed";
        TraceTail tail(dir / "trace");
        tail.Poll();
        for (const json& line : tail.lines()) {
            const std::string ev = line.value("ev", "");
            if (ev == "purchase") ++markers["purchase"];
            if (ev == "screen") ++markers["screen"];
            if (ev == "button" && line.value("object", "") == "ContinueButton") ++markers["continue"];
            if (ev == "button" && line.value("object", "") == "RetryButton") ++markers["retry"];
        }
        // Every press the script makes lands: seven upgrades a round and three at the end, every level won
        // and the lost one retried.
        EXPECT_EQ(markers["purchase"], 7 * kRounds + 3);
        EXPECT_EQ(markers["continue"], 3 * kRounds);
        EXPECT_EQ(markers["retry"], kRounds);
        std::string why;
        const std::optional<State> saved = ReadSettings(dir / "data/settings.json", why);
        ASSERT_TRUE(saved) << why;
        EXPECT_EQ(Show(*saved), Show(FrameEnds(tail.lines()).back().second)) << "a finished run saves its last state";
        std::cout << "seed " << seed << " (FLIPCROWD_KILL_SEED repeats the draw of the moments); a whole run takes "
                  << runSeconds << " s: " << markers["purchase"] << " purchases, " << markers["continue"]
                  << " levels won and continued, " << markers["retry"] << " retries\n";
    }

    // A kill costs about half a run. Without a count asked for, as many as fit in about 20 s, so that a
    // sanitizer build, whose runs take several times longer, still finishes in reasonable time.
    const char* countText = std::getenv("FLIPCROWD_KILLS");
    const int kills = countText ? std::atoi(countText) : std::clamp(static_cast<int>(40.0 / runSeconds), 4, 16);

    std::map<std::string, int> phases;
    int unreadable = 0, mixed = 0, stale = 0, behind = 0, finishedFirst = 0, timed = 0, aged = 0;
    std::vector<std::string> faults;
    // The runs vary a little in length: kills drawn over the whole run rarely come after its end.
    std::uniform_real_distribution<double> moment(0.0, 0.9 * runSeconds);
    // A frame takes tens of microseconds here, so half a millisecond after a line is still its moment.
    std::uniform_real_distribution<double> after(0.0, 0.0005);
    const std::vector<std::pair<std::string, std::string>> aims = {
        {"purchase", "purchase"}, {"continue", "ContinueButton"}, {"retry", "RetryButton"}, {"screen", "screen"}};
    for (int k = 0; k < kills; ++k) {
        // Two kills in three at a moment drawn over the whole run; the rest just after a purchase, a press
        // of continue or retry, or an end screen, which take too few frames to be hit often by chance.
        const bool aimed = k % 3 == 2;
        const auto& aim = aims[std::uniform_int_distribution<size_t>(0, aims.size() - 1)(rng)];
        const int aimIndex = std::uniform_int_distribution<int>(1, std::max(1, markers[aim.first]))(rng);
        const double delay = aimed ? after(rng) : moment(rng);

        auto args = Prepare();
        TraceTail tail(dir / "trace");
        std::vector<std::pair<Clock::time_point, long>> seen;  // when each latest frame was first read
        const auto start = Clock::now();
        pid_t pid = Spawn(args);
        std::optional<Clock::time_point> due;
        if (!aimed) due = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
        int hits = 0;
        size_t scanned = 0;
        bool exited = false;
        for (;;) {
            tail.Poll();
            const auto now = Clock::now();
            if (seen.empty() || seen.back().second != tail.lastFrame()) seen.emplace_back(now, tail.lastFrame());
            for (; scanned < tail.lines().size(); ++scanned) {
                const json& line = tail.lines()[scanned];
                const std::string ev = line.value("ev", "");
                const bool hit = aim.first == "purchase" || aim.first == "screen"
                                     ? ev == aim.second
                                     : ev == "button" && line.value("object", "") == aim.second;
                if (aimed && !due && hit && ++hits == aimIndex)
                    due = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(delay));
            }
            if (due && now >= *due) break;
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        const auto killedAt = Clock::now();
        if (!exited) {
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
        } else {
            ++finishedFirst;
        }
        tail.Poll();
        ASSERT_EQ(tail.brokenLines(), 0) << "a trace line was cut short or damaged";
        if (!aimed) ++timed;

        // The frame the trace had reached one second before the kill: frames before it ended earlier.
        long oldest = -1;
        for (auto& [when, frame] : seen)
            if (when <= killedAt - std::chrono::seconds(1)) oldest = frame;
        if (oldest >= 0) ++aged;
        const auto ends = FrameEnds(tail.lines());
        const std::string phase = PhaseAt(tail, killedAt);
        ++phases[phase];

        std::string why;
        const std::optional<State> file = ReadSettings(dir / "data/settings.json", why);
        std::string fault;
        if (!file) {
            ++unreadable;
            fault = "unreadable (" + why + ")";
        } else {
            bool any = false, recent = false;
            for (auto& [frame, state] : ends) {
                if (state != *file) continue;
                any = true;
                if (frame >= oldest) recent = true;
            }
            if (!any) {
                ++mixed;
                fault = "mixed: " + Show(*file) + " is no frame's end; the last frame ended with " +
                        Show(ends.back().second);
            } else if (!recent) {
                ++stale;
                fault = "stale: " + Show(*file) + " was last stored before frame " + std::to_string(oldest) +
                        ", more than a second before the kill";
            } else if (*file != ends.back().second) {
                ++behind;  // a frame end within the second, not yet the latest: the writer's short wait
            }
        }
        if (!fault.empty() && faults.size() < 10)
            faults.push_back("kill " + std::to_string(k) + " (" + phase + ", frame " +
                             std::to_string(tail.lastFrame()) + "): " + fault);
        if (kills >= 100 && (k + 1) % 100 == 0)
            std::cout << (k + 1) << " kills: " << unreadable << " unreadable, " << mixed << " mixed, " << stale
                      << " stale\n"
                      << std::flush;
    }

    std::cout << kills << " kills (" << timed << " at a random moment, " << kills - timed << " aimed): " << unreadable
              << " unreadable, " << mixed << " mixed, " << stale << " stale; " << aged
              << " came over a second into their run, where the age limit bites; " << behind
              << " files held an earlier frame of the last second; " << finishedFirst
              << " runs ended before their kill\nwhere the kills landed:";
    for (auto& [phase, count] : phases) std::cout << " " << phase << " " << count << ";";
    std::cout << "\n";
    for (const std::string& f : faults) std::cout << "  " << f << "\n";
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(stale, 0);
}

}  // namespace
