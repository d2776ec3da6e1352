#pragma once
// A window that carries an argument text in and a result text out: on destruction the result
// callback gets `m_CBStr` (empty unless the script set one), then the window's OnDestroy runs.

#include <string>

#include "lua/View/LuaWindow.h"

namespace Vela::Common::View {

class LuaAlert : public LuaWindow {
public:
    static constexpr std::string_view kTypeName = "LuaAlert";
    using ResultCallback = Engine::Callback<void(std::string)>;

    std::string m_InitStr;
    std::string m_CBStr;

    void initAlert(std::string pArg, ResultCallback pCB) {
        m_InitStr = std::move(pArg);
        m_CB = std::move(pCB);
    }
    void SetCBStr(std::string pStr) { m_CBStr = std::move(pStr); }
    const std::string& GetAlertArg() const { return m_InitStr; }

    void OnDestroy() override;

private:
    ResultCallback m_CB;
};

}  // namespace Vela::Common::View
