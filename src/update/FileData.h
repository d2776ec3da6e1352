#pragma once
// One file the download queue fetches, and the callback its requests wait on.

#include <cstdint>
#include <functional>
#include <string>

namespace Vela {

// Called once per request with the outcome and, for a failure, its text (may be empty).
using DownloadDone = std::function<void(bool success, const std::string& error)>;

struct FileData {
    FileData(std::string url, std::string localPath, DownloadDone action)
        : url(std::move(url)), localPath(std::move(localPath)), action(std::move(action)) {}

    std::string url;
    std::string localPath;  // the final sandbox path
    DownloadDone action;    // the callbacks of every request this transfer serves, in request order
    std::int64_t size = 0;  // for callers; the queue does not use it
    std::string md5;        // the MD5 the file must have (lower-case hex), or empty: not checked

    // Adds the callback of another request for the same file after those already here.
    void Chain(DownloadDone next);
};

}  // namespace Vela
