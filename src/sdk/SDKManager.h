#pragma once
// Bridge to the phone's store and platform SDK. Registered at boot under "SDKManager".

#include "registry/Base.h"

namespace Vela {

class SDKManager : public Base {
public:
    static constexpr std::string_view kTypeName = "SDKManager";
};

}  // namespace Vela
