#pragma once
// Blocking FTP transfers for the scripts' file services and crash-log uploads. Callable from any
// thread: each call makes its own libcurl handle and touches no engine object.
//
// Downloads take ftp, http and https URLs; uploads take ftp (a store of the bytes at the URL's
// path) and http(s) (a POST of the bytes as application/octet-stream, which is how crash reports
// reach the update server). The account is sent to ftp URLs only, never to an http server.
// Every transfer ends after `timeoutSeconds` at the latest, and a download larger than
// `maxDownloadBytes` fails instead of growing without bound.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::Tool {

struct FtpOptions {
    std::string user;
    std::string password;
    double timeoutSeconds = 30;
    std::uint64_t maxDownloadBytes = 16ull * 1024 * 1024;
};

class FtpTransfer {
public:
    // The file's bytes; the failure names the URL (without credentials) and the reason.
    static Engine::Result<std::vector<std::uint8_t>> Download(std::string_view url, const FtpOptions& options);
    static Engine::Status Upload(std::string_view url, std::span<const std::uint8_t> data, const FtpOptions& options);
};

}  // namespace Vela::Tool
