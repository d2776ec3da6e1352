/*
 * Reads, writes, searches and copies whole files, turning failures into log lines. GetUTF8Text
 * builds on GetBytes, both save calls end in one atomic write, and Copy and CopyDirectory share
 * the routine that copies a single file. Folder listings are sorted before they are used, so
 * results do not depend on the order in which the file system returns entries. Searches and tree
 * copies look at the entry itself and not at what a link points to.
 */
#include "util/FileHelper.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"
#include "engine/ui/text/Utf8.h"

namespace Vela::Tool {

namespace fs = std::filesystem;
using Engine::Log;
using Engine::PathForLog;

namespace {

// A file-name pattern of "*" (any run, also empty) and "?" (one byte); other bytes match themselves.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
    size_t n = 0, p = 0, starAt = std::string_view::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::string_view::npos) {
            // On a mismatch the last star takes one more byte and matching resumes just after it.
            // For "aab" against "*ab", the star first takes nothing and the second "a" fails
            // against "b"; it then takes one "a" and the remaining "ab" fits.
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // The name is used up, so whatever is left of the pattern may only have been stars: "a" fits
    // "a*" but not "a?".
    return p == pattern.size();
}

std::string Slashed(const fs::path& path) {
    std::string text = path.generic_string();
    // Where the backslash is not a path separator, generic_string leaves it as it is, so it is
    // replaced here as well.
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

void Save(std::string_view bytes, const std::string& path) {
    const Engine::Status written = Engine::WriteFileAtomic(path, bytes);
    if (!written) Log::Error("saveBytesError:" + written.Error());
}

// Looks at the link itself, so a link to a folder does not count as one. A path that is missing or
// cannot be examined gives false.
bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(path, error));
}

// Copies one regular file over whatever file is at `target`.
bool CopyOneFile(const fs::path& source, const fs::path& target) {
    std::error_code error;
    if (fs::is_directory(target, error)) {
        Log::Error("Copy: " + PathForLog(target) + " is a folder, not a file");
        return false;
    }
    // The call sets the error code anew, so what the folder test left in it for a target that does
    // not exist yet has no effect on the check below.
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    if (error) {
        Log::Error("Copy: " + PathForLog(source) + " to " + PathForLog(target) + ": " + error.message());
        return false;
    }
    return true;
}

void CopyTree(const fs::path& source, const fs::path& dest) {
    const Engine::Status made = Engine::CreateFolders(dest);
    if (!made) {
        Log::Error("CopyDirectory: " + made.Error());
        return;
    }
    std::error_code error;
    // The whole listing is collected before anything is copied, so a folder that cannot be listed
    // to its end contributes no files at all. By then its destination folder has already been
    // made.
    std::vector<fs::directory_entry> entries;
    for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    if (error) {
        Log::Error("CopyDirectory: " + PathForLog(source) + ": " + error.message());
        return;
    }
    std::sort(entries.begin(), entries.end());
    // Files first, then each subfolder, as the tree is read.
    for (const fs::directory_entry& entry : entries) {
        const fs::file_status status = entry.symlink_status(error);
        // A link is neither a regular file nor a folder by this status, so both loops pass it
        // over. The result of the copy is not looked at: one failed file is logged and the others
        // still follow.
        if (fs::is_regular_file(status)) CopyOneFile(entry.path(), dest / entry.path().filename());
    }
    for (const fs::directory_entry& entry : entries) {
        const fs::file_status status = entry.symlink_status(error);
        if (fs::is_directory(status)) CopyTree(entry.path(), dest / entry.path().filename());
    }
}

}  // namespace

std::optional<std::string> FileHelper::GetBytes(const std::string& fullPath) {
    auto bytes = Engine::ReadFileIfPresent(fullPath);
    if (!bytes) {
        Log::Error("GetBytes: " + bytes.Error());
        return std::nullopt;
    }
    return std::move(*bytes);
}

std::string FileHelper::GetUTF8Text(const std::string& fullPath) {
    std::optional<std::string> bytes = GetBytes(fullPath);
    if (!bytes) return {};
    std::string_view text = *bytes;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<char32_t> decoded;
    // The text's byte count is enough as the character limit, since each character takes at least
    // one byte: the three bytes of "é!" give two characters.
    Engine::DecodeUtf8(text, text.size(), decoded);
    return Engine::EncodeUtf8(std::u32string_view(decoded.data(), decoded.size()));
}

