/*
 * Derives the frame from real time since startTime instead of counting updates, so a slow update
 * skips frames and keeps the pace. StepFrame computes the frame and GoToFrame shows it. Pause
 * saves elapsedTime and Play sets startTime back by it, so playback resumes at the same point.
 */
#include "ui/anim/UIImageAnimation.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

using namespace Vela::Engine;

double UIImageAnimation::Now() const {
    return Owner().GetEngine().RealTimeSinceStartup();
}

void UIImageAnimation::Reset() {
    currentFrameIndex = 0;
    elapsedTime = 0;
    isPlaying = autoPlay;
    startTime = Now();
}

void UIImageAnimation::ForceUpdate() {
    Reset();
    StepFrame();
}

void UIImageAnimation::StepFrame() {
    if (!isPlaying || !aniVO) return;
    const int count = aniVO->SpriteCount();
    if (!aniVO->loop && currentFrameIndex + 1 == count) return;
    elapsedTime = Now() - startTime;
    int frame = currentFrameIndex;
    if (aniVO->fps > 0) {
        // At 10 fps, 0.35 s gives frame 3.
        const double f = std::floor(elapsedTime * aniVO->fps);
        // Beyond any list: the loop wraps it, the end holds it.
        frame = f < double(INT32_MAX) ? static_cast<int>(f) : INT32_MAX;
        if (!aniVO->loop && frame >= count) frame = count - 1;
    }
    currentFrameIndex = frame;
    GoToFrame(frame);
}

void UIImageAnimation::GoToFrame(int frameIndex) {
    if (!aniVO) return;
    const int count = aniVO->SpriteCount();
    // SetLoop is separate from the record's loop flag: a looping record lets StepFrame pass the
    // end, and with SetLoop off that stops playback here.
    if (!SetLoop && frameIndex >= count) {
        isPlaying = false;
        return;
    }
    if (count == 0) return;
    Ref<Image> image = Vela::UI::ImageTarget(*this, img);
    if (!image) return;
    const int cell = ((frameIndex % count) + count) % count;
    Vela::UI::ShowSprite(*image, aniVO->sprites[std::size_t(cell)], SetNativeSize);
}

void UIImageAnimation::Play() {
    isPlaying = true;
    // Paused at 1.5 s and resumed at a clock of 20 s, startTime becomes 18.5, so the pause does
    // not count.
    startTime = Now() - elapsedTime;
}

void UIImageAnimation::Pause() {
    isPlaying = false;
    elapsedTime = Now() - startTime;
}

void UIImageAnimation::RePlay() {
    currentFrameIndex = 0;
    isPlaying = true;
    elapsedTime = 0;
    startTime = Now();
}

void UIImageAnimation::GoAndStop(int frameIndex) {
    isPlaying = false;
    GoToFrame(frameIndex);
}

void UIImageAnimation::GoAndPlay(int frameIndex) {
    currentFrameIndex = frameIndex;
    // Inverse of StepFrame's formula: frame 5 at 10 fps is 0.5 s, so the next update continues
    // from it.
    elapsedTime = aniVO && aniVO->fps > 0 ? double(frameIndex) / double(aniVO->fps) : 0;
    isPlaying = true;
    startTime = Now() - elapsedTime;
}
