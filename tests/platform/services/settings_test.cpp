/*
 * Checks that a settings store keeps integer values across restarts, saves them at the moments its
 * write mode promises, and survives damaged files, failing disks and a killed process. The typical
 * test builds a store on a path in its own temporary folder, changes values, and ends the store or
 * calls Flush or EndFrame. It then reads the raw JSON back or opens a second store on the same
 * path. Behaviour shared by the write modes runs once per mode through parameterized fixtures,
 * while timing, corruption and the global facade have tests of their own.
 */
#include "platform/services/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/task.h"

namespace fs = std::filesystem;
using platform::LogCapture;
using platform::LogLevel;
using platform::Settings;
using platform::SettingsStore;
using platform::WriteMode;

namespace {
// The result also becomes the suffix of parameterized test names, which GoogleTest limits to
// letters, digits and underscores, so a new mode needs a case here with such a name.
const char* ModeName(WriteMode mode) {
    switch (mode) {
        case WriteMode::Background:
            return "Background";
        case WriteMode::FrameEnds:
            return "FrameEnds";
        case WriteMode::Synchronous:
            return "Synchronous";
    }
    return "?";
}
}  // namespace

namespace platform {
// Found by argument lookup, so the test listing names the mode instead of dumping its bytes.
void PrintTo(WriteMode mode, std::ostream* os);
void PrintTo(WriteMode mode, std::ostream* os) { *os << ModeName(mode); }
}  // namespace platform

