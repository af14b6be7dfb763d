// A small level for the crowd: the session, the runner with its main character (trigger volume tagged
// "Ally", trail, skinned body), the count label, a colour table with materials made in code, the HUD's
// flash, feedback line and tutorial screens, and a long platform. Contacts are either driven through
// physics (volumes placed on the track) or handed to the runner directly (Touch).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/crowd/material_with_string.h"
#include "game/crowd/player_controller.h"
#include "platform/physics/physics.h"
#include "platform/render/material.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/scene/scene.h"
#include "platform/services/trace.h"
#include "platform/ui/text.h"
#include "tests/game/flow/flow_fixture.h"

namespace crowdtest {

using flowtest::json;

// Builds scenes as JSON and wraps loading, driving and reading them for the crowd tests. SetUp
// registers one material for each name in this list and starts recording trace lines; LoadCrowd
// puts a Level, a Player and a colour table made from the same list into the session's scene and
// loads it. StartRun, GrowTo, MakeVolume and Touch work on that loaded scene, so they come after
// LoadCrowd. What happened is then read back from `trace` through Events, Floats and Sizes. The
// order of the names matters, since a name's place here is its index in the table.
inline const std::vector<std::string>& Colors() {
    static const std::vector<std::string> names = {"Blue", "Red", "Yellow", "Green", "Purple"};
    return names;
}

// A trigger volume on the track: `tag`, centred at height 0.9 at depth z, with extra components.
inline json Volume(const std::string& name, const std::string& tag, float z, json components = json::array(),
                   glm::vec3 size = {4.0f, 1.8f, 0.4f}) {
    // `components` is this function's own copy, so the caller's array is not changed. A centre of
    // 0.9 and a height of 1.8 make the box reach from the track up to 1.8, and the default width
    // of 4 covers the whole platform.
    components.push_back(
        {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 0.9, 0}}, {"size", {size.x, size.y, size.z}}});
    return {{"name", name}, {"tag", tag}, {"position", {0, 0, z}}, {"components", components}};
}

// A waiting ally at depth z: its own trigger volume, its body.
inline json WaitingAlly(const std::string& name, const std::string& color, float z, float x = 0.0f) {
    // With x left at 0 the ally stands in the runner's path, and its box has the same size as the
    // main character's.
    return {{"name", name},
            {"position", {x, 0, z}},
            {"components",
             {{{"type", "AllyCharController"}, {"_Color", color}},
              {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 0.9, 0}}, {"size", {0.6, 1.8, 0.6}}},
              {{"type", "SkinnedMeshRenderer"}},
              {{"type", "Animator"}, {"controller", "animators/Character.json"}}}}};
}

// Builds the runner with its main character and the given number of followers. The component
// fields refer to objects by path, such as "Player/Crowd/MainChar", so renaming or moving a child
// here means changing those paths, and the ones used in the tests, as well.
inline json Player(const std::string& color = "Blue", int followers = 0) {
    json crowd = json::array(
        {{{"name", "MainChar"},
          {"tag", "Ally"},
          {"components",
           {{{"type", "AllyCharController"}, {"_Color", color}},
            {{"type", "MarkerManager"}},
            {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 0.9, 0}}, {"size", {0.6, 1.8, 0.6}}},
            {{"type", "SkinnedMeshRenderer"}, {"materials", {color}}},
            {{"type", "Animator"}, {"controller", "animators/Character.json"}}}}}});
    // These followers get no collider and no tag, so contacts are met by the main character's
    // volume alone.
    for (int i = 0; i < followers; ++i)
        crowd.push_back({{"name", "Follower_" + std::to_string(i)},
                         {"components",
                          {{{"type", "AllyCharController"}, {"_Color", color}},
                           {{"type", "MarkerManager"}},
                           {{"type", "SkinnedMeshRenderer"}},
                           {{"type", "Animator"}, {"controller", "animators/Character.json"}}}}});
    json runner = {{"type", "PlayerController"},
                   {"_CamShake", "Player/Camera"},
                   {"_PlatformLayer", 256},
                   {"_Character", "Player/Crowd"},
                   {"_CharWidth", 0.6},
                   {"indexCountGap", 3},
                   {"_MainChar", "Player/Crowd/MainChar"},
                   {"_PlayerCount", "Player/CountHolder/Count"},
                   {"_3DPool", "3DPool"},
                   {"_AllyParent", "Player/Crowd"}};
    // Kinematic and without gravity: the body goes where the code moves it, and physics neither
    // pulls it down nor pushes it back.
    json body = {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}};
    json shake = {{"type", "CameraShake"},
                  {"CamShakeList",
                   json::array({{{"_Type", "PlayerEnemyCollision"}, {"_CamShakeSO", {{"shakeDuration", 0.2}}}}})}};
    json count = {{"name", "Count"}, {"components", json::array({{{"type", "Text"}, {"text", "1"}}})}};
    // One-element lists below are spelled json::array, because a plain brace list around a single
    // json value may be taken as that value itself and not as an array.
    json children = json::array();
    children.push_back({{"name", "Crowd"}, {"children", crowd}});
    children.push_back({{"name", "Camera"}, {"components", json::array({shake})}});
    children.push_back({{"name", "CountHolder"}, {"position", {0, 2.6, 0}}, {"children", json::array({count})}});
    return {{"name", "Player"}, {"tag", "Player"}, {"components", json::array({runner, body})}, {"children", children}};
}

