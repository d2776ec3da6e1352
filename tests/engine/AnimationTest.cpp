// Legacy animation: clips, states by name, playing with game time, wrap modes.

#include <gmock/gmock.h>

#include "EngineFixture.h"
#include "engine/animation/Animation.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;

class AnimationTest : public EngineTest {
protected:
    // The order of the calls counts: the first clip added becomes the default one. The lengths are
    // in seconds.
    Ref<Animation> MakeAnimation() {
        Ref<Animation> animation = SceneObject::Create("Hero")->AddComponent<Animation>();
        animation->AddClip({"idle", 2, WrapMode::Loop});
        animation->AddClip({"attack", 0.5f, WrapMode::Once});
        return animation;
    }
};

TEST_F(AnimationTest, TheFirstClipPlaysAutomaticallyOnTheFirstFrame) {
    Ref<Animation> animation = MakeAnimation();
    EXPECT_EQ(animation->clip, "idle");
    EXPECT_FALSE(animation->IsPlaying());
    // 30 frames of 1/60 s make 0.5 s, well inside the 2 s loop, so the time has not wrapped.
    engine->StepFrames(30, 1.0 / 60);
    EXPECT_TRUE(animation->IsPlaying("idle"));
    EXPECT_NEAR(animation->GetState("idle")->time, 0.5, 1e-4) << "the first frame starts it and counts";
    EXPECT_THAT(animation->StateNames(), ElementsAre("idle", "attack"));
}

TEST_F(AnimationTest, PlayStopsTheOthersAndAOnceClipEndsByItself) {
    Ref<Animation> animation = MakeAnimation();
    // Must be turned off before the first step, which would otherwise start "idle".
    animation->playAutomatically = false;
    engine->StepFrames(2);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_FALSE(animation->Play("missing"));
    ASSERT_TRUE(animation->Play("idle"));
    engine->StepFrames(10, 0.1);
    EXPECT_NEAR(animation->GetState("idle")->time, 1.0, 1e-4);
    ASSERT_TRUE(animation->Play("attack"));
    EXPECT_FALSE(animation->IsPlaying("idle"));
    animation->SetSpeed("attack", 0.5f);
    // At half speed the 0.5 s clip needs 1 s of game time: nine frames of 0.1 s reach 0.45, and
    // the tenth reaches the end, which stops the clip and puts its time back to 0.
    engine->StepFrames(9, 0.1);
    EXPECT_TRUE(animation->IsPlaying("attack")) << "0.45 s of clip at half speed";
    engine->StepFrames(1, 0.1);
    EXPECT_FALSE(animation->IsPlaying());
    EXPECT_EQ(animation->GetState("attack")->time, 0);
    EXPECT_FALSE(animation->GetState("missing"));
}

TEST_F(AnimationTest, AClipOfTheSameNameReplacesTheOld) {
    Ref<Animation> animation = MakeAnimation();
    animation->AddClip({"idle", 3, WrapMode::Loop});
    // The new clip takes the old one's place in the order, so "idle" remains first and the
    // default, now 3 s long.
    EXPECT_THAT(animation->StateNames(), ElementsAre("idle", "attack"));
    EXPECT_EQ(animation->DefaultClip()->length, 3);
}

}  // namespace
}  // namespace Vela::Engine::Testing
