#include "platform/services/trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using platform::Trace;

// Collects what Emit hands the sink, as the app's sink writes it.
struct Collect {
    std::vector<std::string> lines;
    Collect() {
        Trace::SetSink([this](const Trace::Line& line) { lines.push_back(Trace::Text(line)); });
    }
    ~Collect() { Trace::SetSink(nullptr); }
};

TEST(TraceNumbers, RoundToATenThousandth) {
    struct Case {
        double in, out;
    } cases[] = {
        {0.1f, 0.1},                 // a float's widening tail goes
        {2.49999999999, 2.5},        // a last-bit difference either side of a value lands on it
        {2.50000000001, 2.5},        //
        {1.23456, 1.2346},           //
        {-1.23454, -1.2345},         //
        {-0.00001, 0.0},             // and reads 0, not -0
        {123456.78901, 123456.789},  //
        {3.0, 3.0},                  //
        {1e300, 1e300},              // no digits below 1e-4 to round, and no overflow
    };
    for (const Case& c : cases) {
        const double r = Trace::RoundNumber(c.in);
        EXPECT_DOUBLE_EQ(r, c.out) << c.in;
        EXPECT_FALSE(std::signbit(r) && r == 0.0) << c.in;
    }
    EXPECT_TRUE(std::isnan(Trace::RoundNumber(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(Trace::RoundNumber(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(TraceNumbers, EmitRoundsEveryFieldNestedOrNotAndLeavesWholeNumbersAndText) {
    Collect trace;
    Trace::Emit("probe", {{"z", 12.345678f},
                          {"n", 7},
                          {"big", 4000000000LL},
                          {"text", "0.123456"},
                          {"pose", {{"y", -2.50000001}, {"list", {0.333333333, 1, true}}}}});
    ASSERT_EQ(trace.lines.size(), 1u);
    EXPECT_EQ(trace.lines[0], R"({"t":0.0,"frame":0,"ev":"probe","big":4000000000,"n":7,)"
                              R"("pose":{"list":[0.3333,1,true],"y":-2.5},"text":"0.123456","z":12.3457})");
}

TEST(TraceText, BytesThatAreNotUtf8BecomeReplacementCharactersAndTheLineStillParses) {
    Collect trace;
    // A lone continuation byte, a cut-off sequence at the end, an overlong '/', and a key of outside text.
    Trace::Emit("log\xff", {{"msg", "a\x80z \xc0\xaf \xe4\xb8"}, {"k\xfe", "ok \xc3\xa9"}});
    ASSERT_EQ(trace.lines.size(), 1u);
    const std::string r = "\xef\xbf\xbd";
    EXPECT_EQ(trace.lines[0], R"({"t":0.0,"frame":0,"ev":"log)" + r + R"(","k)" + r + R"(":"ok é","msg":"a)" + r +
                                  "z " + r + r + " " + r + R"("})");
    EXPECT_FALSE(nlohmann::json::parse(trace.lines[0], nullptr, false).is_discarded());
}

}  // namespace
