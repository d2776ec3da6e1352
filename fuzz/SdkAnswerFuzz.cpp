// The store SDK's answers (JSON from the phone side) and the simulated SDK's answers file. A
// decoded answer's login token must be hidden in what the log shows.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "sdk/SDKData.h"
#include "sdk/SimulatedSdkAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Vela::Fuzz::QuietLog();
    const std::string_view text = Vela::Fuzz::Text(data, size);

    std::string error;
    const auto answer = Vela::SDKData::Decode(text, error);
    if (!answer && error.empty()) __builtin_trap();
    const std::string shown = Vela::SDKData::WithoutToken(text);
    if (answer && !answer->token.empty()) {
        const auto hidden = Vela::SDKData::Decode(shown, error);
        if (!hidden || hidden->token != "***") __builtin_trap();
    }

    const auto answers = Vela::Sdk::SimulatedSdkAnswers::Parse(text);
    if (!answers && answers.Error().empty()) __builtin_trap();
    if (answers && (answers->delayFrames < 1 || answers->delayFrames > Vela::Sdk::SimulatedSdkAnswers::kMaxDelayFrames))
        __builtin_trap();
    return 0;
}
