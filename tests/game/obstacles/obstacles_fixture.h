// The crowd's small level (tests/game/crowd/crowd_fixture.h) with obstacles built in code on the track: a
// wall or boulder is a trigger volume with a box mesh child (its own material copy fades) and a world
// label; the session has a fade colour and the sound manager an effects source, so hits and fades can be
// read.
#pragma once

#include <string>
#include <vector>

#include "game/audio/sound_manager.h"
#include "game/obstacles/boulder.h"
#include "game/obstacles/multiplier.h"
#include "game/obstacles/number_wall.h"
#include "platform/audio/audio_source.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/runtime/time.h"
#include "tests/game/crowd/crowd_fixture.h"

namespace obstaclestest {

using crowdtest::json;

inline constexpr platform::Color kFade{0.4f, 0.4f, 0.4f, 1.0f};

class ObstacleTest : public crowdtest::CrowdTest {
protected:
    // The level with the runner standing at z 0 and a crowd of `size` (the run not started unless asked).
    void LoadLevel(int size = 1, bool start = true) {
        LoadCrowd(Level());
        session().numberWallFadeColor = kFade;
        game::SoundManager& sound = *game::SoundManager::Instance.Get();
        sound.audioEffectsSource = sound.gameObject()->AddComponent<platform::AudioSource>();
        sound.pitchRange = {1.0f, 1.5f};
        // Names only (nothing is heard in tests), so that the trace tells the sounds apart.
        sound.wallHitSound = platform::Asset<platform::AudioClip>("t/wall.wav");
        sound.memberLost = platform::Asset<platform::AudioClip>("t/lost.wav");
        if (start) StartRun();
        player().motion().move = false;
        GrowTo(size);
        trace.clear();
        platform::Haptics::ClearPlayed();
    }

    // A trigger volume tagged `tag` across the lane at depth z, its visible box and its label.
    platform::GameObject* Obstacle(const std::string& name, const std::string& tag, float z) {
        platform::Scene& scene = engine->ActiveScene();
        platform::GameObject* o = scene.CreateObject(name);
        o->tag = tag;
        o->transform()->SetPosition({0.0f, 0.0f, z});
        auto* box = o->AddComponent<platform::BoxCollider>();
        box->SetTrigger(true);
        box->SetCenter({0.0f, 0.9f, 0.0f});
        box->SetSize({4.0f, 1.8f, 0.4f});
        platform::GameObject* mesh = scene.CreateObject("Mesh", o->transform());
        mesh->transform()->SetLocalPosition({0.0f, 0.9f, 0.0f});
        mesh->transform()->SetLocalScale({4.0f, 1.8f, 0.4f});
        mesh->AddComponent<platform::MeshFilter>();
        mesh->AddComponent<platform::MeshRenderer>()->SetSharedMaterial(shared());
        scene.CreateObject("Label", o->transform())->AddComponent<platform::TextMesh>();
        return o;
    }
    game::NumberWall& Wall(float z, int count, const std::string& name = "Wall") {
        platform::GameObject* o = Obstacle(name, "NumberWall", z);
        auto* wall = o->AddComponent<game::NumberWall>();
        wall->text = o->transform()->Find("Label")->gameObject()->GetComponent<platform::TextMesh>();
        wall->count = count;
        return *wall;
    }
    game::Boulder& Rock(float z, int count, glm::vec3 dir = glm::vec3(0.0f), const std::string& name = "Boulder") {
        platform::GameObject* o = Obstacle(name, "Boulder", z);
        auto* rock = o->AddComponent<game::Boulder>();
        rock->text = o->transform()->Find("Label")->gameObject()->GetComponent<platform::TextMesh>();
        rock->count = count;
        rock->dir = dir;
        return *rock;
    }
    // A gate of one kind and value on the track, with its label below it.
    game::Multiplier& Gate(float z, game::MultiplierType type, int value, const std::string& name = "Gate") {
        platform::Scene& scene = engine->ActiveScene();
        platform::GameObject* o = scene.CreateInactiveObject(name);
        o->tag = "Multiplier";
        o->transform()->SetPosition({0.0f, 0.0f, z});
        auto* box = o->AddComponent<platform::BoxCollider>();
        box->SetTrigger(true);
        box->SetCenter({0.0f, 0.9f, 0.0f});
        box->SetSize({4.0f, 1.8f, 0.2f});
        scene.CreateObject("Label", o->transform())->AddComponent<platform::TextMesh>();
        auto* gate = o->AddComponent<game::Multiplier>();
        gate->type = type;
        gate->value = value;
        o->SetActive(true);  // Awake finds the label and writes it
        return *gate;
    }

    // The runner moves until the frame in which `until` holds (at most `seconds`).
    template <class Pred>
    bool RunUntil(Pred until, double seconds = 20.0) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0); ++i) {
            if (until()) return true;
            Frame();
        }
        return until();
    }
    float RunnerZ() { return player().transform()->position().z; }
    double Now() { return platform::Time::timeAsDouble(); }

    // Game times of the trace lines of one kind.
    std::vector<double> TimesOf(const std::string& ev) const {
        std::vector<double> out;
        for (auto& line : Events(ev)) out.push_back(line.value("t", 0.0));
        return out;
    }
    std::vector<nlohmann::ordered_json> Phase(const std::string& ev, const std::string& phase) const {
        std::vector<nlohmann::ordered_json> out;
        for (auto& line : Events(ev))
            if (line.value("phase", "") == phase) out.push_back(line);
        return out;
    }
    // Members dropped so far: walls and boulders drop them one call each.
    int Drops() const {
        int n = 0;
        for (auto& line : Events("crowd")) n += line.value("why", "") == "drop";
        return n;
    }

    // The material every test obstacle starts with (the first colour of the table).
    platform::MaterialPtr shared() {
        std::string error;
        return platform::Materials::Load("Blue", error);
    }
};

}  // namespace obstaclestest