// Base for tests that need a whole crowd level. A fixture built on it that overrides SetUp or
// TearDown has to call these versions, or the materials and the trace recording are missing or
// left behind.
class CrowdTest : public flowtest::FlowTest {
protected:
    void SetUp() override {
        flowtest::FlowTest::SetUp();
        std::filesystem::create_directories(dir / "animators");
        // copy_file throws if the source is missing or the target already exists, so a bad content
        // path stops the test here and not later in an animator.
        for (const char* file : {"Character.json", "Enemy.json"})
            std::filesystem::copy_file(std::filesystem::path(FLIPCROWD_SOURCE_DIR) / "content/animators" / file,
                                       dir / "animators" / file);
        for (size_t i = 0; i < Colors().size(); ++i) {
            auto m = std::make_shared<platform::Material>();
            // The material carries the name it is registered under, which lets tests tell a paint
            // job by sharedMaterial()->name.
            m->name = Colors()[i];
            m->mainColor = {0.1f * static_cast<float>(i), 0.5f, 0.5f, 1.0f};
            platform::Materials::Add(Colors()[i], m);
        }
        // Registered apart from Colors(), so the colour table has no row for it.
        auto dead = std::make_shared<platform::Material>();
        dead->name = "DeadPlayer";
        platform::Materials::Add("DeadPlayer", dead);
        // The sink holds a pointer to this fixture; TearDown must remove it before the fixture
        // goes away.
        platform::Trace::SetSink([this](const platform::Trace::Line& l) { trace.push_back(l); });
    }
    void TearDown() override {
        // Removed first, so that lines logged while the base shuts down no longer arrive in
        // `trace`.
        platform::Trace::SetSink(nullptr);
        flowtest::FlowTest::TearDown();
        platform::Materials::Clear();
    }

    // The level: one platform from z -10 to 400 with its top at 0, plus `extra` objects.
    json Level(const json& extra = json::array(), const std::string& color = "Blue") {
        json level = flowtest::LevelTemplate(1, "Test", color, 390, {});
        // Replaces the template's first child. Layer 8 belongs with the runner's _PlatformLayer of
        // 256, which is 1 << 8; change one and the other must follow.
        level["children"][0] = {{"name", "StartPlatform"},
                                {"layer", 8},
                                {"position", {0, -0.5, 195}},
                                {"scale", {4, 1, 410}},
                                {"components", {{{"type", "BoxCollider"}}}}};
        for (auto& e : extra) level["children"].push_back(e);
        return level;
    }
    // Loads the session with the runner of `player`, the colour table and the HUD pieces.
    void LoadCrowd(const json& level, const json& player = Player(), const json& extraObjects = json::array()) {
        json scene = flowtest::SessionScene(json::array({level}));
        // Names, materials and colours are parallel lists: row i of each describes the same
        // colour.
        json table = {
            {"type", "MaterialWithString"}, {"_ColorNames", Colors()}, {"_Mats", Colors()}, {"_Colors", json::array()}};
        // Green and blue parts differ from those of the materials' mainColor, so a colour read
        // from the table can be told from one read from a material.
        for (size_t i = 0; i < Colors().size(); ++i) table["_Colors"].push_back({0.1 * i, 0.2, 0.3, 1});
        // Objects are found by name and changed in place. For the controller and the UI the fields
        // go into components[0], so the session scene has to list that component first.
        for (auto& o : scene["objects"]) {
            if (o["name"] == "Player") o = player;
            if (o["name"] == "GameController") {
                o["components"][0]["_MatStrings"] = "ColorTable";
                o["components"][0]["_DeadPlayerMat"] = "DeadPlayer";
            }
            if (o["name"] == "UI") {
                auto& ui = o["components"][0];
                ui["_ScoreTxt"] = "UI/Score";
                ui["_AllyCollectFeedback"] = "UI/Feedback/Line";
                ui["_WrongColorEffect"] = "UI/WrongColor";
                ui["_SlideTutScreenParent"] = "UI/Tutorial";
                o["children"].push_back({{"name", "Score"}, {"components", {{{"type", "Text"}}}}});
                o["children"].push_back(
                    {{"name", "Feedback"}, {"children", {{{"name", "Line"}, {"components", {{{"type", "Text"}}}}}}}});
                o["children"].push_back({{"name", "WrongColor"}, {"active", false}});
                // Steps are numbered from 1 and start inactive, so a step found active was shown
                // by the tutorial.
                json steps = json::array();
                for (int i = 1; i <= 4; ++i)
                    steps.push_back({{"name", "Step_" + std::to_string(i)}, {"active", false}});
                o["children"].push_back({{"name", "Tutorial"}, {"children", steps}});
            }
        }
        scene["objects"].push_back({{"name", "ColorTable"}, {"components", {table}}});
        for (auto& e : extraObjects) scene["objects"].push_back(e);
        // Runs last and so sees the finished scene, including the added objects. It must be set
        // before LoadCrowd is called; left empty, it is skipped.
        if (patchScene) patchScene(scene);
        Load(scene);
    }
    // Starts the run with the slide tutorial done.
    void StartRun() {
        // The setting has to be in place before StartGame; without it the session starts with the
        // tutorial still to do.
        settings.SetInt(game::DataStrings::tutorial, 1);
        session().StartGame();
    }

