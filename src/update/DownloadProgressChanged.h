#pragma once
// What a running transfer last reported about itself.

#include <cstdint>

namespace Vela {

struct DownloadProgressChanged {
    std::int64_t BytesReceived = 0;       // body bytes written to the partial file so far
    double SecondCount = 0;               // seconds since the transfer started
    std::int32_t ProgressPercentage = 0;  // 0..100 of the announced length; 0 when none was announced
};

}  // namespace Vela
