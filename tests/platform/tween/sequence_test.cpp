// Sequences: where append, join, insert, intervals and callbacks place their parts, loops that restart
// from the start state, yoyo, and the shapes the game builds (pulses, switch paths, flashes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "tween_fixture.h"

namespace platform {
namespace {

TEST_F(TweenTest, AppendJoinIntervalAndCallbacksPlaceTheirParts) {
    Transform* t = MakeTransform();
    std::vector<std::string> events;
    const long made = engine.frameCount();
    auto at = [&](const char* what) { events.push_back(what + std::to_string(engine.frameCount() - made)); };
    Sequence s = Tweens::NewSequence();
    s.AppendCallback([&] { at("begin@"); });
    s.Append(Tweens::MoveX(t, 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete([&] { at("moved@"); }));
    s.Join(Tweens::Scale(t, 2.0f, 0.25f).SetEase(Ease::Linear).OnComplete([&] { at("scaled@"); }));
    s.AppendInterval(0.25f);
    s.Append(Tweens::MoveX(t, 2.0f, 0.5f).SetEase(Ease::Linear));
    s.InsertCallback(0.6f, [&] { at("inserted@"); });
    s.AppendCallback([&] { at("end@"); });
    s.OnComplete([&] { at("complete@"); });
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
    Run(15);
    EXPECT_NEAR(t->position().x, 0.5f, 1e-4f);
    EXPECT_EQ(t->localScale(), glm::vec3(2.0f));
    Run(30);  // 0.75 s: the interval holds x at 1
    EXPECT_EQ(t->position().x, 1.0f);
    Run(15);  // 1.0 s: half way through the second move, which started from where the first ended
    EXPECT_NEAR(t->position().x, 1.5f, 1e-4f);
    Run(15);
    EXPECT_EQ(t->position().x, 2.0f);
    EXPECT_EQ(events,
              (std::vector<std::string>{"begin@1", "scaled@15", "moved@30", "inserted@36", "end@75", "complete@75"}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(TweenTest, InsertAndPrependIntervalShiftWhereThingsHappen) {
    Transform* t = MakeTransform();
    Sequence s = Tweens::NewSequence();
    s.Insert(0.5f, Tweens::MoveX(t, 1.0f, 0.5f).SetEase(Ease::Linear));
    s.Insert(0.0f, Tweens::MoveY(t, 1.0f, 0.25f).SetEase(Ease::Linear));
    s.PrependInterval(0.25f);
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
    Run(15);
    ExpectVec(t->position(), {0, 0, 0});
    Run(15);
    ExpectVec(t->position(), {0, 1, 0});
    Run(30);  // 1.0 s: the x part began at 0.75
    ExpectVec(t->position(), {0.5f, 1, 0});
}

TEST_F(TweenTest, LoopsRestartFromTheStateTheSequenceBeganIn) {
    // Two steps away from the start; every loop begins at the start again, it does not carry on.
    Transform* t = MakeTransform();
    t->SetPosition({5, 0, 0});
    Sequence s = Tweens::NewSequence();
    s.Append(Tweens::MoveX(t, 6.0f, 0.5f).SetEase(Ease::Linear));
    s.Append(Tweens::MoveX(t, 8.0f, 0.5f).SetEase(Ease::Linear));
    int completes = 0;
    s.SetLoops(3).OnComplete([&] { ++completes; });
    Run(75);  // 1.25 s: a quarter into the second loop
    EXPECT_NEAR(t->position().x, 5.5f, 1e-4f);
    Run(30);  // 1.75 s
    EXPECT_NEAR(t->position().x, 7.0f, 1e-4f);
    Run(15);  // 2 s: the third loop begins at the start
    EXPECT_EQ(t->position().x, 5.0f);
    Run(90);  // 3.5 s: over after three loops
    EXPECT_EQ(t->position().x, 8.0f);
    EXPECT_EQ(completes, 1);

    // Added turns are relative parts: each loop still starts from the first orientation.
    Transform* r = MakeTransform("R");
    Sequence turn = Tweens::NewSequence();
    turn.Append(Tweens::RotateBy(r, {0, 1, 0}, 90.0f, 0.25f));
    turn.SetLoops(3);
    Run(60);
    EXPECT_NEAR(AngleBetween(r->rotation(), EulerToQuat({0, 90, 0})), 0.0f, 0.05f);

    // A callback at the start runs once a loop.
    int starts = 0;
    Sequence again = Tweens::NewSequence();
    again.AppendCallback([&] { ++starts; });
    again.AppendInterval(0.1f);
    again.SetLoops(-1);
    Run(6 * 4);
    EXPECT_EQ(starts, 5);
    again.Kill();
}

TEST_F(TweenTest, TheEndlessPulseKilledMidwayKeepsItsScale) {
    // A mesh pulses (down 5 % and back, 0.05 s each, without end) until a count-down completes and
    // kills it without completing.
    Transform* mesh = MakeTransform("Mesh");
    mesh->SetLocalScale(glm::vec3(2.0f));
    glm::vec3 s0 = mesh->localScale();
    Sequence pulse = Tweens::NewSequence();
    pulse.Append(Tweens::Scale(mesh, s0 * 0.95f, 0.05f)).Append(Tweens::Scale(mesh, s0, 0.05f));
    pulse.SetLoops(-1);
    float smallest = 2.0f;
    Tweens::Count(10, 0, 0.28f, [&](int) { smallest = std::min(smallest, mesh->localScale().x); }).OnComplete([&] {
        pulse.Kill();
    });
    Run(17);  // 0.283 s: part way back up in the third pulse
    EXPECT_FALSE(pulse.IsActive());
    EXPECT_NEAR(smallest, 1.9f, 1e-4f);
    float kept = mesh->localScale().x;
    EXPECT_GT(kept, 1.9f);
    EXPECT_LT(kept, 2.0f);
    Run(10);
    EXPECT_EQ(mesh->localScale().x, kept);
}

TEST_F(TweenTest, ClimbPathAndTurnsAsTwoSequences) {
    // The climb: x out to the edge, y up, x back, each T/3; meanwhile wait T/3, +90 twice over T/6 each,
    // wait T/3, and the rotation is set exactly at the end.
    const float T = 0.5f;
    Transform* body = MakeTransform("Body");
    body->SetPosition({0, 4.5f, 0});
    body->SetEulerAngles({0, 0, 180});
    Sequence path = Tweens::NewSequence();
    path.Append(Tweens::MoveX(body, 1.0f, T / 3).SetEase(Ease::Linear));
    path.Append(Tweens::MoveY(body, 5.5f, T / 3).SetEase(Ease::Linear));
    path.Append(Tweens::MoveX(body, 0.0f, T / 3).SetEase(Ease::Linear));
    Sequence turn = Tweens::NewSequence();
    turn.AppendInterval(T / 3);
    turn.Append(Tweens::RotateBy(body, {0, 0, 1}, 90.0f, T / 6).SetEase(Ease::Linear));
    turn.Append(Tweens::RotateBy(body, {0, 0, 1}, 90.0f, T / 6).SetEase(Ease::Linear));
    turn.AppendInterval(T / 3);
    turn.OnComplete([&] { body->SetEulerAngles({0, 0, 0}); });
    Run(10);
    ExpectVec(body->position(), {1, 4.5f, 0});
    Run(5);
    EXPECT_NEAR(AngleBetween(body->rotation(), EulerToQuat({0, 0, 270})), 0.0f, 0.05f);
    Run(5);
    ExpectVec(body->position(), {1, 5.5f, 0});
    Run(10);
    ExpectVec(body->position(), {0, 5.5f, 0});
    EXPECT_EQ(body->eulerAngles(), glm::vec3(0, 0, 0));
    EXPECT_FALSE(turn.IsActive());
}

TEST_F(TweenTest, YoyoPlaysEverySecondLoopBackward) {
    Transform* t = MakeTransform();
    Tweens::MoveX(t, 1.0f, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    Run(45);
    EXPECT_NEAR(t->position().x, 0.5f, 1e-4f);
    Run(15);
    EXPECT_EQ(t->position().x, 0.0f);

    // A flash: opacity up and back down, without end, as one yoyo sequence.
    auto* image = Make("Flash")->AddComponent<FakeImage>();
    image->color.a = 0.0f;
    Sequence flash = Tweens::NewSequence();
    flash.Append(Tweens::Fade(image, 0.6f, 0.05f).SetEase(Ease::Linear));
    flash.Append(Tweens::Fade(image, 0.3f, 0.05f).SetEase(Ease::Linear));
    flash.SetLoops(-1, LoopType::Yoyo);
    Run(6);
    EXPECT_NEAR(image->color.a, 0.3f, 1e-5f);
    Run(3);  // back through the second part
    EXPECT_NEAR(image->color.a, 0.6f, 1e-5f);
    Run(3);
    EXPECT_NEAR(image->color.a, 0.0f, 1e-5f);
    Run(3);
    EXPECT_NEAR(image->color.a, 0.6f, 1e-5f);
}

TEST_F(TweenTest, ASequenceTakesNoPartsOnceItHasRunAndPartsAreDrivenByIt) {
    LogCapture log;
    Transform* t = MakeTransform();
    Sequence s = Tweens::NewSequence();
    Tween part = Tweens::MoveX(t, 1.0f, 0.5f);
    s.Append(part);
    s.Append(part);  // twice: refused
    Run(1);
    s.Append(Tweens::MoveY(t, 1.0f, 0.1f));  // after it ran: refused, the move runs on its own
    part.Kill();                             // a part: refused, the sequence drives it
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    EXPECT_TRUE(part.IsActive());
    Run(30);
    ExpectVec(t->position(), {1, 1, 0});
    EXPECT_FALSE(s.IsActive());
    EXPECT_FALSE(part.IsActive());

    // An empty sequence plays, changes nothing, and completes.
    int completes = 0;
    Tweens::NewSequence().OnComplete([&] { ++completes; });
    Run(1);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, ASequenceInsideASequencePlaysInItsPlace) {
    Transform* t = MakeTransform();
    Sequence inner = Tweens::NewSequence();
    inner.Append(Tweens::MoveX(t, 1.0f, 0.25f).SetEase(Ease::Linear));
    inner.Append(Tweens::MoveX(t, 0.0f, 0.25f).SetEase(Ease::Linear));
    inner.SetLoops(2);
    Sequence outer = Tweens::NewSequence();
    outer.AppendInterval(0.5f).Append(inner).Append(Tweens::MoveY(t, 1.0f, 0.5f).SetEase(Ease::Linear));
    EXPECT_FLOAT_EQ(outer.Duration(), 2.0f);
    Run(30 + 15);
    EXPECT_NEAR(t->position().x, 1.0f, 1e-4f);
    Run(30);
    EXPECT_NEAR(t->position().x, 1.0f, 1e-4f);  // second loop of the inner one
    Run(30);                                    // 1.75 s: the inner sequence is over, the rise half way
    ExpectVec(t->position(), {0, 0.5f, 0});
}

}  // namespace
}  // namespace platform
