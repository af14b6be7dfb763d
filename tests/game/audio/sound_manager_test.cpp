// The sound manager: stored switches and their markers, music and its fade, the combo rule and every
// effect entry's volume and pitch, and haptics with the vibration switch and the first-click rule.
#include "game/audio/sound_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/util/data_strings.h"
#include "game/util/util.h"
#include "platform/audio/audio_system.h"
#include "platform/runtime/engine.h"
#include "platform/services/haptics.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"

namespace game {
namespace {

using platform::Asset;
using platform::AudioClip;
using platform::AudioSource;
using platform::GameObject;
using platform::Haptics;

// Drives a SoundManager inside a small engine scene and checks it through the two audio sources,
// the settings store, the haptics log and the trace lines. SetUp installs the global services and
// an engine, Build then wires and starts the manager, and Frame moves time on. Stored switches
// have to be written before Build, because the manager reads them as it starts. The trace and the
// settings are fixture members that SetUp does not empty, so a test that runs several rounds
// clears the trace itself or counts on what earlier rounds left.
class SoundManagerTest : public ::testing::Test {
protected:
    platform::SettingsStore settings;
    std::unique_ptr<platform::Engine> engine;
    std::vector<platform::Trace::Line> trace;
    GameObject *musicMute = nullptr, *sfxMute = nullptr, *vibrationMute = nullptr;
    AudioSource *music = nullptr, *effects = nullptr;
    SoundManager* sound = nullptr;

    void SetUp() override {
        platform::Settings::Install(&settings);
        // With the backend off, Played still records each haptic, and the tests read that list.
        Haptics::SetBackendEnabled(false);
        Haptics::ClearPlayed();
        platform::Trace::SetSink([this](const platform::Trace::Line& l) { trace.push_back(l); });
        auto clip = std::make_shared<AudioClip>();
        clip->sampleRate = 1000;
        // Long enough that the half second the music test plays stays well short of the loop,
        // where the playback time would fall back to 0.
        clip->samples.assign(3000, 0.25f);
        for (const char* name : {"t/music.wav", "t/ally.wav", "t/enemy.wav", "t/hoop.wav", "t/item.wav", "t/wall.wav"})
            platform::Clips::Add(name, clip);
        engine.reset();  // an engine ending restores the one before it: never two at once
        engine = std::make_unique<platform::Engine>();
        // Instance is static and outlives each engine, so it is cleared here to let every Build
        // begin with no manager registered.
        SoundManager::Instance = nullptr;
    }
    void TearDown() override {
        // The engine goes first, while the settings, sink and clips its objects may use are still
        // in place. The sink captures this fixture, so it must be gone before the fixture is.
        engine.reset();
        platform::Trace::SetSink(nullptr);
        platform::Settings::Install(nullptr);
        platform::Clips::Clear();
    }

