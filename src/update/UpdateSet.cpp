/*
 * Adds files to the set and keeps both totals in step with it: the map takes the item first, and
 * the sums change only when it did.
 */
#include "update/UpdateSet.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"

namespace Vela::Scence::Launch {

bool UpdateSet::Add(std::string path, ResCheckLogic_UpdateDicValue item, bool newToSandbox) {
    const std::int32_t size = item.v_Size;
    if (!m_items.TryAdd(std::move(path), std::move(item))) return false;
    m_totalSize += size;
    if (newToSandbox) {
        using Limits = std::numeric_limits<std::int32_t>;
        const std::int64_t sum = std::int64_t(m_newFilesSize) + size;
        const std::int64_t clamped = std::clamp<std::int64_t>(sum, Limits::min(), Limits::max());
        // Once the sum stands at 2147483647, a further 5 bytes clamp to that same value, so
        // `clamped` equals the stored sum and no second warning is logged.
        if (clamped != sum && clamped != m_newFilesSize)  // once, not for every file after
            Engine::Log::Warning(
                "update set: the size of the new files passes the 32-bit range; it stays at " +
                std::to_string(clamped));
        m_newFilesSize = static_cast<std::int32_t>(clamped);
    }
    return true;
}

void UpdateSet::Clear() {
    m_items.clear();
    m_totalSize = 0;
    m_newFilesSize = 0;
}

}  // namespace Vela::Scence::Launch
