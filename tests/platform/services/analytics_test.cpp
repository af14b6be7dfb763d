/*
 * Checks that analytics events end up as JSON lines in a file and reach listeners, also when the
 * file is closed, damaged, absent or impossible to open. Analytics is used through static calls,
 * so its state outlives a test: the fixture gives each test a new temporary directory and closes
 * the file afterwards. Tests open a path, send events, then read the file back through Lines for
 * the raw text or Events for the parsed objects.
 */
#include "platform/services/analytics.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/core/log.h"

namespace fs = std::filesystem;
using nlohmann::json;
using platform::Analytics;
using platform::LogCapture;
using platform::LogLevel;
using platform::ProgressionStatus;

namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "flipcrowd-analytics-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs the writable buffer, and dir can be taken
        // from pattern just after it succeeds.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "analytics.jsonl";
    }
    void TearDown() override {
        Analytics::Close();
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::vector<std::string> Lines() const {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The events of the file without their time stamps; lines that do not parse are skipped.
    std::vector<json> Events() const {
        std::vector<json> events;
        for (auto& line : Lines()) {
            // The false turns exceptions off: bad text gives a discarded value, which the next
            // line skips.
            json doc = json::parse(line, nullptr, false);
            if (doc.is_discarded()) continue;
            EXPECT_TRUE(doc.contains("time")) << line;
            doc.erase("time");
            events.push_back(doc);
        }
        return events;
    }

    fs::path dir;
    fs::path file;
};

TEST_F(AnalyticsTest, EventsAreAppendedOneLineEach) {
    Analytics::Open(file);
    Analytics::Initialize();
    Analytics::ProgressionEvent(ProgressionStatus::Start, "5");
    Analytics::ProgressionEvent(ProgressionStatus::Complete, "5");
    Analytics::ProgressionEvent(ProgressionStatus::Fail, "0012 \"odd\" \xc3\xa9");  // text kept exactly
    // Lines are flushed as they are written, before any Close.
    EXPECT_THAT(Events(),
                ::testing::ElementsAre(
                    json{{"event", "initialize"}}, json{{"event", "progression"}, {"status", "start"}, {"level", "5"}},
                    json{{"event", "progression"}, {"status", "complete"}, {"level", "5"}},
                    json{{"event", "progression"}, {"status", "fail"}, {"level", "0012 \"odd\" \xc3\xa9"}}));
    // Counted on the raw lines, because Events would silently skip one that does not parse.
    EXPECT_EQ(Lines().size(), 4u);
}

TEST_F(AnalyticsTest, ReopeningAppends) {
    Analytics::Open(file);
    Analytics::ProgressionEvent(ProgressionStatus::Start, "1");
    Analytics::Close();
    Analytics::ProgressionEvent(ProgressionStatus::Fail, "1");  // closed: not written
    Analytics::Open(file);
    Analytics::ProgressionEvent(ProgressionStatus::Complete, "1");
    // Three events were sent, but the middle one came while closed, so Start and Complete remain,
    // in that order.
    auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["status"], "start");
    EXPECT_EQ(events[1]["status"], "complete");
}

TEST_F(AnalyticsTest, TornLastLineDoesNotSpoilLaterEvents) {
    {
        std::ofstream out(file, std::ios::binary);
        // The second line has no line break, as if writing had stopped midway. The next event must
        // begin on a new line; glued to this fragment, it would not parse either.
        out << R"({"event":"initialize","time":"x"})" << '\n' << R"({"event":"progre)";
    }
    Analytics::Open(file);
    Analytics::ProgressionEvent(ProgressionStatus::Start, "3");
    auto lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], R"({"event":"progre)");  // kept, not repaired or removed
    auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], (json{{"event", "progression"}, {"status", "start"}, {"level", "3"}}));
}

TEST_F(AnalyticsTest, ListenersSeeEventsWithoutTimeEvenWithoutAFile) {
    std::vector<json> heard;
    int id = Analytics::AddListener([&](const json& event) { heard.push_back(event); });
    Analytics::Open({});
    Analytics::Initialize();
    Analytics::ProgressionEvent(ProgressionStatus::Complete, "8");
    // The listener refers to a local vector, so it must be gone before the test returns. The
    // Initialize after it shows that it is no longer called.
    Analytics::RemoveListener(id);
    Analytics::Initialize();
    EXPECT_THAT(heard, ::testing::ElementsAre(json{{"event", "initialize"}},
                                              json{{"event", "progression"}, {"status", "complete"}, {"level", "8"}}));
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(AnalyticsTest, UnwritableFileIsLoggedOnceAndNeverThrows) {
    // A regular file standing where a directory is needed makes the open fail whatever rights the
    // user has.
    fs::path blocker = dir / "blocked";
    std::ofstream(blocker).put('x');
    LogCapture log;
    int heard = 0;
    int id = Analytics::AddListener([&](const json&) { ++heard; });
    Analytics::Open(blocker / "analytics.jsonl");
    Analytics::Initialize();
    Analytics::ProgressionEvent(ProgressionStatus::Start, "1");
    Analytics::RemoveListener(id);
    // Two events could not be written but one error is logged, so a bad path does not fill the
    // log; the listener still hears both.
    EXPECT_EQ(log.Count(LogLevel::Error, "analytics.jsonl"), 1);
    EXPECT_EQ(heard, 2);
}

}  // namespace