    // A volume made in code (not on the track) handed straight to the runner's dispatch.
    platform::Collider& MakeVolume(const std::string& name, const std::string& tag, float z) {
        // Goes into the active scene, so a later LoadCrowd calls for new volumes.
        platform::GameObject* o = engine->ActiveScene().CreateObject(name);
        o->tag = tag;
        o->transform()->SetPosition({50.0f, 0.0f, z});  // beside the track: only Touch reaches it
        auto* box = o->AddComponent<platform::BoxCollider>();
        box->SetTrigger(true);
        return *box;
    }
    // Skips physics altogether, so the same volume can be entered twice in a row without being
    // left in between.
    void Touch(platform::Collider& volume) { player().OnTriggerEnter(volume); }

    // Followers made by the runner itself: the roster becomes [main, copies...].
    void GrowTo(int size) {
        // Only ever adds: with 1 member, GrowTo(5) asks for 4 more, and a size already reached
        // changes nothing. The half second passes in either case, and a runner that is not stopped
        // moves on meanwhile.
        if (size > player().GetAllyCount()) player().AddAlly(size - player().GetAllyCount());
        RunSeconds(0.5);
    }

    // Index 0 is the main character. An index past the roster, or a negative one, makes at()
    // throw.
    game::AllyCharController* Member(int i) { return player().crowd().allyChars.at(static_cast<size_t>(i)).Get(); }
    std::string Label() { return Find("Player/CountHolder/Count")->GetComponent<platform::Text>()->text; }
    platform::Transform* LabelHolder() { return Find("Player/CountHolder")->transform(); }

    // Returns copies in the order they were logged, so clearing `trace` later does not affect a
    // result already taken. A line without "ev" matches only an empty name.
    std::vector<nlohmann::ordered_json> Events(const std::string& ev) const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& line : trace)
            if (line.value("ev", "") == ev) out.push_back(line);
        return out;
    }
    std::vector<std::string> Floats() const {
        std::vector<std::string> out;
        for (auto& line : Events("float")) out.push_back(line.value("text", ""));
        return out;
    }
    // The crowd's size as logged by each "crowd" line, in order, which shows the steps in between
    // and not just the final count.
    std::vector<int> Sizes() const {
        std::vector<int> out;
        for (auto& line : Events("crowd")) out.push_back(line.value("size", 0));
        return out;
    }
    bool Failed() { return session().state == game::GameState::Failed; }

    // Filled by the sink from SetUp on. LoadCrowd does not empty it, so a test that loads several
    // levels clears it itself.
    std::vector<nlohmann::ordered_json> trace;
    // A last change to the scene LoadCrowd writes (fixtures built on this one add their pieces).
    std::function<void(json& scene)> patchScene;
};

}  // namespace crowdtest
