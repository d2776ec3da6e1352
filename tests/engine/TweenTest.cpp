/*
 * Drives the tween system through whole engine steps and checks the values it writes, the
 * callbacks it runs and the moment each tween ends. Most tests animate one float on a small
 * component: a tween reads it through a getter, writes it through a setter, and the test samples
 * it after each fixed step. Tweens belong to a target object, so the tests also destroy targets
 * and make callbacks throw in the middle of a run. Sequences are tested as timelines built from
 * the same fades, and the ease curves are checked on their own without an engine.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/Tweens.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;

// Something with plain values to animate, as a graphic or a canvas group has.
struct Fader : Component {
    // This name shows up in logged errors, as in "Fader on UIRoot/Panel", which a later test
    // compares exactly.
    static constexpr std::string_view kTypeName = "Fader";
    float alpha = 0;
    Color color{0, 0, 0, 0};
};

// The constant exists for its initializer, which registers the component type during static setup,
// before the tests add one to an object.
const bool kTypes = AddTestTypes([](TypeRegistry& registry) { registry.Add<Fader, Component>(); });

// Members are initialized in order, after the base fixture: the object must exist before the
// component is added to it. The raw component pointer is usable just as long as the object lives.
class TweenTest : public EngineTest {
protected:
    Ref<SceneObject> object = SceneObject::Create("Panel", SceneObject::Create("UIRoot"));
    Fader* fader = object->AddComponent<Fader>().Get();

    // The component itself is the tween's target, so destroying it also ends the tween whose
    // lambdas hold the raw pointer. The pointer is copied into a local so that the lambdas capture
    // it and not the fixture.
    Tween Fade(float to, float seconds) {
        Fader* f = fader;
        return Tweens::To(Ref<Object>(f), std::function<float()>([f] { return f->alpha; }),
                          std::function<void(float)>([f](float a) { f->alpha = a; }), to, seconds);
    }
    // The faded value after each of `frames` steps of `seconds`.
    std::vector<float> Trace(int frames, double seconds = 0.25) {
        std::vector<float> values;
        for (int i = 0; i < frames; ++i) {
            engine->Step(seconds);
            values.push_back(fader->alpha);
        }
        return values;
    }
};

TEST_F(TweenTest, ValuesFollowTheEaseAtChosenMoments) {
    Fade(8, 1);
    // Without a chosen ease the fade is linear, 8 x 0.25 = 2 per step, and the first step after
    // creation already counts. The fifth step shows that the end value stays.
    EXPECT_THAT(Trace(5), ElementsAre(2, 4, 6, 8, 8));

    fader->alpha = 0;
    Tween eased = Fade(10, 1).SetEase(Ease::OutQuad);
    // OutQuad is 1 - (1 - t)^2: at t = 0.25 that is 0.4375, at 0.5 it is 0.75, each times 10.
    EXPECT_THAT(Trace(2), ElementsAre(FloatNear(4.375f, 1e-5f), FloatNear(7.5f, 1e-5f)));
    EXPECT_TRUE(eased.IsPlaying());
    Trace(2);
    EXPECT_EQ(fader->alpha, 10);
    EXPECT_FALSE(eased.IsActive()) << "the handle is inert once the tween ended";
    EXPECT_EQ(engine->Tweening().Count(), 0u);
}

TEST_F(TweenTest, TransformShortcutsMoveScaleAndTurnTheShortWay) {
    object->GetTransform().SetLocalPosition({0, 0, 0});
    Tweens::MoveTo(object, {4, 0, 0}, 1);
    Tweens::ScaleTo(object, {3, 3, 3}, 1);
    // 270 degrees about y is a quarter turn the other way.
    Tweens::LocalRotateTo(object, glm::vec3(0, 270, 0), 1);
    // Two steps are half of the second, so position and scale stand midway: 0 to 4 gives 2, and 1
    // to 3 gives 2.
    Trace(2);
    const Transform& t = object->GetTransform();
    EXPECT_FLOAT_EQ(t.Position().x, 2);
    EXPECT_FLOAT_EQ(t.LocalScale().y, 2);
    const glm::vec3 forward = t.Forward();
    // Halfway along the short way is -45 degrees, so forward is (-0.707, 0, 0.707). The long way
    // would be at 135 degrees and flip both signs.
    EXPECT_NEAR(forward.x, -std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(forward.z, std::sqrt(0.5f), 1e-4f);
}

TEST_F(TweenTest, ADelayHoldsTheStartAndARelativeEndCountsFromTheValueThenHeld) {
    Fade(4, 1).SetDelay(0.5).SetRelative();
    engine->Step(0.25);
    fader->alpha = 10;  // changed while the tween waits: the start value is taken after the delay
    // The delay ends exactly at the first of these steps, where the start value 10 is taken and
    // the relative end becomes 10 + 4 = 14. A start taken at creation would have headed for 4.
    EXPECT_THAT(Trace(3), ElementsAre(10, 11, 12));
    EXPECT_THAT(Trace(3), ElementsAre(13, 14, 14));
}

TEST_F(TweenTest, LoopsRestartOrYoyo) {
    struct Case {
        LoopType type;
        std::vector<float> values;
    };
    const Case cases[] = {
        {LoopType::Restart, {2, 4, 2, 4, 4, 4}},
        {LoopType::Yoyo, {2, 4, 2, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        fader->alpha = 0;
        int completed = 0;
        // Two loops of 0.5 s end at step four, inside the six traced steps, so the callback's
        // reference to this iteration's counter is not used after it goes away. A step that lands
        // on a loop's end shows that loop's end value, hence 4 and not 0 at step two.
        Fade(4, 0.5).SetLoops(2, c.type).OnComplete([&] { ++completed; });
        EXPECT_EQ(Trace(6), c.values) << static_cast<int>(c.type);
        EXPECT_EQ(completed, 1);
    }
    fader->alpha = 0;
    Tween endless = Fade(4, 0.5).SetLoops(-1, LoopType::Yoyo);
    // Forty steps are 10 s, or 20 loops of 0.5 s; the even ones run from 4 back to 0.
    Trace(40);
    EXPECT_TRUE(endless.IsPlaying());
    endless.Kill(true);
    EXPECT_EQ(fader->alpha, 0) << "an endless yoyo completes at the end of its current (backward) loop";
}

TEST_F(TweenTest, RealTimeIgnoresTheTimeScale) {
    float real = 0;
    Fade(8, 1);
    Tweens::To(object, std::function<float()>([&] { return real; }),
               std::function<void(float)>([&](float v) { real = v; }), 8.0f, 1)
        .SetUpdateMode(UpdateMode::RealTime);
    engine->SetTimeScale(0.5);
    // The two steps make 0.5 s of real time but 0.25 s of scaled time, so the same 0 to 8 tween
    // reaches 4 in one case and 2 in the other.
    engine->StepFrames(2, 0.25);
    EXPECT_EQ(fader->alpha, 2);
    EXPECT_EQ(real, 4);
}

TEST_F(TweenTest, CompletionComesOnceAtTheEnd) {
    std::vector<float> seen;
    // The callback records the value it finds, so a completion that ran before the last write
    // would leave something other than 4 here.
    Fade(4, 0.5).OnComplete([&] { seen.push_back(fader->alpha); });
    Trace(1);
    EXPECT_TRUE(seen.empty());
    Trace(4);
    EXPECT_THAT(seen, ElementsAre(4)) << "after the end value was set, and only once";
}

TEST_F(TweenTest, KillEndsTheTweenAndWithCompleteJumpsToTheEnd) {
    int completed = 0;
    Tween plain = Fade(4, 1).OnComplete([&] { ++completed; });
    Trace(1);
    plain.Kill();
    Trace(4);
    EXPECT_EQ(fader->alpha, 1);
    EXPECT_EQ(completed, 0);

    Tween finished = Fade(9, 1).OnComplete([&] { ++completed; });
    // No step has run yet: Kill(true) itself writes the end value and calls OnComplete before it
    // returns, whereas the plain Kill() above left the value at 1.
    finished.Kill(true);
    EXPECT_EQ(fader->alpha, 9);
    EXPECT_EQ(completed, 1);
    finished.Kill(true);
    EXPECT_EQ(completed, 1) << "a handle of an ended tween does nothing";
}

TEST_F(TweenTest, DestroyingTheTargetEndsItsTweensWithoutCallbacks) {
    int calls = 0;
    Ref<SceneObject> child = SceneObject::Create("Child", object);
    Tween moving = Tweens::LocalMoveTo(child, {1, 1, 1}, 1).OnComplete([&] { ++calls; });
    Tween fading = Fade(1, 1).OnUpdate([&] { ++calls; }).OnComplete([&] { ++calls; });
    Tween other = Tweens::ScaleTo(SceneObject::Create("Other"), {2, 2, 2}, 1);
    engine->Destroy(object);  // the component's tween goes with it, and the child's with the child
    // Destroy() takes effect after the tweens of this step have run, so OnUpdate is still called
    // once. One remaining tween is then counted, the one on the unrelated object.
    engine->Step(0.25);
    EXPECT_EQ(calls, 1) << "only the update before the destroy";
    EXPECT_FALSE(moving.IsActive());
    EXPECT_FALSE(fading.IsActive());
    EXPECT_TRUE(other.IsActive());
    EXPECT_EQ(engine->Tweening().Count(), 1u);
    // Two more seconds pass the end of every tween made here, so a completion wrongly kept for a
    // destroyed target would show up in the count.
    engine->StepFrames(8, 0.25);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, ATargetMayBeDestroyedInItsOwnUpdate) {
    int completed = 0;
    Tween tween = Tweens::LocalMoveTo(object, {1, 0, 0}, 1);
    // The callback destroys the target while the tweens are being updated, which must end both the
    // running tween and the second one on the same object without disturbing the update.
    tween.OnUpdate([&] { engine->DestroyImmediate(object); }).OnComplete([&] { ++completed; });
    Tween second = Tweens::ScaleTo(object, {2, 2, 2}, 1);
    engine->Step(0.25);
    EXPECT_FALSE(object);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(second.IsActive());
    engine->StepFrames(5, 0.25);
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, FailingCallbacksAreLoggedWithTheTargetAndTheTweenGoesOn) {
    LogCapture capture;
    int completed = 0;
    // An exception from OnUpdate is logged and the tween carries on to its completion, but one
    // from a setter ends the tween without calling OnComplete.
    Fade(4, 0.5).OnUpdate([] { throw std::runtime_error("boom"); }).OnComplete([&] { ++completed; });
    Tweens::To(object, std::function<float()>([] { return 0.0f; }),
               std::function<void(float)>([](float) { throw std::runtime_error("no setter"); }), 1.0f, 1)
        .OnComplete([&] { ++completed; });
    Trace(3);
    EXPECT_EQ(fader->alpha, 4);
    EXPECT_EQ(completed, 1) << "the tween with a failing setter ended at its first step";
    // The 0.5 s fade updates twice and so logs twice, with the setter's single failure from the
    // first step in between. A component target is named with its type and object path, a scene
    // object by its path alone.
    EXPECT_THAT(capture.Messages(LogLevel::Error),
                ElementsAre("tween OnUpdate failed: boom (Fader on UIRoot/Panel)",
                            "tween failed: no setter (UIRoot/Panel)",
                            "tween OnUpdate failed: boom (Fader on UIRoot/Panel)"));
}

TEST_F(TweenTest, ANullTargetMakesNoTween) {
    LogCapture capture;
    Tween none = Tweens::MoveTo(Ref<SceneObject>(), {1, 1, 1}, 1);
    EXPECT_FALSE(none.IsActive());
    // Setters and Kill() can still be chained on a handle without a tween; they have no effect, so
    // callers need not test the target first.
    none.SetLoops(3).Kill(true);
    EXPECT_TRUE(capture.Contains("tween not made: its target is null or destroyed"));
}

TEST_F(TweenTest, SequencesPlaceTweensIntervalsAndCallbacksOnOneTimeline) {
    std::vector<std::string> events;
    Fader* second = SceneObject::Create("Second")->AddComponent<Fader>().Get();
    auto fadeOf = [](Fader* f, float to, float seconds) {
        return Tweens::To(Ref<Object>(f), std::function<float()>([f] { return f->alpha; }),
                          std::function<void(float)>([f](float a) { f->alpha = a; }), to, seconds);
    };
    Sequence sequence = Tweens::Sequence();
    // Join() starts its part together with the one appended before it. The next Append then goes
    // after the longer of the two, which is why the interval begins at 1 and not at 0.5.
    sequence.AppendCallback([&] { events.push_back("start"); })
        .Append(Fade(4, 0.5).OnComplete([&] { events.push_back("first done"); }))  // 0 .. 0.5
        .Join(fadeOf(second, 2, 1))                                                // 0 .. 1
        .AppendInterval(0.5)                                                       // 1 .. 1.5
        .AppendCallback([&] { events.push_back("after pause"); })                  // 1.5
        .Append(Fade(0, 0.5));                                                     // 1.5 .. 2
    sequence.OnComplete([&] { events.push_back("done"); });
    std::vector<std::pair<float, float>> values;
    for (int i = 0; i < 9; ++i) {
        engine->Step(0.25);
        values.emplace_back(fader->alpha, second->alpha);
    }
    // One pair per quarter second. The last fade goes from 4 to 0, although the value was 0 when
    // that fade was created, so a part reads its start value when its turn comes.
    EXPECT_THAT(values, ElementsAre(std::pair(2.0f, 0.5f), std::pair(4.0f, 1.0f), std::pair(4.0f, 1.5f),
                                    std::pair(4.0f, 2.0f), std::pair(4.0f, 2.0f), std::pair(4.0f, 2.0f),
                                    std::pair(2.0f, 2.0f), std::pair(0.0f, 2.0f), std::pair(0.0f, 2.0f)));
    EXPECT_THAT(events, ElementsAre("start", "first done", "after pause", "done"));
    EXPECT_FALSE(sequence.IsActive());
}

TEST_F(TweenTest, ASequenceLoopsReplayItsPartsFromTheirStart) {
    std::vector<std::string> events;
    Sequence sequence = Tweens::Sequence();
    sequence.Append(Fade(4, 0.5))
        .AppendCallback([&] { events.push_back("end"); })
        .SetLoops(2, LoopType::Restart);
    sequence.OnComplete([&] { events.push_back("done"); });
    // The second loop gives 2, 4 again: the part replays from its original start of 0 and not from
    // the 4 it had reached. The callback at the loop's end runs in both loops.
    EXPECT_THAT(Trace(5), ElementsAre(2, 4, 2, 4, 4));
    EXPECT_THAT(events, ElementsAre("end", "end", "done"));

    events.clear();
    fader->alpha = 0;
    Sequence yoyo = Tweens::Sequence();
    yoyo.Append(Fade(4, 0.5)).AppendCallback([&] { events.push_back("end"); }).SetLoops(2, LoopType::Yoyo);
    EXPECT_THAT(Trace(5), ElementsAre(2, 4, 2, 0, 0));
    EXPECT_THAT(events, ElementsAre("end")) << "the turn is at the callback's moment: passed once";
}

TEST_F(TweenTest, KillingASequenceEndsItsParts) {
    Tween part = Fade(4, 1);
    Sequence sequence = Tweens::Sequence();
    sequence.Append(part);
    Trace(1);
    sequence.Kill();
    // The handle of the appended tween follows the sequence, so the value stays at the 1 it
    // reached after one step.
    EXPECT_FALSE(part.IsActive());
    Trace(4);
    EXPECT_EQ(fader->alpha, 1);
    // An endless part has no end at which anything could follow, so appending one throws.
    EXPECT_THROW(Tweens::Sequence().Append(Fade(1, 1).SetLoops(-1)), std::logic_error);
}

TEST_F(TweenTest, PauseHoldsTheTweenUntilPlay) {
    Tween tween = Fade(4, 1);
    Trace(1);
    tween.Pause();
    EXPECT_FALSE(tween.IsPlaying());
    Trace(4);
    EXPECT_EQ(fader->alpha, 1);
    // The four paused steps do not count toward the second: the fade goes on from 1 to 2, 3 and 4.
    tween.Play();
    EXPECT_THAT(Trace(3), ElementsAre(2, 3, 4));
}

// Evaluate() needs no engine, hence the plain TEST. The midpoints in the table mirror each other:
// each Out value is 1 minus its In value, such as 0.125 and 0.875 for the cubics, and each InOut
// curve passes through 0.5.
TEST(EaseTest, CurvesStartAtZeroEndAtOneAndFollowTheirFormulas) {
    struct Case {
        Ease ease;
        float half;  // value at 0.5
    };
    const Case cases[] = {
        {Ease::Linear, 0.5f},       {Ease::InSine, 0.29289322f},   {Ease::OutSine, 0.70710677f},
        {Ease::InOutSine, 0.5f},    {Ease::InQuad, 0.25f},         {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},    {Ease::InCubic, 0.125f},       {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f},   {Ease::InQuart, 0.0625f},      {Ease::OutQuart, 0.9375f},
        {Ease::InOutQuart, 0.5f},   {Ease::InExpo, 0.03125f},      {Ease::OutExpo, 0.96875f},
        {Ease::InOutExpo, 0.5f},    {Ease::InBack, -0.0876975f},   {Ease::OutBack, 1.0876975f},
        {Ease::InOutBack, 0.5f},    {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
        {Ease::InOutElastic, 0.5f}, {Ease::InBounce, 0.234375f},   {Ease::OutBounce, 0.765625f},
        {Ease::InOutBounce, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        // The ends are compared exactly, which the bare exponential formula would not meet: 2^(10t
        // - 10) gives 0.03125 at 0.5 but about 0.001 at 0.
        EXPECT_EQ(Evaluate(c.ease, 0), 0.0f);
        EXPECT_EQ(Evaluate(c.ease, 1), 1.0f);
        EXPECT_NEAR(Evaluate(c.ease, 0.5f), c.half, 1e-5f);
        // Input outside 0..1 is clamped, but results are not: the Back and Elastic curves leave
        // that range on purpose, as with -0.0876975 at the midpoint of InBack.
        EXPECT_EQ(Evaluate(c.ease, -1), 0.0f);
        EXPECT_EQ(Evaluate(c.ease, 2), 1.0f);
    }
}

}  // namespace
}  // namespace Vela::Engine::Testing
