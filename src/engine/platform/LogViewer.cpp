#include "engine/platform/LogViewer.h"

#include "engine/core/Engine.h"

namespace Vela::Engine {

void LogViewer::OnCreate() {
    // Lines may come from any thread; they reach the list through the main-thread queue.
    auto queue = Engine::Instance().MainQueueHandle();
    Ref<LogViewer> self(this);
    m_listener = Log::AddListener([queue, self](LogLevel, std::string_view message) {
        queue->Post([self, line = std::string(message)] {
            if (LogViewer* viewer = self.Get()) {
                viewer->m_lines.push_back(line);
                while (static_cast<int>(viewer->m_lines.size()) > std::max(1, viewer->maxLines))
                    viewer->m_lines.pop_front();
            }
        });
    });
}

void LogViewer::OnDestroy() { Log::RemoveListener(m_listener); }

}  // namespace Vela::Engine
