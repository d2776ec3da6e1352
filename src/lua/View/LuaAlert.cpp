/*
 * Empties the stored result callback before calling it, so a repeated destruction reports nothing.
 */
#include "lua/View/LuaAlert.h"

namespace Vela::Common::View {

void LuaAlert::OnDestroy() {
    if (m_CB) {
        ResultCallback callback = std::move(m_CB);
        m_CB.Reset();
        callback(m_CBStr);
    }
    LuaWindow::OnDestroy();
}

}  // namespace Vela::Common::View
