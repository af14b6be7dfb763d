// The crowd roster: removals from the end, falls, copies, the count label and its pulse, the score and
// the floating texts, the cap, and the level failing when the roster runs empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "game/crowd/ally_char_controller.h"
#include "game/crowd/floating_text.h"
#include "platform/pool/object_pool.h"
#include "platform/render/particle_system.h"
#include "platform/render/text_mesh.h"
#include "platform/runtime/time.h"
#include "tests/game/crowd/crowd_fixture.h"

namespace {

using crowdtest::CrowdTest;

class RosterTest : public CrowdTest {
protected:
    // [main, A, B]: two waiting allies that joined.
    void LoadMainAB() {
        LoadCrowd(Level(), crowdtest::Player("Blue", 2));
        a = Find("Player/Crowd/Follower_0")->GetComponent<game::AllyCharController>();
        b = Find("Player/Crowd/Follower_1")->GetComponent<game::AllyCharController>();
        StartRun();
        player().AddAlly(a);
        player().AddAlly(b);
        RunSeconds(0.5);
        ASSERT_EQ(player().GetAllyCount(), 3);
        ASSERT_EQ(Label(), "3");
        trace.clear();
    }
    game::AllyCharController* a = nullptr;
    game::AllyCharController* b = nullptr;
};

TEST_F(RosterTest, RemovalsTakeTheLastMembersAndAnEmptyRosterFailsTheLevel) {
    struct Case {
        int count;
        int left;
        bool fails;
    };
    for (Case c : {Case{1, 2, false}, Case{3, 0, true}, Case{4, 0, true}}) {
        SCOPED_TRACE(c.count);
        LoadMainAB();
        platform::Ref<game::AllyCharController> refA = a, refB = b;
        const int score = player().crowd().score;
        player().RemoveAlly(nullptr, c.count);
        Frame();
        EXPECT_EQ(player().GetAllyCount(), c.left);
        EXPECT_FALSE(refB);  // destroyed at the end of the frame
        EXPECT_EQ(static_cast<bool>(refA), c.left >= 2);
        EXPECT_EQ(Failed(), c.fails);
        EXPECT_EQ(player().crowd().score, score - c.count);
        EXPECT_EQ(Floats(), std::vector<std::string>{"-" + std::to_string(c.count)});
        EXPECT_EQ(Events("fail").size(), c.fails ? 1u : 0u);
        RunSeconds(0.3);
        if (!c.fails) {
            EXPECT_EQ(Label(), std::to_string(c.left));
        }
        // The label holder is hidden once the level failed, and the runner stands.
        EXPECT_EQ(LabelHolder()->gameObject()->activeSelf(), !c.fails);
        EXPECT_EQ(player().motion().move, !c.fails);
    }
}

TEST_F(RosterTest, ANamedMemberLeavesInPlaceAndTheLastOneIsDestroyed) {
    LoadMainAB();
    platform::Ref<game::AllyCharController> refB = b;
    const glm::vec3 where = a->transform()->position();
    player().RemoveAlly(a, 1);
    EXPECT_EQ(a->transform()->position(), where);  // the caller decides what becomes of it
    Frame();
    ASSERT_EQ(player().GetAllyCount(), 1);
    EXPECT_EQ(Member(0), player().crowd().mainChar.Get());
    EXPECT_FALSE(refB);
    EXPECT_EQ(Floats(), std::vector<std::string>{"-1"});
}

TEST_F(RosterTest, DroppedMembersFallFromTheFrontAsBodiesAndVanishTwoSecondsAfterTheirDrop) {
    LoadMainAB();
    platform::Ref<game::AllyCharController> main = player().crowd().mainChar;
    const int score = player().crowd().score;
    player().DropAllies(1);  // B
    RunSeconds(0.5);
    const glm::vec3 front = main->transform()->position();
    player().DropAllies(5);  // A, then the main character, then the level fails
    EXPECT_TRUE(Failed());
    EXPECT_EQ(player().GetAllyCount(), 0);
    EXPECT_EQ(player().crowd().score, score);  // the callers pay the score
    for (game::AllyCharController* m : {b, a, main.Get()}) {
        auto* body = m->GetComponent<platform::Rigidbody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isKinematic);
        EXPECT_TRUE(body->useGravity);
        EXPECT_EQ(m->transform()->parent(), nullptr);
        EXPECT_EQ(m->lastTrigger(), "Death");
        EXPECT_EQ(m->GetComponent<platform::SkinnedMeshRenderer>()->sharedMaterial()->name, "DeadPlayer");
    }
    // Each starts at most 0.4 to a side and behind, and never more than 0.3 ahead, of the front.
    const glm::vec3 off = main->transform()->position() - front;
    EXPECT_LE(std::abs(off.x), 0.41f);
    EXPECT_LE(off.z, 0.31f);
    platform::Ref<game::AllyCharController> refA = a, refB = b;
    RunSeconds(1.55);  // B dropped 2.05 s ago, A 1.55 s ago
    EXPECT_FALSE(refB);
    EXPECT_TRUE(refA);
    RunSeconds(0.5);
    EXPECT_FALSE(refA);
    EXPECT_FALSE(main);
}

