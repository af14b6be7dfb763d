// A small world for session tests: an engine on the virtual clock, a memory-only settings store, the
// game's components registered, and scenes written as JSON into a temporary content folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/audio/sound_manager.h"
#include "game/crowd/ally_char_controller.h"
#include "game/crowd/player_controller.h"
#include "game/flow/game_controller.h"
#include "game/flow/level_detail_script.h"
#include "game/flow/level_manager.h"
#include "game/register_components.h"
#include "game/ui/ui_manager.h"
#include "game/util/data_strings.h"
#include "game/util/haptic_types.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/runtime/engine.h"
#include "platform/scenefile/scene_file.h"
#include "platform/services/analytics.h"
#include "platform/services/app.h"
#include "platform/services/haptics.h"
#include "platform/services/settings.h"
#include "support/run_folder.h"

namespace flowtest {

using nlohmann::json;

// A level template with a start platform, a finish line, an end system and allies at the given depths.
inline json LevelTemplate(int index, const std::string& name, const std::string& color, float finishZ,
                          const std::vector<float>& allyZ, bool active = false) {
    // References in a scene are full paths from its root, so the template only works as a child of
    // an object named LevelManager, which is where SessionScene puts it.
    std::string root = "LevelManager/Level_" + std::to_string(index);
    // Starts as an array so that a level without allies gets an empty child list rather than null.
    json allies = json::array();
    for (size_t i = 0; i < allyZ.size(); ++i)
        allies.push_back({{"name", "Ally_" + std::to_string(i)},
                          {"position", {0, 0, allyZ[i]}},
                          {"components", {{{"type", "AllyCharController"}, {"_Color", color}}}}});
    // The object is named by index, such as Level_2, while _Name holds the display name, such as
    // Desert. The allies get the level's own colour. Templates are inactive unless asked
    // otherwise, since play happens in a clone of the chosen one.
    return {{"name", "Level_" + std::to_string(index)},
            {"active", active},
            {"components",
             {{{"type", "LevelDetailScript"},
               {"_Name", name},
               {"_Color", color},
               {"_EndSystem", root + "/EndSystem"},
               {"_FinishLine", root + "/FinishLine"},
               {"_StartPlatform", root + "/StartPlatform"}}}},
            {"children",
             {{{"name", "StartPlatform"}},
              {{"name", "Allies"}, {"children", allies}},
              {{"name", "FinishLine"}, {"position", {2, 0, finishZ}}},
              {{"name", "EndSystem"}, {"position", {0, -3, 0}}}}}};
}

// The session's scene with the given level templates under the LevelManager.
inline json SessionScene(const json& templates, const json& levelManagerExtra = json::object()) {
    json levels = json::array();
    // Taken from each template's own name, so the list keeps the order of the templates and cannot
    // drift from the children added below.
    for (auto& t : templates) levels.push_back("LevelManager/" + t["name"].get<std::string>());
    json manager = {{"type", "LevelManager"}, {"_Levels", levels}};
    // Extra keys are merged last and replace those of the same name, so a test can add a setting
    // or even pass its own _Levels.
    manager.update(levelManagerExtra);
    // The paths below must match the object names in this same scene. The particles and both end
    // panels start inactive, so a test can see them being switched on. The start screen is a
    // Button whose click calls StartLevel on the UIManager, the way a session begins.
    return {{"objects",
             {{{"name", "GameController"},
               {"components",
                {{{"type", "GameController"}, {"_UIManager", "UI"}, {"_FinisParticles", "FinishParticles"}}}}},
              {{"name", "FinishParticles"}, {"active", false}},
              {{"name", "SoundManager"}, {"components", {{{"type", "SoundManager"}}}}},
              {{"name", "Player"},
               {"components",
                {{{"type", "PlayerController"},
                  {"_MainChar", "Player/Crowd/MainChar"},
                  {"_AllyParent", "Player/Crowd"},
                  {"indexCountGap", 3}}}},
               {"children",
                {{{"name", "Crowd"},
                  {"children",
                   {{{"name", "MainChar"},
                     {"components", {{{"type", "AllyCharController"}}, {{"type", "SkinnedMeshRenderer"}}}}}}}}}}},
              {{"name", "UI"},
               {"components",
                {{{"type", "UIManager"},
                  {"_StartScreen", "UI/StartScreen"},
                  {"_LevelCompletePanel", "UI/LevelComplete"},
                  {"_LevelFailPanel", "UI/LevelFail"},
                  {"_CurrentLevelInProgress", "UI/LevelNumber"}}}},
               {"children",
                {{{"name", "StartScreen"},
                  {"components",
                   {{{"type", "Button"},
                     {"onClick", {{{"target", "UI"}, {"component", "UIManager"}, {"method", "StartLevel"}}}}}}}},
                 {{"name", "LevelComplete"}, {"active", false}},
                 {{"name", "LevelFail"}, {"active", false}},
                 {{"name", "LevelNumber"}, {"components", {{{"type", "Text"}}}}}}}},
              {{"name", "LevelManager"}, {"components", {manager}}, {"children", templates}}}}};
}

inline json ThreeLevels() {
    // Ally depths are chosen around limits: 199 and 200 are neighbours, and 350 lies beyond the
    // finish line at 300. The third level has no allies at all.
    return json::array({LevelTemplate(1, "Meadow", "Blue", 300, {50, 199, 200, 350}),
                        LevelTemplate(2, "Desert", "Red", 400, {100}), LevelTemplate(3, "Glacier", "Yellow", 500, {})});
}

// Base for session tests: SetUp prepares the services and an engine without a scene, the test
// calls Load, then steps time with Frame or RunSeconds and reads the recorded writes, analytics
// and haptics.
class FlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        game::RegisterComponents();
        // An output file stream does not create folders, so these must exist before WriteScene is
        // called.
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "prefabs");
        // Installed before the engine is made, so that whatever a scene reads or saves goes to
        // this memory-only store.
        platform::Settings::Install(&settings);
        settingsListener = settings.AddWriteListener(
            [this](std::string_view key, int value) { writes.emplace_back(std::string(key), value); });
        analyticsListener =
            platform::Analytics::AddListener([this](const nlohmann::json& e) { analytics.push_back(e); });
        platform::Haptics::SetBackendEnabled(false);
        // The list of played haptics is shared by the whole process; without this, HapticsOf would
        // count those of an earlier test.
        platform::Haptics::ClearPlayed();
        platform::Application::SetPlatformOverride(std::nullopt);
        platform::Application::SetPlaying(true);
        engine = std::make_unique<platform::Engine>();
        engine->AddSystem(std::make_unique<platform::Input>(), platform::SystemOrder::Input);
        engine->SetSceneSource(std::make_shared<platform::FileSceneSource>(dir));
    }
    void TearDown() override {
        // The engine goes first, while the settings store and the listeners are still there for
        // anything its objects do on the way out.
        engine.reset();
        // Both listeners hold a pointer to this fixture, so they must be gone before it is
        // destroyed.
        platform::Analytics::RemoveListener(analyticsListener);
        settings.RemoveWriteListener(settingsListener);
        // The installed store is a member of this fixture; leaving it in place would give the next
        // user a dangling pointer.
        platform::Settings::Install(nullptr);
        platform::Application::SetPlatformOverride(std::nullopt);
        platform::Application::SetPlaying(true);
    }

    void WriteScene(const std::string& name, const json& scene) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete on disk before it is loaded.
        std::ofstream(dir / "scenes" / (name + ".json")) << scene.dump(2);
    }
    // Writes and loads the scene, then runs the first frame (Start: level set-up).
    void Load(const json& scene, const std::string& name = "Game") {
        WriteScene(name, scene);
        std::string error;
        ASSERT_TRUE(engine->LoadSceneNow(name, &error)) << error;
        Frame();
    }
    void Frame(int count = 1) {
        for (int i = 0; i < count; ++i) engine->Frame(1.0 / 60.0);
    }
    // Adds a half to round to the nearest frame: 1.01 seconds is 60.6 frames and runs 61. Plain
    // truncation could also lose a frame when a product falls just under a whole number.
    void RunSeconds(double seconds) { Frame(static_cast<int>(seconds * 60.0 + 0.5)); }

    // This and the next accessors dereference the live instance, so they may be called only once a
    // scene that holds the component is loaded.
    game::GameController& session() { return *game::GameController::Instance.Get(); }
    game::LevelManager& levels() { return *game::LevelManager::Instance.Get(); }
    game::PlayerController& player() { return *game::PlayerController::Instance.Get(); }
    // The cast is unchecked; it holds because SessionScene points _UIManager at the object that
    // carries a UIManager.
    game::UIManager& ui() { return static_cast<game::UIManager&>(*session().uiManager.Get()); }
    platform::GameObject* Find(const std::string& path) { return engine->ActiveScene().Find(path); }
    // The clone LevelManager made of the chosen template.
    platform::GameObject* activeLevel() { return levels().activeLevel(); }
    // Searches the clone by a path relative to it, so the template's allies are never returned.
    // The index is the position in the allyZ list. Gives null when no such child is there, as when
    // an ally has been moved out from under Allies.
    platform::GameObject* AllyInLevel(int index) {
        platform::Transform* t = activeLevel()->transform()->Find("Allies/Ally_" + std::to_string(index));
        return t ? t->gameObject() : nullptr;
    }
    int WritesOf(const std::string& key) const {
        int n = 0;
        // Adds one for each recorded write of the key, whatever its value.
        for (auto& [k, v] : writes) n += k == key;
        return n;
    }
    // Gives each progression event as status:level, in the order sent, so a test can compare a
    // whole session with one list. The level must be a string in the event, since reading a number
    // this way throws.
    std::vector<std::string> Progressions() const {
        std::vector<std::string> out;
        for (auto& e : analytics)
            if (e.value("event", "") == "progression")
                out.push_back(e.value("status", "") + ":" + e.value("level", ""));
        return out;
    }
    // Counts since SetUp, which emptied the list. Kinds are recorded as plain integers, hence the
    // cast.
    int HapticsOf(game::HapticTypes kind) const {
        int n = 0;
        for (int k : platform::Haptics::Played()) n += k == static_cast<int>(kind);
        return n;
    }

    testsupport::RunFolder run{"flow"};  // the scene files the engine loads
    // Refers into run, so run must stay declared above it: members are initialised in the order
    // they are declared.
    const std::filesystem::path& dir = run.Path();
    platform::SettingsStore settings;  // memory only
    std::unique_ptr<platform::Engine> engine;
    platform::LogCapture log;
    // Filled by the settings listener in the order of the writes; WritesOf reads it.
    std::vector<std::pair<std::string, int>> writes;
    std::vector<nlohmann::json> analytics;
    // The ids returned on registration, kept so that TearDown can remove exactly these listeners.
    int settingsListener = 0;
    int analyticsListener = 0;
};

}  // namespace flowtest
