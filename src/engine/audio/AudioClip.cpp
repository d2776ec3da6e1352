/*
 * Turns the bytes of a wave file into interleaved float samples. ParseWave walks the chunks,
 * noting the format and where the samples lie, checks both once the walk is over, and then
 * converts sample by sample.
 */
#include "engine/audio/AudioClip.h"

#include <cstring>

namespace Vela::Engine {
namespace {

std::uint32_t Le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

}  // namespace

Result<PcmSound> AudioClip::ParseWave(std::string_view bytes) {
    auto fail = [](const std::string& why) { return Failure{"not a usable wave file: " + why}; };
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return fail("no RIFF/WAVE header");
    int format = 0, channels = 0, bits = 0;
    std::uint32_t frequency = 0;
    const unsigned char* samples = nullptr;
    std::size_t sampleBytes = 0;
    // Chunks start after the 12-byte RIFF/WAVE header; ids other than the two handled here are
    // skipped.
    std::size_t at = 12;
    while (bytes.size() - at >= 8) {
        const std::string_view id = bytes.substr(at, 4);
        const std::size_t size = Le(data + at + 4, 4);
        at += 8;
        if (size > bytes.size() - at) return fail("chunk \"" + std::string(id) + "\" runs past the end");
        if (id == "fmt ") {
            if (size < 16) return fail("its format chunk is too short");
            format = int(Le(data + at, 2));
            channels = int(Le(data + at + 2, 2));
            frequency = Le(data + at + 4, 4);
            bits = int(Le(data + at + 14, 2));
        } else if (id == "data") {
            samples = data + at;
            sampleBytes = size;
        }
        // Chunks are padded to an even length, so one of 5 bytes takes 6. If the pad byte is
        // absent at the end, `at` passes the size, and the break stops the loop's unsigned
        // subtraction from wrapping.
        at += size + (size & 1);
        if (at > bytes.size()) break;
    }
    if (format == 0) return fail("it has no format chunk");
    if (!samples) return fail("it has no data chunk");
    const bool integer = format == 1 && (bits == 8 || bits == 16 || bits == 24);
    const bool floating = format == 3 && bits == 32;
    if (!integer && !floating)
        return fail("format " + std::to_string(format) + " with " + std::to_string(bits) +
                    " bits is not PCM");
    if (channels < 1 || channels > 8) return fail(std::to_string(channels) + " channels");
    if (frequency < 1 || frequency > 384000) return fail("a rate of " + std::to_string(frequency) + " Hz");
    const std::size_t width = std::size_t(bits / 8);
    PcmSound sound;
    sound.channels = channels;
    sound.frequency = int(frequency);
    // Drops an incomplete last frame: 10 bytes of 16-bit stereo are 5 samples, which gives 2
    // frames or 4 samples.
    const std::size_t count = sampleBytes / width / std::size_t(channels) * std::size_t(channels);
    sound.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* s = samples + i * width;
        float v = 0;
        if (floating) {
            std::memcpy(&v, s, 4);
        } else if (bits == 8) {
            // 8-bit samples are unsigned with silence at 128: 0 gives -1 and 255 gives about
            // 0.992.
            v = (float(s[0]) - 128.0f) / 128.0f;
        } else if (bits == 16) {
            v = float(std::int16_t(Le(s, 2))) / 32768.0f;
        } else {
            // Shifting up and back down copies the 24-bit sign into the top byte: 00 00 80 becomes
            // -8388608, which gives -1.
            std::int32_t x = std::int32_t(Le(s, 3) << 8) >> 8;
            v = float(x) / 8388608.0f;
        }
        sound.samples[i] = v;
    }
    return sound;
}

}  // namespace Vela::Engine
