// Ending animations: kill with and without completing, by handle, by object and from inside callbacks;
// destroyed targets; scene changes.
#include <gtest/gtest.h>

#include <vector>

#include "tween_fixture.h"

namespace platform {
namespace {

TEST_F(TweenTest, KillLeavesTheValueAndCompleteJumpsToTheEnd) {
    Transform* a = MakeTransform("A");
    Transform* b = MakeTransform("B");
    int updatesA = 0, completesA = 0, updatesB = 0, completesB = 0;
    Tween ta = Tweens::MoveX(a, 1.0f, 1.0f).OnUpdate([&] { ++updatesA; }).OnComplete([&] { ++completesA; });
    Tween tb = Tweens::MoveX(b, 1.0f, 1.0f).OnUpdate([&] { ++updatesB; }).OnComplete([&] { ++completesB; });
    Run(30);
    float x = a->position().x;
    ta.Kill();
    tb.Kill(true);
    EXPECT_FALSE(ta.IsActive());
    EXPECT_FALSE(tb.IsActive());
    EXPECT_EQ(b->position().x, 1.0f);
    EXPECT_EQ(completesB, 1);
    EXPECT_EQ(updatesB, 31);  // 30 frames and the jump
    Run(40);
    EXPECT_EQ(a->position().x, x);
    EXPECT_EQ(updatesA, 30);
    EXPECT_EQ(completesA, 0);
    EXPECT_EQ(completesB, 1);
    ta.Kill(true);  // a dead handle does nothing
    EXPECT_EQ(completesA, 0);

    // Completing an endless loop finishes the loop it is in.
    Transform* c = MakeTransform("C");
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::MoveX(c, 1.0f, 0.5f)).Append(Tweens::MoveX(c, 3.0f, 0.5f));
    s.SetLoops(-1);
    int completesC = 0;
    s.OnComplete([&] { ++completesC; });
    Run(70);
    s.Complete();
    EXPECT_EQ(c->position().x, 3.0f);
    EXPECT_EQ(completesC, 1);
}

TEST_F(TweenTest, KillByObjectEndsItsAnimationsAndTheSequencesHoldingThem) {
    Transform* member = MakeTransform("Member");
    Transform* other = MakeTransform("Other");
    auto* image = member->gameObject()->AddComponent<FakeImage>();
    Sequence pulse = Tweens::NewSequence();
    pulse.AppendInterval(0.1f).Append(Tweens::Scale(member, 1.2f, 0.2f)).Append(Tweens::Scale(member, 1.0f, 0.2f));
    Tween glide = Tweens::Move(member, {0, 0, 5}, 0.5f);
    Tween fade = Tweens::Fade(image, 0.0f, 0.5f);
    Tween elsewhere = Tweens::Move(other, {0, 0, 5}, 0.5f);
    int counted = 0;
    Tween counter = Tweens::Count(
        0, 10, 0.5f, [&](int) { ++counted; }, image);
    Run(10);

    EXPECT_TRUE(Tweens::IsTweening(member));
    EXPECT_EQ(Tweens::Kill(member), 2);  // the transform's own: the glide and the pulse
    EXPECT_FALSE(pulse.IsActive());
    EXPECT_FALSE(glide.IsActive());
    EXPECT_TRUE(fade.IsActive());
    EXPECT_FALSE(Tweens::IsTweening(member));
    EXPECT_EQ(Tweens::Kill(image), 2);  // the fade, and the counter linked to it
    EXPECT_FALSE(counter.IsActive());
    EXPECT_TRUE(elsewhere.IsActive());

    // By GameObject: everything aimed at any of its components.
    Tweens::Scale(other, 2.0f, 0.5f);
    Tweens::Fade(other->gameObject()->AddComponent<FakeImage>(), 0.0f, 0.5f);
    EXPECT_EQ(Tweens::Kill(other->gameObject(), true), 3);
    EXPECT_EQ(other->position().z, 5.0f);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

// A kill by object reaches a part of a sequence inside a sequence, follows a link moved by SetLink, and
// completes what it finds in the order the animations were started, as a walk of them all would.
TEST_F(TweenTest, KillByObjectFindsNestedPartsAndMovedLinksAndCompletesInStartOrder) {
    Transform* member = MakeTransform("Member");
    Transform* first = MakeTransform("First");
    Transform* second = MakeTransform("Second");
    std::vector<int> order;
    Tweens::MoveX(member, 1.0f, 1.0f).OnComplete([&] { order.push_back(1); });
    Sequence inner = Tweens::NewSequence();
    inner.Append(Tweens::Scale(member, 2.0f, 0.5f));
    Sequence outer = Tweens::NewSequence();
    outer.AppendInterval(0.2f).Append(inner).OnComplete([&] { order.push_back(2); });
    Tween counter = Tweens::Count(
        0, 5, 1.0f, [](int) {}, first);
    counter.SetLink(second);
    Tweens::MoveY(member, 1.0f, 1.0f).OnComplete([&] { order.push_back(3); });
    Run(5);
    EXPECT_EQ(Tweens::Kill(first), 0) << "the link moved away from it";
    EXPECT_EQ(Tweens::Kill(second), 1);
    EXPECT_FALSE(counter.IsActive());
    EXPECT_TRUE(Tweens::IsTweening(member));
    EXPECT_EQ(Tweens::Kill(member, true), 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(member->localScale(), glm::vec3(2.0f));
    EXPECT_FALSE(outer.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);

    // An object made in the slot of one destroyed is not the old one: its kill ends nothing else.
    Transform* gone = MakeTransform("Gone");
    Tweens::MoveX(gone, 1.0f, 1.0f);
    Destroy(gone->gameObject());
    Run(1);
    Transform* next = MakeTransform("Next");
    Tween own = Tweens::MoveX(next, 1.0f, 1.0f);
    EXPECT_EQ(Tweens::Kill(next), 1);
    EXPECT_FALSE(own.IsActive());
}

TEST_F(TweenTest, CallbacksMayKillStartAndCompleteAnything) {
    Transform* t = MakeTransform();
    std::vector<int> order;
    Tween self;
    self = Tweens::MoveX(t, 10.0f, 1.0f).OnUpdate([&] {
        order.push_back(1);
        self.Kill();  // itself, from its own callback
    });
    Tween victim = Tweens::MoveY(t, 10.0f, 1.0f);
    Tweens::MoveZ(t, 1.0f, 0.1f).OnComplete([&] {
        order.push_back(2);
        victim.Kill(true);
        // A chain: the next animation starts from the completion, counting from this frame.
        Tweens::Count(0, 3, 0.05f, [&](int v) { order.push_back(10 + v); }).SetEase(Ease::Linear);
    });
    Run(6 + 3);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 10, 11, 12, 13}));
    EXPECT_EQ(t->position(), glm::vec3(t->position().x, 10, 1));
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, ADestroyedTargetEndsItsAnimationsSilently) {
    Transform* t = MakeTransform("Doomed");
    auto* image = Make("DoomedImage")->AddComponent<FakeImage>();
    Transform* keeper = MakeTransform("Keeper");
    int calls = 0;
    Tweens::Move(t, {1, 1, 1}, 0.5f).OnUpdate([&] { ++calls; }).OnComplete([&] { ++calls; });
    Tweens::Fade(image, 0.0f, 0.5f).OnComplete([&] { ++calls; });
    // A sequence with one part on the doomed object and one elsewhere ends as a whole.
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::MoveX(keeper, 1.0f, 0.5f)).Join(Tweens::Scale(t, 2.0f, 0.5f));
    s.AppendCallback([&] { ++calls; });
    Run(5);
    calls = 0;
    float keeperX = keeper->position().x;
    Destroy(t->gameObject());
    Destroy(image->gameObject());
    Run(1);  // removed at the end of this frame
    calls = 0;
    keeperX = keeper->position().x;
    Run(40);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(keeper->position().x, keeperX);
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, AnObjectDestroyedAtOnceInsideACallbackIsNotWrittenAfterwards) {
    Transform* t = MakeTransform("Doomed");
    Sequence s = Tweens::NewSequence();
    s.AppendCallback([&] { engine.DestroyImmediate(t->gameObject()); });
    s.Join(Tweens::MoveX(t, 1.0f, 0.5f));  // same moment, after the callback: must not touch freed memory
    s.OnComplete([] { FAIL() << "a sequence whose target died must not complete"; });
    Tween after = Tweens::Scale(t, 2.0f, 0.5f);
    Run(5);
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(after.IsActive());
}