void FileHelper::AutoCreateDirectory(const std::string& fullPath) {
    const fs::path folder = fs::path(fullPath).parent_path();
    // A bare name such as "a.txt" has no parent part, so there is nothing to create.
    if (folder.empty()) return;
    const Engine::Status made = Engine::CreateFolders(folder);
    if (!made) Log::Error("AutoCreateDirectory: " + made.Error());
}

std::vector<std::string> FileHelper::FindFile(const std::string& dirPath,
                                              const std::vector<std::string>& exNameArr) {
    std::vector<std::string> found;
    // Unlike FinDirectory, a folder that does not exist gives an empty result without a log line.
    if (!IsFolder(dirPath)) return found;
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(dirPath, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        // Has its own error code, so one entry whose status cannot be read is left out without
        // ending the walk, which stops on the outer code.
        std::error_code statusError;
        if (fs::is_regular_file(it->symlink_status(statusError))) files.push_back(it->path());
    }
    if (error) Log::Error("FindFile: " + PathForLog(dirPath) + ": " + error.message());
    std::sort(files.begin(), files.end());
    // A file is listed once for each pattern it fits: with "*.txt" and "a*", "a.txt" appears
    // twice.
    for (const std::string& pattern : exNameArr)
        for (const fs::path& file : files)
            if (MatchesPattern(file.filename().string(), pattern)) found.push_back(Slashed(file));
    return found;
}

void FileHelper::SaveUTF8(std::string_view content, const std::string& path) {
    Save(content, path);
}

void FileHelper::SaveBytes(std::string_view bytes, const std::string& path) {
    Save(bytes, path);
}

std::vector<std::string> FileHelper::FinDirectory(const std::string& dirPath) {
    std::vector<std::string> folders;
    if (!IsFolder(dirPath)) {
        Log::Error(Engine::EscapeForLog(dirPath, 1024) + ":不存在");
        return folders;
    }
    std::error_code error;
    for (fs::directory_iterator it(dirPath, error), end; !error && it != end; it.increment(error)) {
        std::error_code statusError;
        if (fs::is_directory(it->symlink_status(statusError))) folders.push_back(it->path().string());
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

void FileHelper::Copy(const std::string& sourceFileName, const std::string& destFileName, bool overrideIt) {
    std::error_code error;
    if (!fs::is_regular_file(sourceFileName, error)) {
        Log::Error("Copy: " + PathForLog(sourceFileName) + " is not a file");
        return;
    }
    // Looks at the link itself, so even a link that leads nowhere counts as an existing target and
    // is left alone. The copy is then skipped without a log line.
    if (!overrideIt && fs::exists(fs::symlink_status(destFileName, error))) return;
    AutoCreateDirectory(destFileName);
    CopyOneFile(sourceFileName, destFileName);
}

void FileHelper::CopyDirectory(const std::string& sourcePath, const std::string& destPath) {
    if (!IsFolder(sourcePath)) {
        Log::Error("CopyDirectory: " + PathForLog(sourcePath) + " is not a folder");
        return;
    }
    std::error_code error;
    // Both paths are made absolute with links and dots resolved, since the test below only
    // compares path parts and would miss a destination reached by another spelling.
    const fs::path source = fs::weakly_canonical(fs::absolute(sourcePath), error);
    const fs::path dest = error ? fs::path() : fs::weakly_canonical(fs::absolute(destPath), error);
    if (error) {
        Log::Error("CopyDirectory: " + PathForLog(destPath) + ": " + error.message());
        return;
    }
    const fs::path inside = dest.lexically_relative(source);
    // From source /a/b, the destination /a/b/c gives "c" and /a/b itself gives ".", so both are
    // refused; /a/bc gives "../bc" and is allowed. An empty result means the paths have no common
    // root.
    if (!inside.empty() && *inside.begin() != "..") {
        Log::Error("CopyDirectory: refused to copy " + PathForLog(sourcePath) + " into " +
                   PathForLog(destPath) + ", which lies inside it");
        return;
    }
    CopyTree(source, dest);
}

std::string FileHelper::GetDirectory(const std::string& path, bool isFull) {
    fs::path folder = fs::path(path).parent_path();
    if (isFull) {
        std::error_code error;
        // Dots are resolved before the last part is cut off: in /w, "a/../b.txt" gives "/w", while
        // the short form gives "a/..".
        folder = fs::absolute(path, error).lexically_normal().parent_path();
    }
    return folder.string();
}

}  // namespace Vela::Tool
