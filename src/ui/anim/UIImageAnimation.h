#pragma once
// Plays a sprite-list animation (`aniVO`) on an image, in real time (unaffected by the game's time
// scale), from frame 0 on every enable when `autoPlay` is set. Frame i shows sprite i mod count
// (a negative index wraps to a cell too); with `SetLoop` off a frame past the end stops playing.
// A frame rate of 0 or less holds the frame.

#include "ui/anim/UIAtlasAniVO.h"

class UIImageAnimation : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "UIImageAnimation";

    Vela::Engine::Ref<UIAtlasAniVO> aniVO;
    bool SetNativeSize = true;
    bool SetLoop = true;
    Vela::Engine::Ref<Vela::Engine::Image> img;
    bool autoPlay = true;
    double elapsedTime = 0;
    double startTime = 0;
    int currentFrameIndex = 0;
    bool isPlaying = false;

    void Play();
    void Pause();
    void RePlay();
    void ForceUpdate();
    void GoAndStop(int frameIndex);
    void GoAndPlay(int frameIndex);
    void GoToFrame(int frameIndex);

    void OnEnable() override { Reset(); }
    void OnUpdate() override { StepFrame(); }

private:
    void Reset();
    void StepFrame();
    double Now() const;
};
