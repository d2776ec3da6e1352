#pragma once
// Files and folders for framework code: whole-file reads, safe whole-file writes, searches and
// copies. Failures are logged and give an empty result; nothing throws. Writes go through the
// engine's crash-safe write (a temporary file renamed into place), so a failed or interrupted save
// leaves the old file whole.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vela::Tool {

class FileHelper {
public:
    // All bytes of the file; none when it does not exist (or cannot be read: logged).
    static std::optional<std::string> GetBytes(const std::string& fullPath);
    // The file as UTF-8 text: a byte-order mark is dropped and each malformed byte becomes U+FFFD.
    // Empty when the file does not exist.
    static std::string GetUTF8Text(const std::string& fullPath);
    // Creates the folder that will hold the file `fullPath`.
    static void AutoCreateDirectory(const std::string& fullPath);
    // The files under `dirPath` and all its subfolders whose names match each pattern ("*" any
    // run, "?" one character), pattern by pattern, each pattern's files in path order; "\" is
    // written "/". Links are not followed into other folders.
    static std::vector<std::string> FindFile(const std::string& dirPath,
                                             const std::vector<std::string>& exNameArr);
    // Create the folder and replace the file; a failure is logged as "saveBytesError:" + reason.
    static void SaveUTF8(std::string_view content, const std::string& path);
    static void SaveBytes(std::string_view bytes, const std::string& path);
    // The direct subfolders of `dirPath`, in path order; empty, with the log `dirPath` + ":不存在",
    // when it does not exist.
    static std::vector<std::string> FinDirectory(const std::string& dirPath);
    // Copies when `overrideIt` or the target does not exist, creating the target's folder.
    static void Copy(const std::string& sourceFileName, const std::string& destFileName, bool overrideIt);
    // Copies the tree under `sourcePath` into `destPath` (made when missing), overwriting files. A
    // subfolder keeps its path relative to the source. A destination that is the source or lies
    // inside it is refused (it would copy itself without end); links are neither followed nor copied.
    static void CopyDirectory(const std::string& sourcePath, const std::string& destPath);
    // The folder holding `path`; with `isFull`, as an absolute path.
    static std::string GetDirectory(const std::string& path, bool isFull);
};

}  // namespace Vela::Tool