TEST_F(RosterTest, AMemberAlreadyInTheRosterDoesNotJoinAgain) {
    LoadMainAB();
    const int score = player().crowd().score;
    player().AddAlly(a);
    player().AddAlly(player().crowd().mainChar.Get());
    EXPECT_EQ(player().GetAllyCount(), 3);
    EXPECT_EQ(player().crowd().score, score);
    EXPECT_TRUE(Floats().empty());
}

TEST_F(RosterTest, CopiesOfTheMainCharacterJoinAtItsPlaceAndTheLabelCountsUp) {
    LoadCrowd(Level(), crowdtest::Player("Blue", 1));
    auto* f = Find("Player/Crowd/Follower_0")->GetComponent<game::AllyCharController>();
    player().AddAlly(f);
    RunSeconds(0.5);
    trace.clear();
    const int score = player().crowd().score;
    player().AddAlly(3);
    ASSERT_EQ(player().GetAllyCount(), 5);
    EXPECT_EQ(player().crowd().score, score + 3);
    EXPECT_EQ(Floats(), std::vector<std::string>{"+3"});
    platform::Transform* main = player().crowd().mainChar->transform();
    for (int i = 2; i < 5; ++i) {
        game::AllyCharController* copy = Member(i);
        EXPECT_EQ(copy->transform()->parent(), main->parent());
        EXPECT_EQ(copy->transform()->localPosition(), main->localPosition());
        EXPECT_EQ(copy->color, "Blue");
        EXPECT_FALSE(copy->GetComponent<platform::Collider>()->enabled());
        EXPECT_EQ(copy->lastTrigger(), "Run");
    }
    EXPECT_TRUE(player().crowd().mainChar->GetComponent<platform::Collider>()->enabled());
    // The label counts 2 .. 5 within 0.2 s.
    std::vector<std::string> shown;
    for (int i = 0; i < 14; ++i) {
        Frame();
        if (shown.empty() || shown.back() != Label()) shown.push_back(Label());
    }
    EXPECT_EQ(shown.front(), "2");
    EXPECT_EQ(shown.back(), "5");
    EXPECT_EQ(Sizes(), std::vector<int>{5});
}

TEST_F(RosterTest, TheLabelCountsToTheRosterWhileItsHolderSwellsAndSettles) {
    LoadCrowd(Level());
    GrowTo(9);
    Find("Player/CountHolder/Count")->GetComponent<platform::Text>()->text = "7";
    player().DropAllies(0);  // changes nothing, but the label follows the roster
    std::vector<std::string> shown;
    float widest = 0.0f;
    for (int i = 0; i < 12; ++i) {
        Frame();
        widest = std::max(widest, LabelHolder()->localScale().x);
        if (shown.empty() || shown.back() != Label()) shown.push_back(Label());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"7", "8", "9"}));
    EXPECT_NEAR(widest, 1.5f, 0.02f);
    RunSeconds(0.15);
    EXPECT_NEAR(LabelHolder()->localScale().x, 1.0f, 1e-4f);
}

TEST_F(RosterTest, TheCrowdNeverGrowsBeyondItsCap) {
    LoadCrowd(Level());
    StartRun();
    const int cap = game::PlayerController::kMaxCrowd;
    player().AddAlly(cap + 5);
    EXPECT_EQ(player().GetAllyCount(), cap);
    EXPECT_EQ(player().crowd().score, cap - 1);
    EXPECT_EQ(log.Count(platform::LogLevel::Warning, "full"), 1);
    player().AddAlly(1);  // a platform or a gate asking again: nothing, and no second warning
    EXPECT_EQ(player().GetAllyCount(), cap);
    EXPECT_EQ(log.Count(platform::LogLevel::Warning, "full"), 1);
}

