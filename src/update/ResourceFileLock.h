#pragma once
// The process-wide lock held while a resource file is written into the sandbox, so writers on
// different threads (an unpack of level files, the resource manager's downloads on demand) never
// write one file at the same time. It guards the writing of whole files only; hold it for one
// file's write and nothing else.

#include <mutex>

namespace Vela {

inline std::mutex& ResourceFileWriteMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace Vela