    // The manager as the level scene sets it up; `leaveOut` names an object the scene lacks.
    void Build(const std::string& leaveOut = "") {
        platform::Scene& scene = engine->ActiveScene();
        // Created inactive so that the manager does not wake when it is added. Its fields are
        // filled in first, and SetActive at the end starts it with everything in place.
        GameObject* root = scene.CreateInactiveObject("SoundManager");
        musicMute = scene.CreateObject("MusicMute", root->transform());
        sfxMute = scene.CreateObject("SFXMute", root->transform());
        vibrationMute = scene.CreateObject("VibrationMute", root->transform());
        music = scene.CreateObject("Music", root->transform())->AddComponent<AudioSource>();
        music->clip = Asset<AudioClip>("t/music.wav");
        music->loop = true;
        effects = scene.CreateObject("Effects", root->transform())->AddComponent<AudioSource>();
        sound = root->AddComponent<SoundManager>();
        // Leaving a piece out only leaves the manager's pointer unset. The object itself still
        // exists, so a test can go on reading its state.
        if (leaveOut != "MusicMute") sound->musicMuteObj = musicMute;
        if (leaveOut != "SFXMute") sound->sfxMuteObj = sfxMute;
        if (leaveOut != "VibrationMute") sound->vibratibeMuteObj = vibrationMute;
        if (leaveOut != "Music") sound->audioSource = music;
        sound->audioEffectsSource = effects;
        // The expected pitches below rest on this range: a combo begins at 1.0 and no sound goes
        // above 1.5.
        sound->pitchRange = {1.0f, 1.5f};
        sound->allyCollect = Asset<AudioClip>("t/ally.wav");
        sound->enemyHit = Asset<AudioClip>("t/enemy.wav");
        sound->hoopHitEnemy = Asset<AudioClip>("t/hoop.wav");
        sound->itemCollect = Asset<AudioClip>("t/item.wav");
        sound->wallHitSound = Asset<AudioClip>("t/wall.wav");
        root->SetActive(true);
        Frame(1);  // Start
    }
    // Each frame is a fixed 1/60 s, so 3 frames are 0.05 s, 30 are half a second and 60 a full
    // one.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine->Frame(1.0 / 60);
    }
    // Returns copies in the order they were traced, so the result outlives a later trace.clear().
    // It is empty when nothing matched, so back() needs a line known to be there.
    std::vector<platform::Trace::Line> Events(const std::string& ev) const {
        std::vector<platform::Trace::Line> out;
        for (auto& l : trace)
            if (l["ev"] == ev) out.push_back(l);
        return out;
    }
};

// Every case runs its own SetUp and TearDown inside the pair gtest already calls, so both must
// bear being called twice in a row.
TEST_F(SoundManagerTest, StoredSwitchesAnyValueButZeroIsOn) {
    struct Case {
        std::optional<int> stored;
        bool on;
    };
    // The absent case has to come first: the store keeps its values between rounds, and once a
    // case has written the three keys they are never absent again.
    for (Case c : {Case{std::nullopt, true}, Case{1, true}, Case{2, true}, Case{-3, true}, Case{0, false}}) {
        SetUp();
        if (c.stored) {
            settings.SetInt(DataStrings::musicVolume, *c.stored);
            settings.SetInt(DataStrings::sfxVolume, *c.stored);
            settings.SetInt(DataStrings::vibrations, *c.stored);
        }
        Build();
        std::string what = c.stored ? std::to_string(*c.stored) : "absent";
        EXPECT_EQ(sound->musicVolume, c.on ? 1 : 0) << what;
        EXPECT_EQ(sound->sfxVolume, c.on ? 1 : 0) << what;
        EXPECT_EQ(sound->vibration, c.on) << what;
        EXPECT_EQ(music->isPlaying(), c.on) << what;
        // The marker is the reverse of the switch: it shows while the music is off.
        EXPECT_EQ(musicMute->activeSelf(), !c.on) << what;
        EXPECT_EQ(sfxMute->activeSelf(), !c.on) << what;
        EXPECT_EQ(vibrationMute->activeSelf(), !c.on) << what;
        TearDown();
    }
}

TEST_F(SoundManagerTest, TogglesReadAndWriteTheStoredValue) {
    settings.SetInt(DataStrings::musicVolume, 2);
    settings.SetInt(DataStrings::sfxVolume, 2);
    settings.SetInt(DataStrings::vibrations, 2);
    Build();
    // A stored 2 counts as on, so the first toggle must write 0, and the next one writes 1 rather
    // than bringing the 2 back.
    sound->SwitchMusicVolume();
    sound->SwitchSFXVolume();
    sound->SwitchVibration();
    EXPECT_EQ(settings.GetInt(DataStrings::musicVolume, -1), 0);
    EXPECT_EQ(settings.GetInt(DataStrings::sfxVolume, -1), 0);
    EXPECT_EQ(settings.GetInt(DataStrings::vibrations, -1), 0);
    EXPECT_TRUE(musicMute->activeSelf() && sfxMute->activeSelf() && vibrationMute->activeSelf());
    EXPECT_EQ(sound->sfxVolume, 0);
    EXPECT_FALSE(sound->vibration);
    // The stored value decides, not the field: a field changed behind the manager's back is ignored.
    sound->sfxVolume = 1;
    // The store holds 0 and the field 1. Going by the store turns effects on and writes 1; going
    // by the field would write 0 again.
    sound->SwitchSFXVolume();
    EXPECT_EQ(settings.GetInt(DataStrings::sfxVolume, -1), 1);
    EXPECT_FALSE(sfxMute->activeSelf());
    sound->SwitchVibration();
    EXPECT_TRUE(sound->vibration);
    EXPECT_FALSE(vibrationMute->activeSelf());
}

TEST_F(SoundManagerTest, MusicOffStopsAtOnceAndOnRestartsFromTheBeginning) {
    Build();
    Frame(30);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_GT(music->playbackTime(), 0.4);
    sound->SwitchMusicVolume();
    EXPECT_FALSE(music->isPlaying()) << "stopped in the same call";
    EXPECT_EQ(sound->musicVolume, 0);
    Frame(5);
    sound->SwitchMusicVolume();
    EXPECT_TRUE(music->isPlaying());
    // Read before another frame runs, since a single frame would already move the time off 0.
    EXPECT_EQ(music->playbackTime(), 0.0);
    auto events = Events("music");
    // The first line comes from Build, where the music starts by itself; the two toggles add the
    // others.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["music"], "on");
    EXPECT_EQ(events[1]["music"], "off");
    EXPECT_EQ(events[2]["music"], "on");
}

TEST_F(SoundManagerTest, EnemyHitsClimbInACombosWindowAndStartOverAfterAPause) {
    Build();
    Frame(30);  // the last-played times start at 0: a sound in the first 0.2 s counts as a repeat
    sound->PlayEnemyHitSound();
    // Copied at once, because all effects share one source and the next sound overwrites its
    // pitch.
    float first = effects->pitch;
    Frame(6);  // 0.1 s
    sound->PlayEnemyHitSound();
    float second = effects->pitch;
    // Half a second is past the 0.2 s window, so the third hit is step 0 again; the 0.1 s before
    // the second hit was inside it and gave step 1.
    Frame(30);  // 0.5 s
    sound->PlayEnemyHitSound();
    EXPECT_FLOAT_EQ(first, 1.0f);
    EXPECT_FLOAT_EQ(second, 1.1f);
    EXPECT_FLOAT_EQ(effects->pitch, 1.0f);
    EXPECT_EQ(sound->enemyCombo, 0);
    // Many hits at once stop at the top of the range.
    for (int i = 0; i < 20; ++i) sound->PlayEnemyHitSound();
    // Twenty more steps of 0.1 would reach 3.0 without the limit.
    EXPECT_FLOAT_EQ(effects->pitch, 1.5f);
}

TEST_F(SoundManagerTest, EveryEntrySetsItsVolumeAndPitch) {
    Build();
    struct Entry {
        const char* name;
        void (SoundManager::*play)();
        const char* clip;
        float volume;   // < 0: left as it was
        float pitchAt;  // the pitch of the 8th sound of a burst (combo step 7)
    };
    // At step 7 a full step per hit gives 1.7, held at 1.5 for enemy and ally. The slower climbs
    // stay below the top: wall and item 1.14, hoop 1.0875, spike 1.1.
    const float min = 1.0f, step = 0.1f;
    const Entry entries[] = {
        {"wall", &SoundManager::PlayWallHitSound, "t/wall.wav", 1.0f, min + step * 7 / 5},
        {"enemy", &SoundManager::PlayEnemyHitSound, "t/enemy.wav", 1.0f, 1.5f},
        {"hoop", &SoundManager::PlayHoopHitEnemySound, "t/hoop.wav", 0.2f, min + step * 7 * 0.125f},
        {"spike", &SoundManager::PlayHoopHitSpikeSound, "t/hoop.wav", 0.3f, min + step * 7 / 7},
        {"item", &SoundManager::PlayItemCollectSound, "t/item.wav", 0.02f, min + step * 7 / 5},
        {"ally", &SoundManager::PlayAllySound, "t/ally.wav", 1.0f, 1.5f},
    };
    for (const Entry& e : entries) {
        // The pause ends any running combo, so each burst starts at step 0 and its 8th sound is
        // step 7.
        Frame(30);
        // No entry in the table uses 0.7, so finding the expected volume afterwards shows that the
        // call set it.
        effects->volume = 0.7f;
        trace.clear();
        SoundManager* manager = sound;  // GCC 12's UBSan misreads a member-pointer call on a fixture member
        for (int i = 0; i < 8; ++i) (manager->*(e.play))();
        EXPECT_NEAR(effects->pitch, e.pitchAt, 1e-5) << e.name;
        EXPECT_FLOAT_EQ(effects->volume, e.volume < 0 ? 0.7f : e.volume) << e.name;
        auto sounds = Events("sound");
        ASSERT_EQ(sounds.size(), 8u) << e.name;
        EXPECT_EQ(sounds[0]["clip"], e.clip);
        EXPECT_NEAR(sounds[0]["pitch"].get<double>(), min, 1e-6) << e.name;
    }
    // The ally burst left the pitch at 1.5. PlayClip has no combo: it puts the pitch back to 1.0
    // and takes its volume from the argument.
    sound->PlayClip(Asset<AudioClip>("t/ally.wav"), 0.4f);
    EXPECT_FLOAT_EQ(effects->pitch, 1.0f);
    EXPECT_FLOAT_EQ(effects->volume, 0.4f);
}

// A wall or boulder hit after a coin pickup was played at the pickup's 0.02 and could not be heard.
TEST_F(SoundManagerTest, TheWallHitPlaysAtFullVolumeAfterAPickup) {
    Build();
    sound->PlayItemCollectSound();
    Frame(30);
    sound->PlayWallHitSound();
    EXPECT_FLOAT_EQ(effects->volume, 1.0f);
    EXPECT_NEAR(Events("sound").back()["volume"].get<double>(), 1.0, 1e-6);
}

// The feedback sounds: each its clip at its own volume and pitch 1, a trace line when it plays, none
// when it is skipped; two of one kind never closer than 0.05 s of real time (so also in the pause's
// crawl), kinds independent of each other, the haptic following its sound.
TEST_F(SoundManagerTest, FeedbackSoundsAreSpacedByKindAndCarryTheirHaptic) {
    for (const char* name : {"t/lost.wav", "t/fail.wav", "t/click.wav", "t/buy.wav", "t/coin.wav"})
        platform::Clips::Add(name, std::make_shared<AudioClip>());
    Build();
    // Assigned after the manager has started, so these clips must be looked up when a sound plays,
    // not kept from the start.
    sound->memberLost = Asset<AudioClip>("t/lost.wav");
    sound->levelFail = Asset<AudioClip>("t/fail.wav");
    sound->buttonClick = Asset<AudioClip>("t/click.wav");
    sound->purchase = Asset<AudioClip>("t/buy.wav");
    sound->coinArrive = Asset<AudioClip>("t/coin.wav");
    struct Entry {
        void (SoundManager::*play)();
        const char* clip;
        std::optional<int> haptic;  // the HapticTypes played with it
    };
    const Entry entries[] = {
        {&SoundManager::PlayMemberLostSound, "t/lost.wav", 5},
        {&SoundManager::PlayLevelFailSound, "t/fail.wav", std::nullopt},
        {&SoundManager::PlayButtonSound, "t/click.wav", std::nullopt},
        {&SoundManager::PlayPurchaseSound, "t/buy.wav", 6},
        {&SoundManager::PlayCoinArriveSound, "t/coin.wav", 4},
    };
    SoundManager* manager = sound;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.clip);
        trace.clear();
        Haptics::ClearPlayed();
        // Stands for what a combo and a coin pickup leave on the shared source; a feedback sound
        // that did not set both would inherit them.
        effects->pitch = 1.3f;
        effects->volume = 0.02f;
        (manager->*(e.play))();
        ASSERT_EQ(Events("sound").size(), 1u);
        EXPECT_EQ(Events("sound")[0]["clip"], e.clip);
        EXPECT_EQ(effects->pitch, 1.0f);
        EXPECT_GT(effects->volume, 0.4f) << "its own volume, not the one the last effect left";
        (manager->*(e.play))();  // the same frame
        Frame(2);                // 0.033 s
        (manager->*(e.play))();
        EXPECT_EQ(Events("sound").size(), 1u);
        // Two frames plus this one make 0.05 s, and a gap of just that length has to count as long
        // enough.
        Frame(1);  // 0.05 s after the first
        (manager->*(e.play))();
        EXPECT_EQ(Events("sound").size(), 2u);
        // Only the two calls that sounded may vibrate, so a purchase gives 6, 6 and the level-fail
        // sound nothing; the two skipped calls add no haptic.
        const std::vector<int> one = e.haptic ? std::vector<int>{*e.haptic} : std::vector<int>{};
        std::vector<int> two = one;
        two.insert(two.end(), one.begin(), one.end());
        EXPECT_EQ(Haptics::Played(), two);
    }
    // Every kind keeps its own clock: right after the coin sound above, the other kinds still play.
    trace.clear();
    // The coin is the last entry of the table and sounded in this very frame, so this call is
    // skipped and only the other two make a line.
    sound->PlayCoinArriveSound();
    sound->PlayMemberLostSound();
    sound->PlayButtonSound();
    EXPECT_EQ(Events("sound").size(), 2u);
    // The pause's time scale crawls game time, not the gap: menu buttons sound at every press.
    engine->SetTimeScale(0.01f);
    trace.clear();
    for (int i = 0; i < 3; ++i) {
        // Six frames are 0.1 s of real time but only 0.001 s of game time at this scale. A gap
        // measured in game time would swallow these presses.
        Frame(6);
        sound->PlayButtonSound();
    }
    EXPECT_EQ(Events("sound").size(), 3u);
}

