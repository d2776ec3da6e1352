#pragma once
// Source trees written into a temporary folder, packed with the real packer, and the release read
// back: lists split into lines, bundles opened with the engine's reader.

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "app/pack/ReleasePacker.h"
#include "engine/assets/BundleFile.h"
#include "engine/io/FileIO.h"
#include "engine/render/PngCodec.h"

namespace Vela::App::Pack::Testing {

namespace fs = std::filesystem;

inline std::string Slurp(const fs::path& file) {
    return Engine::ReadFile(file, std::size_t{1} << 30).ValueOr("<unreadable>");
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Every file under `root`, relative, sorted, with its bytes.
inline std::map<std::string, std::string> TreeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    if (!fs::exists(root)) return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            tree[fs::relative(entry.path(), root).generic_string()] = Slurp(entry.path());
    return tree;
}

inline std::string SmallPng(int size = 8) {
    return *Engine::EncodePng(*Engine::Bitmap::Create(size, size, {200, 40, 40, 255}));
}

// The smallest update scene the packer takes: every release needs one (the client loads it first).
inline constexpr const char* kUpdateSceneFile = "Builtin/scenes/ResUpdate.scene.json";
inline constexpr const char* kUpdateScene =
    R"({"objects": [{"name": "ResUpdateWindow", "components": [{"type": "WinResCheck"}]}]})";

// A template object `name` whose text names `text`: any string naming a file is a dependency.
inline std::string Uses(const std::string& name, const std::string& text) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "Text", "fields": {"text": ")" + text + R"("}}]})";
}

class PackTest : public ::testing::Test {
public:  // the cases of a table reach the fixture through lambdas
    // Every source starts with the update scene; the tests of what a release needs remove it.
    PackTest() { Put(kUpdateSceneFile, kUpdateScene); }

    // Writes `content` at `relative` under the source folder.
    void Put(const std::string& relative, const std::string& content) const {
        const fs::path file = source / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    PackOptions Options(const fs::path& out) const {
        PackOptions options;
        options.source = source;
        options.out = out;
        options.version = "1.0.0.1";
        return options;
    }

    fs::path ServerRoot(const fs::path& out, const std::string& channel = "DEMOCHANNEL0001") const {
        return out / "server" / channel / "Android/assetbundles";
    }

    Vela::Testing::TempFolder folder;
    fs::path source = folder / "src";
    fs::path out = folder / "out";
};

}  // namespace Vela::App::Pack::Testing
