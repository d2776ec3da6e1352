#pragma once
// Names of the notifications that background download and extraction work posts to the main
// thread (the `NotiData` record carries one of them).

#include <string_view>

namespace Vela {

struct NotiConst {
    static constexpr std::string_view kTypeName = "NotiConst";
    static constexpr std::string_view UPDATE_MESSAGE = "UpdateMessage";
    static constexpr std::string_view UPDATE_EXTRACT = "UpdateExtract";
    static constexpr std::string_view UPDATE_DOWNLOAD = "UpdateDownload";
    static constexpr std::string_view UPDATE_PROGRESS = "UpdateProgress";
};

}  // namespace Vela
