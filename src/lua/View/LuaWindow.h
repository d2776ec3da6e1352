#pragma once
// A UI window driven by a script module: the global table named after the window's object with
// every "(Clone)" removed. It gets Awake(widget list, object list, component) on creation, then
// OnEnable, Start, Update (with `m_IsNeedUpdate`), OnDisable and OnDestroy with no arguments; a
// missing function logs module + "." + function + " 不存在". After-update moments go to the
// late-update callback as for an item.

#include <string>

#include "lua/View/LuaItem.h"

namespace Vela::Common::View {

class LuaWindow : public LuaItem {
public:
    static constexpr std::string_view kTypeName = "LuaWindow";

    bool m_IsFullWin = false;
    std::string m_WinName;

    bool IsFullWin() const { return m_IsFullWin; }

    void OnCreate() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;
    void OnDestroy() override;

protected:
    void CallModule(const char* function);
};

}  // namespace Vela::Common::View