TEST_F(SoundManagerTest, TenBoulderHitsRiseByTwoHundredthsEach) {
    Build();
    Frame(30);
    std::vector<float> pitches;
    for (int i = 0; i < 10; ++i) {
        sound->PlayWallHitSound();
        pitches.push_back(effects->pitch);
        // The combo runs on from the latest hit, not the first: the ten hits span 0.45 s, yet each
        // is only 0.05 s after the one before. The tenth is at 1.18.
        Frame(3);  // 0.05 s
    }
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(pitches[i], 1.0f + 0.02f * i, 1e-5) << i;
}

TEST_F(SoundManagerTest, WithEffectsOffClipsPlaySilentlyCombosAdvanceAndHapticsFire) {
    settings.SetInt(DataStrings::sfxVolume, 0);
    Build();
    Frame(30);
    sound->PlayItemCollectSound();
    sound->PlayItemCollectSound();
    // The first pickup is step 0, so two pickups leave the counter at 1.
    EXPECT_EQ(sound->itemCollectCombo, 1);
    EXPECT_EQ(effects->oneShotCount(), 2);
    // Effects off means a volume of zero, not a skipped call, and the trace line shows that zero.
    EXPECT_EQ(Events("sound").back()["volume"], 0.0);
    EXPECT_EQ(Haptics::Played(), (std::vector<int>{4, 4}));
}