TEST_F(RosterTest, AddingToAnEmptyRosterDoesNothing) {
    LoadCrowd(Level());
    StartRun();
    player().RemoveAlly(nullptr, 1);
    ASSERT_TRUE(Failed());
    const int score = player().crowd().score;
    player().AddAlly(2);
    EXPECT_EQ(player().GetAllyCount(), 0);
    EXPECT_EQ(player().crowd().score, score);
}

}  // namespace

namespace {

using crowdtest::json;

// Gain and loss texts and a splash, pooled as the game scene has them.
json Effects() {
    auto text = [](const std::string& name) {
        return json{{"name", name},
                    {"components",
                     {{{"type", "TextMesh"}},
                      {{"type", "FloatingText"}},
                      {{"type", "ReturnToPool"}, {"_Pool", "3DPool"}, {"_Time", 0.8}}}}};
    };
    json effects = {
        {"name", "Effects"},
        {"children",
         {{{"name", "Templates"},
           {"active", false},
           {"children",
            {text("Gain"),
             text("Loss"),
             {{"name", "Splash"},
              {"components",
               {{{"type", "ParticleSystem"}}, {{"type", "ReturnToPool"}, {"_Pool", "3DPool"}, {"_Time", 0.7}}}},
              {"children", {{{"name", "Drops"}, {"components", {{{"type", "ParticleSystem"}}}}}}}}}}},
          {{"name", "Pool"},
           {"components",
            {{{"type", "ObjectPool"},
              {"poolName", "3DPool"},
              {"items", {{{"prefab", "Effects/Templates/Gain"}, {"preload", 2}}}}}}}}}}};
    return effects;
}
json RunnerWithEffects() {
    json runner = crowdtest::Player();
    runner["components"][0]["_ScoreAnim"] = "Effects/Templates/Gain";
    runner["components"][0]["_RedScoreAnim"] = "Effects/Templates/Loss";
    runner["components"][0]["_SplashParticle"] = "Effects/Templates/Splash";
    return runner;
}

TEST_F(RosterTest, FloatingTextsAndSplashesComeFromThePoolInTheCrowdsColours) {
    LoadCrowd(Level(), RunnerWithEffects(), json::array({Effects()}));
    StartRun();
    player().motion().move = false;
    platform::ObjectPool* pool = platform::Pools::Get("3DPool");
    ASSERT_NE(pool, nullptr);
    platform::GameObject* gain = Find("Effects/Templates/Gain");
    platform::GameObject* splash = Find("Effects/Templates/Splash");
    player().AddAlly(3);
    player().OnCountDecreased(2);
    RunSeconds(0.1);
    ASSERT_EQ(pool->CopyCount(gain), 2);  // the preloaded copies, one of them out now
    EXPECT_EQ(pool->FreeCount(gain), 1);
    std::vector<std::string> shown;
    for (auto* label : engine->ActiveScene().FindObjectsOfType<platform::TextMesh>()) {
        shown.push_back(label->text);
        EXPECT_FLOAT_EQ(label->transform()->position().x, 0.5f);
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"+3", "-2"}));

    player().OnRightPlatform();
    std::vector<platform::ParticleSystem*> bursts;
    for (auto* ps : engine->ActiveScene().FindObjectsOfType<platform::ParticleSystem>()) bursts.push_back(ps);
    ASSERT_EQ(bursts.size(), 2u);  // the copy and its child
    const platform::Color blue = *game::ColorTable()->GetColorForName("Blue");
    for (auto* ps : bursts) {
        EXPECT_EQ(ps->startColor, blue);
        EXPECT_GT(ps->particleCount(), 0);
    }
    EXPECT_EQ(pool->CopyCount(splash), 1);
    RunSeconds(1.0);  // every copy back in the pool
    EXPECT_EQ(pool->FreeCount(gain), 2);
    EXPECT_EQ(pool->FreeCount(splash), 1);
    EXPECT_TRUE(engine->ActiveScene().FindObjectsOfType<platform::TextMesh>().empty());

    // A burst (a strip gives one member a tenth of a second): one text each, stacked a line apart,
    // never more than three lines of them still showing.
    for (int i = 0; i < 6; ++i) {
        player().AddAlly(1);
        RunSeconds(0.1);
    }
    std::vector<float> heights;
    for (auto* label : engine->ActiveScene().FindObjectsOfType<platform::TextMesh>())
        if (label->color.a > 0.05f) heights.push_back(label->transform()->position().y);
    std::sort(heights.begin(), heights.end());
    ASSERT_GE(heights.size(), 2u);
    EXPECT_LE(heights.size(), 3u);
    const float line = Find("Effects/Templates/Gain")->GetComponent<game::FloatingText>()->line;
    for (size_t i = 1; i < heights.size(); ++i) EXPECT_GE(heights[i] - heights[i - 1], line * 0.99f) << i;
}

