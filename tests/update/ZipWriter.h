#pragma once
// Writes zip archives with any entry names and contents, including the ones the client must refuse
// ("../x", "/x"), so tests can build the archives a server or an attacker could send.

#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace Vela::Testing {

struct ZipEntry {
    std::string name;  // a name ending in "/" is a folder entry
    std::string content;
};

// False when libzip refused something; the test then fails on its own checks.
inline bool WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) return false;
    for (const ZipEntry& entry : entries) {
        zip_int64_t index;
        if (entry.name.ends_with('/')) {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip keeps the buffer until zip_close; the entries outlive it.
            zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
            if (index < 0 && source) zip_source_free(source);
        }
        if (index < 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

// The entry names of an archive, in archive order; empty when it cannot be opened.
inline std::vector<std::string> ZipEntryNames(const std::filesystem::path& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    std::vector<std::string> names;
    if (!archive) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW));
    zip_discard(archive);
    return names;
}

}  // namespace Vela::Testing
