#pragma once
// The on-screen log viewer of development builds, opened by drawing circles on the screen.
// Headless: it keeps the recent log lines and its opening gesture setting.

#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"

namespace Vela::Engine {

class LogViewer : public Component {
public:
    static constexpr std::string_view kTypeName = "LogViewer";

    // Circles the user has to draw to open the viewer.
    int numOfCircleToShow = 2;
    int maxLines = 500;

    const std::deque<std::string>& Lines() const { return m_lines; }

    void OnCreate() override;
    void OnDestroy() override;


private:
    Log::ListenerId m_listener = 0;
    std::deque<std::string> m_lines;
};

}  // namespace Vela::Engine
