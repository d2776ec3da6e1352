#pragma once
// A job for the worker-thread manager: its kind (`Key`, which selects the handler) and its values.

#include <any>
#include <string>
#include <vector>

namespace Vela {

struct ThreadEvent {
    std::string Key;
    // std::any rather than a closed variant: each job kind brings its own value types (paths,
    // byte buffers, numbers) and only its handler knows them, so the record stays open without this
    // header listing every kind. The values are moved to the worker, never shared between threads.
    std::vector<std::any> EvParams;
};

}  // namespace Vela