TEST_F(SoundManagerTest, AFadeCalledTwiceRunsOnceAndDisablesTheSource) {
    Build();
    sound->FadeOutMainMusic(2.0f);
    Frame(30);
    sound->FadeOutMainMusic(2.0f);  // restarts from full volume
    size_t routines = engine->routineCount();
    // The second call must replace the first routine; two running together would both write the
    // volume.
    EXPECT_EQ(routines, 1u);
    Frame(60);
    // One second into a two-second fade is half volume. Had the second call not started over, 1.5
    // s would have passed and the volume would be about 0.25.
    EXPECT_NEAR(music->volume, 0.5f, 0.02f);
    Frame(60);
    EXPECT_LE(music->volume, 0.0f);
    EXPECT_TRUE(music->enabled()) << "disabled on the frame after the volume reached 0";
    Frame(1);
    EXPECT_FALSE(music->enabled());
    EXPECT_FALSE(music->isPlaying());
    // ResetMusicVolume leaves a disabled source alone; PlayMainMusic brings it back.
    sound->ResetMusicVolume();
    EXPECT_FALSE(music->enabled());
    EXPECT_EQ(music->volume, 1.0f);
    // Lowered again so that the full volume below can only come from PlayMainMusic.
    music->volume = 0.3f;
    sound->PlayMainMusic();
    EXPECT_TRUE(music->enabled());
    EXPECT_EQ(music->volume, 1.0f);
    EXPECT_TRUE(music->isPlaying());
    auto fades = Events("music");
    // Each call writes its own line, the one that restarts the fade included.
    EXPECT_EQ(std::count_if(fades.begin(), fades.end(), [](auto& l) { return l["music"] == "fade"; }), 2);
}

