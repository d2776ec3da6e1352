// The headless particle system: its clock and particle count follow play, pause and stop.

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "SceneFixture.h"

namespace Vela::Testing {
namespace {

class ParticleSystemTest : public SceneFixture {
protected:
    // The object stays inactive while the component is added and configured, so playOnAwake
    // already has its value when the last SetActive wakes the system. With 10 particles a second
    // that live 2 s, the count levels off at 20.
    Ref<ParticleSystem> MakeSystem(bool playOnAwake = true) {
        Ref<SceneObject> object = SceneObject::Create("Sparks");
        object->SetActive(false);
        Ref<ParticleSystem> system = object->AddComponent<ParticleSystem>();
        system->playOnAwake = playOnAwake;
        system->emissionRate = 10;
        system->startLifetime = 2;
        object->SetActive(true);
        return system;
    }
};

TEST_F(ParticleSystemTest, TimeAndParticlesAdvanceOnlyWhilePlaying) {
    Ref<ParticleSystem> system = MakeSystem();
    EXPECT_TRUE(system->IsPlaying()) << "plays on awake";
    // 30 frames of 1/60 s make 0.5 s, and 0.5 s at 10 a second gives 5 particles.
    engine->StepFrames(30, 1.0 / 60);  // 0.5 s
    EXPECT_NEAR(system->Time(), 0.5, 1e-9);
    EXPECT_EQ(system->ParticleCount(), 5);

    system->Pause();
    EXPECT_TRUE(system->IsPaused());
    EXPECT_FALSE(system->IsPlaying());
    engine->StepFrames(60, 1.0 / 60);
    EXPECT_NEAR(system->Time(), 0.5, 1e-9) << "a paused system keeps its time";
    EXPECT_EQ(system->ParticleCount(), 5) << "and its particles";

    system->Play();
    // The paused second does not count, so the clock goes from 0.5 s to 2.5 s. By then 25
    // particles have been emitted, and the 5 older than 2 s are gone.
    engine->StepFrames(120, 1.0 / 60);  // now 2.5 s: those of the first 0.5 s have died
    EXPECT_NEAR(system->Time(), 2.5, 1e-6);
    EXPECT_EQ(system->ParticleCount(), 20) << "rate × lifetime once the first have died";

    // Unlike Pause, Stop resets the clock and removes the living particles at once, without a
    // frame in between.
    system->Stop();
    EXPECT_TRUE(system->IsStopped());
    EXPECT_EQ(system->Time(), 0);
    EXPECT_EQ(system->ParticleCount(), 0);
    engine->StepFrames(10);
    EXPECT_EQ(system->Time(), 0);

    system->Play();
    engine->StepFrames(6, 1.0 / 60);
    EXPECT_NEAR(system->Time(), 0.1, 1e-9) << "a stopped system starts again from zero";
}

TEST_F(ParticleSystemTest, WithoutPlayOnAwakeItWaitsAndAOneShotStopsByItself) {
    Ref<ParticleSystem> system = MakeSystem(false);
    engine->StepFrames(10);
    EXPECT_TRUE(system->IsStopped());
    EXPECT_EQ(system->Time(), 0);

    system->looping = false;
    system->duration = 1;
    system->maxParticles = 4;
    system->Play();
    // Half a second would emit 5 particles; the limit of 4 holds the last one back.
    engine->StepFrames(30, 1.0 / 60);
    EXPECT_EQ(system->ParticleCount(), 4) << "capped at maxParticles";
    engine->StepFrames(120, 1.0 / 60);  // 2.5 s: emission ended at 1 s, the last die at 3 s
    EXPECT_TRUE(system->IsPlaying());
    // These frames bring the clock to 3.5 s, past the 3 s at which a one-shot of 1 s with a
    // lifetime of 2 s ends.
    engine->StepFrames(60, 1.0 / 60);
    EXPECT_TRUE(system->IsStopped()) << "duration plus lifetime over";
    EXPECT_EQ(system->ParticleCount(), 0);
}

TEST_F(ParticleSystemTest, AnInfiniteLifetimeKeepsEveryParticleAndABrokenOneKeepsNone) {
    struct Case {
        float lifetime;
        int alive;  // after 1 s at 10 a second
    };
    // In one second 10 particles are emitted. An infinite lifetime keeps all 10, a lifetime of 0.5
    // s leaves the 5 youngest, and NaN or a negative lifetime leaves none.
    for (const Case c : {Case{std::numeric_limits<float>::infinity(), 10}, Case{0.5f, 5},
                         Case{std::nanf(""), 0}, Case{-1, 0}}) {
        Ref<ParticleSystem> system = MakeSystem();
        system->startLifetime = c.lifetime;
        engine->StepFrames(60, 1.0 / 60);
        EXPECT_EQ(system->ParticleCount(), c.alive) << c.lifetime;
        // Each case removes its object, so no system from an earlier case is stepped along with
        // the next one.
        engine->DestroyImmediate(system->OwnerRef());
    }
}

TEST_F(ParticleSystemTest, AnInactiveSystemDoesNotAdvance) {
    Ref<ParticleSystem> system = MakeSystem();
    // Deactivation comes before the first frame, so the clock is still 0. It holds the system
    // still without changing its state, which is why IsPlaying stays true.
    system->Owner().SetActive(false);
    engine->StepFrames(30);
    EXPECT_EQ(system->Time(), 0);
    EXPECT_TRUE(system->IsPlaying());
}

TEST_F(ParticleSystemTest, TheStartDelayHoldsEmissionBackAndEmissionCanBeOff) {
    Ref<ParticleSystem> system = MakeSystem();
    system->looping = false;
    system->duration = 1;
    system->startDelay = 0.5f;
    engine->StepFrames(30, 1.0 / 60);  // 0.5 s: the delay
    EXPECT_EQ(system->ParticleCount(), 0);
    engine->StepFrames(30, 1.0 / 60);  // 1 s: half a second of emission
    EXPECT_EQ(system->ParticleCount(), 5);
    engine->StepFrames(120, 1.0 / 60);  // 3 s: delay, duration and lifetime not yet over
    EXPECT_TRUE(system->IsPlaying());
    // The end is due at 0.5 + 1 + 2 = 3.5 s. The 31st frame goes one past that mark, so rounding
    // in the summed frame times cannot decide the result.
    engine->StepFrames(31, 1.0 / 60);
    EXPECT_TRUE(system->IsStopped()) << "delay plus duration plus lifetime over";

    Ref<ParticleSystem> quiet = MakeSystem();
    // Switching emission off does not stop the system: it keeps playing with no particles.
    quiet->emissionEnabled = false;
    engine->StepFrames(60, 1.0 / 60);
    EXPECT_TRUE(quiet->IsPlaying());
    EXPECT_EQ(quiet->ParticleCount(), 0);
}

}  // namespace
}  // namespace Vela::Testing
