// GameSession in-process: what its teardown keeps, and the narration built from a run's trace.
#include "app/session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "game/util/data_strings.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"
#include "support/run_folder.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Stores a value from each of the callbacks an object gets while the session ends.
struct SavesOnTheWayOut : platform::Component {
    void OnDisable() override { platform::Settings::SetInt("SavedInOnDisable", 7); }
    void OnDestroy() override { platform::Settings::SetInt("SavedInOnDestroy", 8); }
};

// Gives each test a run folder of its own, with a scene that holds no objects and options whose
// data, content and trace paths all lie inside that folder.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        run.Write("content/scenes/Empty.json", R"({"objects": []})");
        options.dataDir = (dir / "data").string();
        options.contentDir = (dir / "content").string();
        options.tracePath = (dir / "trace.jsonl").string();
        options.scene = "Empty";
    }
    static std::string Read(const fs::path& p) { return testsupport::ReadFile(p); }

    testsupport::RunFolder run{"session"};
    // Initialised by a call on run, so it has to stay declared after it: members are initialised
    // in declaration order.
    const fs::path& dir = run.Path();
    app::Options options;
};

TEST_F(SessionTest, WritesFromTheLastObjectsCallbacksReachTheFileAndTheTrace) {
    {
        // The inner block ends the session's life before the files are read, so the checks see
        // what its teardown wrote.
        app::GameSession session(options);
        ASSERT_FALSE(session.Start().has_value());
        session.engine().ActiveScene().CreateObject("Saver")->AddComponent<SavesOnTheWayOut>();
        session.engine().Frame(1.0 / 60);
        session.EndFrame();
    }
    json saved = json::parse(Read(dir / "data/settings.json"));
    // A key missing from the file reads as the default 0, which differs from the 7 and 8 stored,
    // so a lost write fails here.
    EXPECT_EQ(saved.value("SavedInOnDisable", 0), 7) << saved.dump();
    EXPECT_EQ(saved.value("SavedInOnDestroy", 0), 8) << saved.dump();
    std::string trace = Read(dir / "trace.jsonl");
    // Matches raw text, so it relies on the trace writing no space after the colon.
    EXPECT_NE(trace.find(R"("key":"SavedInOnDisable")"), std::string::npos) << trace;
    // The session's store is gone with it; the process-wide one serves again and got none of it.
    EXPECT_FALSE(platform::Settings::HasKey("SavedInOnDisable"));
}

TEST(Narration, SavedProgressAndCoinsAreToldForTheirKeys) {
    // Builds one trace line as compact JSON text, the form in which Narrate takes its input.
    auto setting = [](const char* key, int value) {
        return json{{"t", 1.0}, {"ev", "setting"}, {"key", key}, {"value", value}}.dump();
    };
    std::string told = app::Narrate({setting(game::DataStrings::level, 6), setting(game::DataStrings::money, 40),
                                     setting(game::DataStrings::slideTutorialCount, 2)});
    EXPECT_NE(told.find("Progress saved: next time you play level 6."), std::string::npos) << told;
    EXPECT_NE(told.find("Coin balance saved: 40."), std::string::npos) << told;
    // Three settings go in and two newlines come out, one for each sentence told; a line for the
    // slideTutorialCount key would make it three.
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 2) << "other keys are not told: " << told;
}

}  // namespace
