#include "update/TransferThread.h"

namespace Vela::Core::Net {

TransferThread& TransferThread::Instance() {
    static TransferThread thread;
    return thread;
}

// The running transfer sees the flag and ends; the pool then drops what has not started.
TransferThread::~TransferThread() { m_stopping = true; }

}  // namespace Vela::Core::Net