TEST_F(SoundManagerTest, ResetStopsARunningFade) {
    Build();
    sound->FadeOutMainMusic(1.0f);
    Frame(30);
    sound->ResetMusicVolume();
    EXPECT_EQ(music->volume, 1.0f);
    // One and a half seconds, well past the end of the one-second fade: a routine still alive
    // would have lowered the volume and disabled the source by now.
    Frame(90);
    EXPECT_EQ(music->volume, 1.0f);
    EXPECT_TRUE(music->enabled());
}

TEST_F(SoundManagerTest, VibrationOffSilencesTheManagerButNotUtilVibrate) {
    settings.SetInt(DataStrings::vibrations, 0);
    Build();
    sound->PlayVibration(HapticTypes::Warning);
    sound->VibrateOnUIClick();
    // The first click never vibrates anyway, so it takes a second one to show that the switch is
    // what keeps it silent.
    sound->VibrateOnUIClick();
    sound->PlayEnemyHitSound();
    EXPECT_TRUE(Haptics::Played().empty());
    // This goes straight to Haptics without passing the manager, so neither the switch nor the
    // manager's trace line applies.
    Util::Vibrate(HapticTypes::Success);
    EXPECT_EQ(Haptics::Played(), (std::vector<int>{1}));
    EXPECT_TRUE(Events("haptic").empty()) << "the trace's haptic line is the manager's";
}