TEST_F(TweenTest, ALinkedCounterEndsWithItsObjectAndASceneChangeEndsEverything) {
    auto* label = Make("Label")->AddComponent<FakeImage>();
    int* seen = new int(0);
    Tweens::Count(
        0, 100, 1.0f, [=](int v) { *seen = v; }, label);
    Run(10);
    int before = *seen;
    Destroy(label->gameObject());
    Run(30);
    EXPECT_LE(*seen, before + 20);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    delete seen;

    // Unlinked counters and callbacks belong to the scene that started them.
    struct Gone {};
    int calls = 0;
    Tweens::Count(0, 5, 1.0f, [&](int) { ++calls; }).OnComplete([&] { ++calls; });
    Tweens::NewSequence().AppendInterval(0.5f).AppendCallback([&] { ++calls; });
    Run(2);
    EXPECT_EQ(Tweens::ActiveCount(), 2);
    TweenSystem::Current().SceneUnloading(engine.ActiveScene());
    calls = 0;
    Run(90);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(TweenTest, RecordsAreReusedOnceTheirAnimationsEnd) {
    Transform* t = MakeTransform();
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 100; ++i) Tweens::MoveX(t, 1.0f, 0.05f);
        Sequence s = Tweens::NewSequence();
        s.Append(Tweens::Scale(t, 2.0f, 0.05f)).AppendCallback([] {});
        Run(4);
    }
    EXPECT_EQ(Tweens::ActiveCount(), 0);
    EXPECT_LE(TweenSystem::Current().pooledCount(), 103u);
}