namespace {

// Gives each test a fresh folder and a settings path in it that does not exist yet, so tests can
// run side by side and start without saved values.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place with a unique suffix, which is why the
        // path is held in a mutable string and read back from it afterwards.
        std::string pattern = (fs::temp_directory_path() / "flipcrowd-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "settings.json";
    }
    void TearDown() override {
        // The error_code overload reports a failed clean-up through ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Returns the exact bytes, and an empty string when the file cannot be opened. Callers that
    // poll for a file rely on that instead of checking for it first.
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Write(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Finds the copies by the prefix the store gives a file it sets aside. Directory order is
    // unspecified, so callers must not depend on the order of the result.
    std::vector<fs::path> CorruptCopies() const {
        std::vector<fs::path> out;
        for (auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().starts_with("settings.json.corrupt-")) out.push_back(entry.path());
        return out;
    }
    // Every entry of a settings file must be a 32-bit integer; returns false (with a reason) otherwise.
    static ::testing::AssertionResult IsObjectOfInts(const std::string& text) {
        // With exceptions turned off, bad input yields a discarded value. Empty text counts as bad
        // too, so a file that exists but has no bytes fails this check.
        auto doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded()) return ::testing::AssertionFailure() << "not JSON: " << text.substr(0, 200);
        if (!doc.is_object()) return ::testing::AssertionFailure() << "not an object";
        for (auto& [key, value] : doc.items())
            if (!value.is_number_integer()) return ::testing::AssertionFailure() << key << " is " << value.dump();
        return ::testing::AssertionSuccess();
    }

    fs::path dir;
    fs::path file;
};

class SettingsModeTest : public SettingsTest, public ::testing::WithParamInterface<WriteMode> {};

TEST_P(SettingsModeTest, ValuesSurviveIntoTheNextStore) {
    {
        // The inner block ends the first store before the second one opens the file. Neither Flush
        // nor EndFrame is called, so in every mode the store's destruction has to save what is
        // pending.
        SettingsStore store(file, GetParam());
        store.SetInt("Level", 12);
        store.SetInt("Money", -3);
        store.SetInt("Max", std::numeric_limits<int>::max());
        store.SetInt("Min", std::numeric_limits<int>::min());
        store.SetInt("Level", 13);  // the latest value wins
    }
    SettingsStore again(file, GetParam());
    EXPECT_EQ(again.GetInt("Level", 1), 13);
    EXPECT_EQ(again.GetInt("Money", 0), -3);
    EXPECT_EQ(again.GetInt("Max", 0), std::numeric_limits<int>::max());
    EXPECT_EQ(again.GetInt("Min", 0), std::numeric_limits<int>::min());
    EXPECT_EQ(again.GetInt("Absent", 7), 7);
    // Asked after GetInt returned its fallback for the same key: reading a missing key must not
    // create it.
    EXPECT_FALSE(again.HasKey("Absent"));
    EXPECT_TRUE(again.HasKey("Money"));
}

TEST_P(SettingsModeTest, DeleteAllIsSavedLikeAnyChange) {
    {
        SettingsStore store(file, GetParam());
        store.SetInt("Level", 12);
        // Puts Level on disk before the wipe, so the reopened store proves that DeleteAll removed
        // a saved value and not just a pending one.
        store.Flush();
        store.DeleteAll();
        EXPECT_EQ(store.GetInt("Level", 1), 1);
        store.SetInt("Tutorial", 1);  // keys written after the wipe are kept
    }
    SettingsStore again(file, GetParam());
    EXPECT_FALSE(again.HasKey("Level"));
    EXPECT_EQ(again.GetInt("Tutorial", 0), 1);
}

TEST_P(SettingsModeTest, FlushPutsEverythingOnDisk) {
    SettingsStore store(file, GetParam());
    for (int i = 0; i < 50; ++i) store.SetInt("Money", i);
    store.Flush();
    // The store is still alive here, so the save can only be credited to Flush and not to the
    // destructor.
    auto doc = nlohmann::json::parse(Read(file));
    // The nested braces build a JSON object, since each inner pair starts with a string. Comparing
    // whole documents also catches stray keys; of the values 0 to 49 only the last may remain.
    EXPECT_EQ(doc, nlohmann::json({{"Money", 49}}));
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsModeTest,
                         ::testing::Values(WriteMode::Background, WriteMode::FrameEnds, WriteMode::Synchronous),
                         [](auto& info) { return ModeName(info.param); });

TEST_F(SettingsTest, MissingFileAndFolderAreAFreshStart) {
    LogCapture log;
    // Neither a nor b exists, so saving has to create both folders. The log is checked after the
    // store has ended, which covers the load and the save.
    fs::path nested = dir / "a" / "b" / "settings.json";
    {
        SettingsStore store(nested);
        EXPECT_EQ(store.GetInt("Level", 1), 1);
        store.SetInt("Level", 2);
    }
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(nlohmann::json::parse(Read(nested)), nlohmann::json({{"Level", 2}}));
}

TEST_F(SettingsTest, MemoryOnlyStoreWritesNoFile) {
    // An empty path selects a store without a file: values can be read back and Flush has nothing
    // to write.
    SettingsStore store{fs::path{}};
    store.SetInt("Level", 4);
    store.Flush();
    EXPECT_EQ(store.GetInt("Level", 1), 4);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(SettingsTest, ListenersHearEveryWriteOnTheCallingThread) {
    SettingsStore store(file);
    std::vector<std::pair<std::string, int>> heard;
    auto caller = std::this_thread::get_id();
    int id = store.AddWriteListener([&](std::string_view key, int value) {
        EXPECT_EQ(std::this_thread::get_id(), caller);
        // The key arrives as a string_view, so it is copied into a string to outlive the call. No
        // lock guards the list because the listener must run on the thread that made the change.
        heard.emplace_back(std::string(key), value);
    });
    store.SetInt("Music", 1);
    store.SetInt("Music", 1);  // unchanged, still reported
    store.DeleteAll();
    store.RemoveWriteListener(id);
    store.SetInt("Music", 0);
    // DeleteAll is reported as a single call with an empty key and 0, not once per removed key.
    // The last SetInt is missing because its listener was already removed.
    EXPECT_THAT(heard,
                ::testing::ElementsAre(std::pair<std::string, int>{"Music", 1}, std::pair<std::string, int>{"Music", 1},
                                       std::pair<std::string, int>{"", 0}));
}

// Leaves out Synchronous, which has no writer thread that could save on its own.
class SettingsWriterTest : public SettingsTest, public ::testing::WithParamInterface<WriteMode> {};

TEST_P(SettingsWriterTest, WriterSavesWithoutAFlush) {
    if (!platform::kHasThreads) GTEST_SKIP() << "no writer thread in this build: writes wait for the frame's end";
    SettingsStore store(file, GetParam());
    store.SetInt("Money", 250);
    store.EndFrame();  // all a FrameEnds store waits for; nothing to a Background one
    // Poll rather than sleep a fixed time: the value must appear, well within the generous limit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
        // Early polls may find no file, and the empty text then parses to a discarded value. That
        // is not an object, so the loop simply tries again.
        auto doc = nlohmann::json::parse(Read(file), nullptr, false);
        seen = doc.is_object() && doc.value("Money", 0) == 250;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen) << "the value did not reach " << file << " within 3 s";
}

INSTANTIATE_TEST_SUITE_P(Modes, SettingsWriterTest, ::testing::Values(WriteMode::Background, WriteMode::FrameEnds),
                         [](auto& info) { return ModeName(info.param); });

// A purchase stores the new balance, then the new level, in one frame. The writer may wake in between;
// what it writes then must be the last frame's end, never the price paid without the level.
TEST_F(SettingsTest, FrameEndsWriterNeverWritesHalfAFrame) {
    if (!platform::kHasThreads) GTEST_SKIP() << "no writer thread in this build";
    SettingsStore store(file, WriteMode::FrameEnds);
    std::mutex m;
    std::condition_variable cv;
    // All three flags are guarded by m. The hook sets held once the writer is parked, the test
    // sets release to let it go on, and armed makes only the first wake stop, so later writes run
    // freely.
    bool held = false, release = false, armed = true;
    // Parks the writer thread between waking and writing, which lets the test change a value at
    // exactly that point instead of hoping for the timing.
    store.OnWriterWake([&] {
        std::unique_lock lock(m);
        if (!armed) return;
        armed = false;
        held = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    // Polls for up to ten seconds and asks once more at the end, so a condition that comes true
    // during the last sleep still counts.
    auto waitFor = [](auto done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done();
    };

    store.SetInt("Money", 500);
    store.SetInt("SpeedLevel", 0);
    store.EndFrame();
    {
        std::unique_lock lock(m);
        // The predicate covers a writer that reached the hook before this wait began; its
        // notification would otherwise be lost.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return held; })) << "the writer never woke";
    }
    // The next frame pays; the writer goes on while that frame is half done.
    store.SetInt("Money", 400);
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(waitFor([&] { return store.fileWriteCount() == 1; })) << "the writer did not write";
    // The live value of Money is already 400, yet the file must show 500 with level 0, the pair
    // that stood at the last EndFrame.
    EXPECT_EQ(nlohmann::json::parse(Read(file)), nlohmann::json({{"Money", 500}, {"SpeedLevel", 0}}));

    store.SetInt("SpeedLevel", 1);
    store.EndFrame();
    ASSERT_TRUE(waitFor([&] { return store.fileWriteCount() == 2; })) << "the frame's end was not written";
    EXPECT_EQ(nlohmann::json::parse(Read(file)), nlohmann::json({{"Money", 400}, {"SpeedLevel", 1}}));

    // A flush inside a frame writes the values as they stand: the caller asked for everything.
    store.SetInt("Money", 300);
    store.Flush();
    EXPECT_EQ(nlohmann::json::parse(Read(file)), nlohmann::json({{"Money", 300}, {"SpeedLevel", 1}}));
}

// One damaged file and what the store must make of it. When kept is empty, no settings file may
// exist after the store has ended.
struct CorruptCase {
    const char* name;
    std::string text;
    std::vector<std::pair<std::string, int>> kept;  // entries that must survive the load
    const char* fault;                              // a word the log line must contain
};
// Without this, CTest's listing shows each case as a dump of the struct's bytes.
void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }

class SettingsCorruptTest : public SettingsTest, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(SettingsCorruptTest, FileIsSetAsideWithOneLogLine) {
    const CorruptCase& c = GetParam();
    Write(file, c.text);
    LogCapture log;
    {
        SettingsStore store(file);
        // No case lists Level among its kept entries, so the fallback 1 is expected even where the
        // text contains a Level.
        EXPECT_EQ(store.GetInt("Level", 1), 1);
        for (auto& [key, value] : c.kept) EXPECT_EQ(store.GetInt(key, -999), value) << key;
        EXPECT_EQ(store.Values().size(), c.kept.size());
    }
    auto entries = log.Entries();
    // Fatal, because the checks below index the first entry. The list is taken after the store has
    // ended, so saving the kept values must not add a second line.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].level, LogLevel::Info);
    auto copies = CorruptCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Read(copies[0]), c.text);  // the original bytes, untouched
    EXPECT_THAT(entries[0].message, ::testing::HasSubstr(file.string()));
    EXPECT_THAT(entries[0].message, ::testing::HasSubstr(copies[0].string()));
    EXPECT_THAT(entries[0].message, ::testing::HasSubstr(c.fault));
    // Entries that were kept are saved again; nothing else is.
    if (!c.kept.empty()) {
        auto doc = nlohmann::json::parse(Read(file));
        EXPECT_EQ(doc.size(), c.kept.size());
    } else {
        EXPECT_FALSE(fs::exists(file));
    }
}

// The range cases sit at the edge of a 32-bit int: -2147483649 is one below the minimum and is
// dropped, while -2147483648 beside it is kept. In ManyBadValues the entries a, b and c are
// rejected, and the log line must contain 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsCorruptTest,
    ::testing::Values(CorruptCase{"Garbage", "\x01\x02 not json at all", {}, "line 1"},
                      CorruptCase{"Empty", "", {}, "JSON"},
                      CorruptCase{"Truncated", "{\"Level\": 4, \"Money\": 1", {}, "JSON"},
                      CorruptCase{"Array", "[1, 2, 3]", {}, "array"}, CorruptCase{"Number", "42", {}, "number"},
                      CorruptCase{"StringValue", R"({"Money": 5, "Level": "12"})", {{"Money", 5}}, "Level"},
                      CorruptCase{"FloatValue", R"({"Level": 2.5, "Money": 7})", {{"Money", 7}}, "Level"},
                      CorruptCase{"HugeValue", R"({"Level": 3000000000})", {}, "32-bit"},
                      CorruptCase{"BelowRange",
                                  R"({"Level": -2147483649, "Money": -2147483648})",
                                  {{"Money", std::numeric_limits<int>::min()}},
                                  "32-bit"},
                      CorruptCase{"ManyBadValues", R"({"a": true, "b": null, "c": [1], "d": 1})", {{"d", 1}}, "3"}),
    [](auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, EarlierCorruptCopiesAreNeverOverwritten) {
    for (int round = 0; round < 3; ++round) {
        // Each round writes different text under the same name, so an overwritten copy would show
        // up both as a missing file and as missing content.
        Write(file, "broken " + std::to_string(round));
        LogCapture log;
        SettingsStore store(file);
    }
    auto copies = CorruptCopies();
    ASSERT_EQ(copies.size(), 3u);
    std::vector<std::string> contents;
    for (auto& p : copies) contents.push_back(Read(p));
    EXPECT_THAT(contents, ::testing::UnorderedElementsAre("broken 0", "broken 1", "broken 2"));
}

// Without a writer thread every write syncs the disk on the main thread: a frame's changes share one.
TEST_F(SettingsTest, SynchronousStoreWritesAtMostOnceAFrame) {
    SettingsStore store(file, WriteMode::Synchronous);
    for (int coin = 1; coin <= 20; ++coin) store.SetInt("Money", coin);
    store.SetInt("Level", 3);
    EXPECT_EQ(store.fileWriteCount(), 0u);
    EXPECT_FALSE(fs::exists(file)) << "nothing is written inside SetInt";

    store.EndFrame();  // the end of the frame
    EXPECT_EQ(store.fileWriteCount(), 1u);
    EXPECT_EQ(nlohmann::json::parse(Read(file)), nlohmann::json({{"Level", 3}, {"Money", 20}}));

    store.EndFrame();          // a frame that changed nothing
    store.SetInt("Level", 3);  // nor does a value it already has
    store.EndFrame();
    EXPECT_EQ(store.fileWriteCount(), 1u);

    // The wipe and the new key fall in one frame and share one write, which takes the count from 1
    // to 2.
    store.DeleteAll();
    store.SetInt("Tutorial", 1);
    store.EndFrame();
    EXPECT_EQ(store.fileWriteCount(), 2u);
    EXPECT_EQ(nlohmann::json::parse(Read(file)), nlohmann::json({{"Tutorial", 1}}));

    store.SetInt("Tutorial", 2);
    store.Flush();  // a flush still writes at once
    EXPECT_EQ(store.fileWriteCount(), 3u);
    // Flush has already saved the change, so the frame's end finds nothing pending and the count
    // stays at 3.
    store.EndFrame();
    EXPECT_EQ(store.fileWriteCount(), 3u);
}

TEST_F(SettingsTest, FailedWritesLogOncePerStreakAndRecover) {
    // A plain file where the folder should be makes every write fail, even for root.
    fs::path blocker = dir / "blocked";
    Write(blocker, "");
    fs::path target = blocker / "settings.json";
    LogCapture log;
    {
        SettingsStore store(target, WriteMode::Synchronous);
        store.SetInt("Level", 2);
        store.SetInt("Level", 3);
        store.Flush();
        EXPECT_EQ(store.GetInt("Level", 1), 3);  // kept in memory
        EXPECT_EQ(log.Count(LogLevel::Error, "settings.json"), 1);

        fs::remove(blocker);
        // No value was set since the failed flush, so a failure must leave the change pending for
        // the next attempt. The missing folder has to be created as well.
        store.Flush();
        EXPECT_EQ(nlohmann::json::parse(Read(target)), nlohmann::json({{"Level", 3}}));

        fs::remove_all(blocker);
        Write(blocker, "");
        store.SetInt("Level", 4);  // a new streak gets its own line
    }
    // Counted after the block because the write of Level 4 is first attempted when the store ends.
    EXPECT_EQ(log.Count(LogLevel::Error, "settings.json"), 2);
}

TEST_F(SettingsTest, FacadeUsesTheInstalledStore) {
    Settings::SetInt("FacadeKey", 5);  // the process-wide memory store
    EXPECT_EQ(Settings::GetInt("FacadeKey", 0), 5);
    {
        SettingsStore store(file, WriteMode::Synchronous);
        Settings::Install(&store);
        EXPECT_FALSE(Settings::HasKey("FacadeKey"));
        Settings::SetInt("Level", 9);
        Settings::DeleteAll();
        Settings::SetInt("Money", 1);
        Settings::Flush();
        EXPECT_EQ(&Settings::Current(), &store);
        // The facade refers to the store itself, not a copy, so it must be detached before the
        // store goes out of scope. Passing null brings back the memory store, whose FacadeKey is
        // still 5.
        Settings::Install(nullptr);
    }
    EXPECT_EQ(Settings::GetInt("FacadeKey", 0), 5);
    EXPECT_EQ(nlohmann::json::parse(Read(file)), nlohmann::json({{"Money", 1}}));
    // The memory store lasts as long as the process, so its key is removed before other tests in
    // the same run can see it.
    Settings::DeleteAll();
}

// Kills a writing process at random moments: whatever is on disk afterwards must be a whole file.
TEST_F(SettingsTest, KillDuringWritesLeavesAWholeFile) {
    // The fixed seed repeats the same delays on each run; where a kill lands still depends on
    // scheduling.
    std::mt19937 rng(20240601u);
    std::uniform_int_distribution<int> delayMs(1, 30);
    int roundsWithFile = 0;
    for (int round = 0; round < 20; ++round) {
        // The child never leaves its loop. Only the signal ends it, so it cannot go on to run
        // TearDown and delete the folder the parent is using.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::Log::SetConsoleEnabled(false);
            // Alternate the two write paths; the background one is flushed constantly to keep writes in flight.
            WriteMode mode = round % 2 ? WriteMode::Background : WriteMode::Synchronous;
            SettingsStore store(file, mode);
            for (int i = 0;; ++i) {
                // Cycling through 1500 keys makes the file grow, so a write takes longer and is
                // easier to interrupt. In round 3, step 1502 stores 301502 under key2.
                store.SetInt("key" + std::to_string(i % 1500), round * 100000 + i);
                if (mode == WriteMode::Background && i % 50 == 0) store.Flush();
                if (mode == WriteMode::Synchronous) store.EndFrame();  // as if every change had a frame
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Confirms that the signal ended the child; one that exited by itself would not have
        // tested an interrupted write.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        // A child may die before its first save, so a missing file is accepted here and the count
        // after the loop requires at least one round that had a file.
        if (fs::exists(file)) {
            ++roundsWithFile;
            ASSERT_TRUE(IsObjectOfInts(Read(file))) << "round " << round;
        }
    }
    EXPECT_GT(roundsWithFile, 0);
    // The file stays in place between rounds, so each later child loads what the killed one left
    // and would set a damaged file aside.
    EXPECT_TRUE(CorruptCopies().empty()) << "a child found a damaged file at start-up";
}

}  // namespace