// Texts stacked the plain way: each push given to every text near it at once, starting its step up and
// (at the top of the column) its early fade over. The column hands a burst's pushes over together when
// it can; what shows must be the same.
class PlainText : public platform::Component {
public:
    const game::FloatingText* like = nullptr;  // the settings
    float baseY = 0.0f, risen = 0.0f, stacked = 0.0f, alpha = 1.0f;
    int slots = 0;
    platform::Tween rise, fade, stack;

    bool Rising() const { return gameObject()->activeInHierarchy() && rise.IsActive(); }
    void Begin() {
        using platform::Tweens;
        baseY = transform()->position().y;
        rise = Tweens::Value(0.0f, like->rise, like->time, [this](float y) {
            risen = y;
            Place();
        }, this)
                   .SetEase(platform::Ease::OutQuad);
        fade = Tweens::Value(1.0f, 0.0f, like->time, [this](float a) { alpha = a; }, this).SetEase(platform::Ease::InQuad);
        Invoke(&PlainText::Off, like->time);  // as the pool takes it back
    }
    void Off() { gameObject()->SetActive(false); }
    void Push() {
        using platform::Tweens;
        ++slots;
        stack.Kill();
        stack = Tweens::Value(stacked, static_cast<float>(slots) * like->line, like->stackTime,
                              [this](float y) {
                                  stacked = y;
                                  Place();
                              }, this);
        if (slots < like->maxStack) return;
        fade.Kill();
        fade = Tweens::Value(alpha, 0.0f, like->stackTime, [this](float a) { alpha = a; }, this);
    }
    void Place() {
        glm::vec3 p = transform()->position();
        p.y = baseY + risen + stacked;
        transform()->SetPosition(p);
    }
};

// Acts from inside a frame, `early` times in its Update (before the frame's animations) and `late` times
// in its LateUpdate (after them).
class ActInFrame : public platform::Component {
public:
    std::function<void()> act;
    int early = 0, late = 0;
    void Update() override {
        for (; early > 0; --early) act();
    }
    void LateUpdate() override {
        for (; late > 0; --late) act();
    }
};

