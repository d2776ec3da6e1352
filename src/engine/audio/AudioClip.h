#pragma once
// A sound as PCM samples: interleaved floats in -1..1, read from a RIFF/WAVE file holding 8-, 16-
// or 24-bit integer or 32-bit float PCM.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Result.h"

namespace Vela::Engine {

struct PcmSound {
    int channels = 0;
    int frequency = 0;
    std::vector<float> samples;  // interleaved
};

class AudioClip : public Asset {
public:
    static constexpr std::string_view kTypeName = "AudioClip";

    // Any thread. Fails, naming the fault, for anything but a well-formed PCM wave file.
    static Result<PcmSound> ParseWave(std::string_view bytes);

    AudioClip(PcmSound sound, std::string name) : Asset(std::move(name)), m_sound(std::move(sound)) {}

    int Channels() const { return m_sound.channels; }
    int Frequency() const { return m_sound.frequency; }
    // Sample frames (one sample per channel each).
    std::int64_t Samples() const {
        return m_sound.channels ? std::int64_t(m_sound.samples.size()) / m_sound.channels : 0;
    }
    double Length() const { return m_sound.frequency ? double(Samples()) / m_sound.frequency : 0.0; }
    const std::vector<float>& Data() const { return m_sound.samples; }

private:
    PcmSound m_sound;
};

}  // namespace Vela::Engine
