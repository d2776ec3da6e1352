#pragma once
// Names of the resource check's data files, relative to every root (package, sandbox, web), and
// the suffixes of the temporary files written next to a target.

#include <string_view>

namespace Vela::Scence::Launch {

struct UpdateFileNames {
    static constexpr std::string_view Ver = "ver.txt";            // resource version, free text
    static constexpr std::string_view Files = "files.txt";        // complete list of resource files
    static constexpr std::string_view BaseFile = "baseFile.txt";  // subset a split package carries
    static constexpr std::string_view Full = "full.txt";          // empty marker of the full state
    static constexpr std::string_view BaseZip = "base.zip";       // kept for the scripts only
    static constexpr std::string_view DownFile = "downfile.txt";  // files fetched on demand
    static constexpr std::string_view ResPath = "resPath.txt";    // asset path table

    static constexpr std::string_view TempSuffix = ".tmp";               // safe write of a list file
    static constexpr std::string_view AsyncDownloadSuffix = ".AsyncDL";  // partial queued download
    static constexpr std::string_view SyncDownloadSuffix = ".SDL";       // partial single download
};

}  // namespace Vela::Scence::Launch