// Ended animations stay on the list of those alive until enough have gathered to compact it: every
// count, check and walk still sees only the live ones while handles are killed and restarted among
// many others.
TEST_F(TweenTest, AnimationsKilledAndRestartedEveryFrameAmongManyLeaveTheOthersAlone) {
    std::vector<Transform*> still, restarted;
    for (int i = 0; i < 50; ++i) {
        still.push_back(MakeTransform("Still"));
        Tweens::MoveX(still.back(), 10.0f, 10.0f).SetEase(Ease::Linear);
    }
    std::vector<Tween> glides(20);
    for (int i = 0; i < 20; ++i) restarted.push_back(MakeTransform("Restarted"));
    for (int frame = 0; frame < 30; ++frame) {
        for (int i = 0; i < 20 && frame % 2 == 0; ++i) {
            glides[i].Kill();
            glides[i] = Tweens::MoveZ(restarted[i], 100.0f, 0.5f);
        }
        EXPECT_EQ(Tweens::ActiveCount(), 70);
        Run(1);
    }
    EXPECT_FALSE(Tweens::IsTweening(MakeTransform("Other")));
    EXPECT_TRUE(Tweens::IsTweening(restarted[0]));
    ExpectVec(still[0]->position(), {0.5f, 0, 0}, 1e-3f);  // 30 frames of 10 s
    EXPECT_GT(restarted[0]->position().z, 0.0f);           // a frame of its glide between restarts
    EXPECT_EQ(Tweens::Kill(restarted[0]), 1);
    EXPECT_EQ(Tweens::ActiveCount(), 69);
    EXPECT_LE(TweenSystem::Current().pooledCount(), 100u);
}