TEST_F(SoundManagerTest, TheFirstInterfaceClickNeverVibrates) {
    Build();
    sound->VibrateOnUIClick();
    EXPECT_TRUE(Haptics::Played().empty());
    sound->VibrateOnUIClick();
    sound->PlayVibration(HapticTypes::Failure);
    EXPECT_EQ(Haptics::Played(), (std::vector<int>{0, 3}));
    // The swallowed first click leaves no trace line either, so the two lines match the two
    // haptics played.
    ASSERT_EQ(Events("haptic").size(), 2u);
    EXPECT_EQ(Events("haptic")[0]["kind"], "Selection");
}

TEST_F(SoundManagerTest, AMissingPieceSkipsTheRestOfTheSoundSwitchesButNotVibration) {
    Build("MusicMute");
    EXPECT_EQ(sound->musicVolume, 0);
    EXPECT_EQ(sound->sfxVolume, 0) << "the effects switch comes after the music marker";
    EXPECT_FALSE(music->isPlaying());
    EXPECT_TRUE(sound->vibration);
    // A second round in the same test needs a fresh engine and manager, since Build wires a scene
    // only once.
    TearDown();
    SetUp();
    Build("Music");
    // The music switch is read before the source is needed, so it is already 1 when the missing
    // source ends the sound setup; the effects switch is not reached and stays 0.
    EXPECT_EQ(sound->musicVolume, 1);
    EXPECT_EQ(sound->sfxVolume, 0);
    EXPECT_TRUE(sound->vibration);
    sound->PlayEnemyHitSound();  // and nothing breaks without the source
    sound->FadeOutMainMusic(1.0f);
    // 70 frames run past the one-second fade, so every step of it, its end included, has to cope
    // with the missing source.
    Frame(70);
}

}  // namespace
}  // namespace game
