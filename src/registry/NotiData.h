#pragma once
// A notification: its name and one value of any type (empty when it carries none).

#include <any>
#include <string>

namespace Vela {

struct NotiData {
    std::string evName;
    std::any evParam;
};

}  // namespace Vela