TEST_F(RosterTest, BurstsOfTextsStackAsIfEveryPushWereGivenAtOnce) {
    LoadCrowd(Level(), RunnerWithEffects(), json::array({Effects()}));
    StartRun();
    const auto* like = Find("Effects/Templates/Loss")->GetComponent<game::FloatingText>();
    platform::Transform* label = Find("Player/CountHolder/Count")->transform();
    std::vector<PlainText*> plain;
    auto show = [&] {
        const glm::vec3 at = label->position();
        player().OnCountDecreased(1);
        platform::GameObject* o = engine->ActiveScene().CreateObject("Plain");
        o->transform()->SetPosition({0.5f, at.y, at.z});
        std::erase_if(plain, [](PlainText* p) { return !p->Rising(); });
        for (PlainText* p : plain)
            if (std::fabs(p->transform()->position().z - at.z) < 3.0f) p->Push();
        auto* p = o->AddComponent<PlainText>();
        p->like = like;
        p->Begin();
        plain.push_back(p);
    };
    auto* inFrame = engine->ActiveScene().CreateObject("Shows")->AddComponent<ActInFrame>();
    inFrame->act = show;
    // (depth, height, opacity) of every text showing, the game's and the plain ones.
    using Seen = std::vector<std::array<float, 3>>;
    auto seen = [&](bool game) {
        Seen out;
        if (game) {
            for (auto* f : engine->ActiveScene().FindObjectsOfType<game::FloatingText>())
                if (f->gameObject()->activeInHierarchy())
                    out.push_back({f->transform()->position().z, f->transform()->position().y,
                                   f->GetComponent<platform::TextMesh>()->color.a});
        } else {
            for (auto* p : engine->ActiveScene().FindObjectsOfType<PlainText>())
                if (p->gameObject()->activeInHierarchy())
                    out.push_back({p->transform()->position().z, p->transform()->position().y, p->alpha});
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    // Bursts before the frame's animations, after them and between frames, a text a frame, and (with
    // the runner 5 units a second on) bursts more and less than a reach from texts still rising.
    bool stacked = false, fadedEarly = false;
    for (int frame = 1; frame <= 120; ++frame) {
        inFrame->early = frame == 1 ? 5 : frame == 2 ? 3 : frame == 4 ? 2 : (frame >= 6 && frame <= 14) ? 1
                         : (frame == 44 || frame == 50 || frame == 90) ? 4 : 0;
        inFrame->late = frame == 4 || frame == 10 || frame == 47 ? 1 : frame == 20 ? 3 : 0;
        if (frame == 3 || frame == 50) show();
        Frame();
        const Seen game = seen(true), ref = seen(false);
        ASSERT_EQ(game.size(), ref.size()) << frame;
        for (size_t i = 0; i < game.size(); ++i) {
            ASSERT_EQ(game[i], ref[i]) << "frame " << frame << ", text " << i;
            stacked |= game[i][1] - label->position().y > like->rise + like->line;
            fadedEarly |= game[i][2] == 0.0f;  // an ordinary fade reaches 0 as the text goes
        }
    }
    EXPECT_TRUE(stacked);
    EXPECT_TRUE(fadedEarly);
}

// Every loss and gain starts a counter on the count label and a pulse of its holder. Driven side by side
// with counters and pulses that all run to their end, the label and the holder read the same each frame.
TEST_F(RosterTest, TheCountLabelAndItsPulseReadAsIfEveryCounterAndPulseRanToItsEnd) {
    LoadCrowd(Level());
    StartRun();
    GrowTo(80);
    platform::Text* label = Find("Player/CountHolder/Count")->GetComponent<platform::Text>();
    platform::Transform* holder = LabelHolder();
    platform::GameObject* shadow = engine->ActiveScene().CreateObject("ShadowHolder");
    shadow->transform()->SetLocalScale(holder->localScale());
    const glm::vec3 rest = holder->localScale();
    auto* shadowLabel = engine->ActiveScene().CreateObject("Shadow", shadow->transform())->AddComponent<platform::Text>();
    shadowLabel->text = label->text;
    auto drop = [&] {
        player().DropAllies(1);
        using platform::Tweens;
        const int shown = std::stoi(shadowLabel->text);
        Tweens::Count(shown, player().GetAllyCount(), 0.2f, [shadowLabel](int v) { shadowLabel->text = std::to_string(v); },
                      shadowLabel);
        Tweens::NewSequence()
            .Append(Tweens::Scale(shadow->transform(), rest * 1.5f, 0.2f).SetEase(platform::Ease::InSine))
            .Append(Tweens::Scale(shadow->transform(), rest, 0.1f).SetEase(platform::Ease::OutSine));
    };
    auto* inFrame = engine->ActiveScene().CreateObject("Drops")->AddComponent<ActInFrame>();
    inFrame->act = drop;
    bool pulsed = false;
    for (int frame = 1; frame <= 60; ++frame) {
        inFrame->early = frame <= 3 ? 4 : frame == 5 || frame == 9 ? 2 : (frame >= 12 && frame <= 20) ? 1 : 0;
        inFrame->late = frame == 2 || frame == 9 || frame == 21 ? 2 : frame == 30 ? 1 : 0;
        if (frame == 4 || frame == 40) drop();
        Frame();
        ASSERT_EQ(label->text, shadowLabel->text) << frame;
        ASSERT_EQ(holder->localScale(), shadow->transform()->localScale()) << frame;
        pulsed |= holder->localScale().x > rest.x * 1.2f;
    }
    EXPECT_TRUE(pulsed);
    EXPECT_EQ(label->text, std::to_string(player().GetAllyCount()));
}

}  // namespace