// A restart toward a new end is a kill and a fresh start, frame for frame, in the same record; what
// cannot be restarted says so and is left alone.
TEST_F(TweenTest, RestartToIsAKillAndAFreshStartInTheSameRecord) {
    Transform* fresh = MakeTransform("Fresh");
    Transform* restarted = MakeTransform("Restarted");
    Tween a = Tweens::Move(fresh, {0, 0, 1}, 0.5f), turnA = Tweens::Rotate(fresh, {0, 0, 90}, 0.5f);
    Tween b = Tweens::Move(restarted, {0, 0, 1}, 0.5f), turnB = Tweens::Rotate(restarted, {0, 0, 90}, 0.5f);
    // A value animation starts over from a given value, with its ease and its callback.
    float valueA = 0.0f, valueB = 0.0f;
    Tween countA = Tweens::Value(0.0f, 2.0f, 0.5f, [&valueA](float v) { valueA = v; }).SetEase(Ease::InQuad);
    Tween countB = Tweens::Value(0.0f, 2.0f, 0.5f, [&valueB](float v) { valueB = v; }).SetEase(Ease::InQuad);
    int wholeA = 0, wholeB = 0;  // and a counter
    Tween tallyA = Tweens::Count(0, 50, 0.5f, [&wholeA](int v) { wholeA = v; });
    Tween tallyB = Tweens::Count(0, 50, 0.5f, [&wholeB](int v) { wholeB = v; });
    for (int frame = 1; frame <= 40; ++frame) {
        if (frame % 3 == 0) {
            const glm::vec3 to(0, frame * 0.1f, frame * 0.2f);
            const glm::quat turn = EulerToQuat({0, 0, frame * 5.0f});
            a.Kill();
            turnA.Kill();
            a = Tweens::Move(fresh, to, 0.5f);
            turnA = Tweens::Rotate(fresh, turn, 0.5f);
            EXPECT_TRUE(b.RestartTo(to));
            EXPECT_TRUE(turnB.RestartTo(turn));
            countA.Kill();
            countA = Tweens::Value(valueA, frame * 0.3f, 0.5f, [&valueA](float v) { valueA = v; }).SetEase(Ease::InQuad);
            EXPECT_TRUE(countB.RestartTo(valueB, frame * 0.3f));
            tallyA.Kill();
            tallyA = Tweens::Count(wholeA, 50 + frame * 7, 0.5f, [&wholeA](int v) { wholeA = v; });
            EXPECT_TRUE(tallyB.RestartTo(wholeB, 50 + frame * 7));
        }
        Run(1);
        ASSERT_EQ(restarted->position(), fresh->position()) << frame;
        ASSERT_EQ(restarted->rotation(), fresh->rotation()) << frame;
        ASSERT_EQ(valueB, valueA) << frame;
        ASSERT_NE(valueB, 0.0f) << frame;
        ASSERT_EQ(wholeB, wholeA) << frame;
    }
    Run(31);
    EXPECT_FALSE(b.IsActive());
    EXPECT_FALSE(b.RestartTo(glm::vec3(5.0f)));  // ended
    EXPECT_FALSE(countB.RestartTo(0.0f, 1.0f));
    EXPECT_FALSE(tallyB.RestartTo(0, 1));
    EXPECT_EQ(wholeB, 50 + 39 * 7);
    const glm::vec3 rest = restarted->position();
    Run(2);
    EXPECT_EQ(restarted->position(), rest);

    Tween slide = Tweens::MoveX(restarted, 1.0f, 1.0f);
    EXPECT_FALSE(slide.RestartTo(glm::quat(1, 0, 0, 0)));  // a move has no orientation
    EXPECT_FALSE(slide.RestartTo(0.0f, 1.0f));               // nor a single value
    EXPECT_FALSE(slide.RestartTo(0, 1));                     // nor a count
    Tween part = Tweens::Scale(restarted, 2.0f, 1.0f);
    Tweens::NewSequence().Append(part);
    EXPECT_FALSE(part.RestartTo(glm::vec3(3.0f)));  // driven by its sequence
}

}  // namespace
}  // namespace platform
