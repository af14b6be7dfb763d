// The crowd's small level with the finish pieces: bonus tiles as the shipped prefab makes them (a slab
// with its own material, a world-text label, a volume tagged "Bonus" above it), a coin, the runner's coin
// collector (a volume tagged "Player" with its own kinematic body), the HUD's coin counter and the sound
// manager's two sources with the pickup clip.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "game/finish/bonus_tile.h"
#include "game/finish/tile_childs.h"
#include "platform/audio/audio_source.h"
#include "platform/render/text_mesh.h"
#include "tests/game/crowd/crowd_fixture.h"

namespace finishtest {

using crowdtest::json;

// A bonus tile at depth z: a 3.8 x 5.8 slab whose volume stands 2 high above the track.
inline json Tile(const std::string& name, float z, float multiplier, const std::string& material = "Tile") {
    return {{"name", name},
            {"tag", "Bonus"},
            {"position", {0, 0, z}},
            {"components",
             {{{"type", "BonusTile"}, {"_Multiplier", multiplier}},
              {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 1, 0}}, {"size", {3.8, 2, 5.8}}},
              {{"type", "MeshFilter"}, {"mesh", "Box"}},
              {{"type", "MeshRenderer"}, {"materials", {material}}}}},
            {"children", {{{"name", "Label"}, {"components", {{{"type", "TextMesh"}, {"faceCamera", false}}}}}}}};
}

// Tiles named Bonus_<k> at z0, z0 + 6, ... with multipliers 1, 1.2, ...
inline json TileRow(int count, float z0) {
    json row = json::array();
    for (int k = 0; k < count; ++k)
        row.push_back(Tile("Bonus_" + game::DecimalText(game::TileMultiplier(10.0f + 2.0f * k)), z0 + 6.0f * k,
                           game::TileMultiplier(10.0f + 2.0f * k)));
    return row;
}

// The runner of the crowd fixture with the coin collector moving with its body.
inline json PlayerWithCollector(int followers = 0) {
    json player = crowdtest::Player("Blue", followers);
    player["children"][0]["children"].push_back(
        {{"name", "CoinCollector"},
         {"tag", "Player"},
         {"components",
          {{{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 0.9, 0}}, {"size", {0.6, 1.8, 0.6}}},
           {{"type", "Rigidbody"}, {"isKinematic", true}, {"useGravity", false}}}}});
    return player;
}

// A coin standing on the track at depth z (its volume 0.9 x 1.2 x 0.6 about height 0.8).
inline json CoinAt(const std::string& name, float z, float x = 0.0f) {
    return {{"name", name},
            {"position", {x, 0, z}},
            {"components",
             {{{"type", "Coin"}},
              {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", {0, 0.8, 0}}, {"size", {0.9, 1.2, 0.6}}}}}};
}

class FinishTest : public crowdtest::CrowdTest {
protected:
    void SetUp() override {
        crowdtest::CrowdTest::SetUp();
        auto tile = std::make_shared<platform::Material>();
        tile->name = "Tile";
        tile->mainColor = platform::Color::White();
        platform::Materials::Add("Tile", tile);
        std::filesystem::create_directories(dir / "sounds");
        std::filesystem::copy_file(std::filesystem::path(FLIPCROWD_SOURCE_DIR) / "content/sounds/ItemCollect.wav",
                                   dir / "sounds" / "ItemCollect.wav");
        // The HUD's coin counter and the sound manager's sources, in every scene of these tests.
        patchScene = [](json& scene) {
            for (auto& o : scene["objects"]) {
                if (o["name"] == "UI") {
                    o["components"][0]["_CoinsTxt"] = "UI/Coins";
                    o["children"].push_back({{"name", "Coins"}, {"components", {{{"type", "Text"}}}}});
                }
                if (o["name"] == "SoundManager") {
                    auto& sound = o["components"][0];
                    sound["_AudioSource"] = "SoundManager/Music";
                    sound["_AudioEffectsSource"] = "SoundManager/Effects";
                    sound["_ItemCollect"] = "sounds/ItemCollect.wav";
                    sound["_MusicMuteObj"] = "SoundManager/MusicMute";
                    sound["_SFXMuteObj"] = "SoundManager/SFXMute";
                    o["children"] = {{{"name", "Music"}, {"components", {{{"type", "AudioSource"}}}}},
                                     {{"name", "Effects"}, {"components", {{{"type", "AudioSource"}}}}},
                                     {{"name", "MusicMute"}, {"active", false}},
                                     {{"name", "SFXMute"}, {"active", false}}};
                }
            }
        };
    }

    game::BonusTile& TileNamed(const std::string& name) {
        platform::GameObject* o = Find(name);
        if (!o) o = activeLevel()->transform()->Find(name)->gameObject();
        return *o->GetComponent<game::BonusTile>();
    }
    std::string TileLabel(const std::string& name) {
        return TileNamed(name).transform()->Find("Label")->gameObject()->GetComponent<platform::TextMesh>()->text;
    }
    std::string Coins() { return Find("UI/Coins")->GetComponent<platform::Text>()->text; }
    platform::AudioSource& Music() { return *Find("SoundManager/Music")->GetComponent<platform::AudioSource>(); }
    platform::AudioSource& Effects() { return *Find("SoundManager/Effects")->GetComponent<platform::AudioSource>(); }
};

}  // namespace finishtest
