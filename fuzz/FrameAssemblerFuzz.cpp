// Game-server frames in arbitrary pieces: the first bytes choose where the stream is cut, the rest
// is the stream. Whatever the cuts, the assembler hands back the same frames (and the same
// refusal) as for the whole stream at once, never allocates past its bound, and every frame it
// hands back either becomes a record of the stated size or is refused as too short.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "net/FrameCodec.h"
#include "net/ProtoMsg.h"

namespace {

constexpr std::int32_t kMaxFrame = 1 << 16;

struct Outcome {
    std::vector<std::vector<std::uint8_t>> frames;
    bool refused = false;
    std::string error;
};

Outcome Assemble(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> cuts) {
    Core::Net::FrameAssembler assembler(kMaxFrame);
    Core::Net::ProtoMsg record;
    Outcome out;
    const auto onFrame = [&](std::span<const std::uint8_t> frame, std::int32_t packSize) {
        if (static_cast<std::size_t>(packSize) != frame.size()) __builtin_trap();
        out.frames.emplace_back(frame.begin(), frame.end());
        try {
            record.SetProtoMsg(frame, packSize);
            if (record.size != packSize - 6 || record.Bytes.size() != static_cast<std::size_t>(record.size))
                __builtin_trap();
        } catch (const std::length_error&) {
            if (packSize >= 6) __builtin_trap();
        }
    };
    std::size_t at = 0;
    std::size_t cut = 0;
    while (at < stream.size() && !out.refused) {
        // Each cut byte is a piece length of 1..256; without cuts the rest goes at once.
        const std::size_t piece = cut < cuts.size() ? std::size_t(cuts[cut++]) + 1 : stream.size() - at;
        const std::size_t take = std::min(piece, stream.size() - at);
        out.refused = !assembler.Feed(stream.subspan(at, take), onFrame, out.error);
        at += take;
    }
    if (assembler.BufferSize() > static_cast<std::size_t>(kMaxFrame) && assembler.BufferSize() > 128) __builtin_trap();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Vela::Fuzz::QuietLog();
    if (size == 0) return 0;
    const std::size_t cutCount = std::min<std::size_t>(data[0], size - 1);
    const std::span<const std::uint8_t> cuts(data + 1, cutCount);
    const std::span<const std::uint8_t> stream(data + 1 + cutCount, size - 1 - cutCount);

    const Outcome pieces = Assemble(stream, cuts);
    const Outcome whole = Assemble(stream, {});
    if (pieces.frames != whole.frames || pieces.refused != whole.refused || pieces.error != whole.error)
        __builtin_trap();
    return 0;
}
