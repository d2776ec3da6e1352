/*
 * Sorts source files into asset kinds by the end of their names and checks their bytes according
 * to that kind. AssetKindOf comes first, as CheckAsset takes its answer and relies on it to choose
 * the check. The path helpers derive an asset's key and name from the same file name, cut at its
 * first dot. Nothing is kept between calls.
 */
#include "app/pack/AssetKinds.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/core/JsonError.h"
#include "engine/core/LogText.h"
#include "engine/render/PngCodec.h"

namespace Vela::App::Pack {
namespace {

using Engine::BundleAssetKind;

// The result is a view into `path` and lives no longer than the text behind it.
std::string_view FileNameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// An explicit stack, not recursion: the parser takes documents nested far deeper than a thread's
// stack could follow, and a packer that crashes on one names no file.
void CollectStrings(const nlohmann::json& document, std::set<std::string>& strings) {
    std::vector<const nlohmann::json*> pending{&document};
    while (!pending.empty()) {
        const nlohmann::json& value = *pending.back();
        pending.pop_back();
        if (value.is_string()) {
            strings.insert(value.get<std::string>());
        } else if (value.is_structured()) {
            // Iterating over an object yields its values only, so keys are not collected.
            for (const nlohmann::json& item : value) pending.push_back(&item);
        }
    }
}

// `why` goes on from the file's name, so it has to start with a verb or "at".
Engine::Status Refused(std::string_view path, std::string_view why) {
    return Engine::Failure{"file " + Engine::QuotedForLog(path, 400) + " " + std::string(why)};
}

}  // namespace

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

BundleAssetKind AssetKindOf(std::string_view path) {
    const std::string name = LowerAscii(FileNameOf(path));
    struct Suffix {
        std::string_view text;
        BundleAssetKind kind;
    };
    // No suffix here ends with another, so their order does not matter. A plain "data.json"
    // matches none and counts as text, which means its JSON is not checked.
    static constexpr Suffix kSuffixes[] = {
        {".template.json", BundleAssetKind::ObjectTemplate},
        {".scene.json", BundleAssetKind::Scene},
        {".mat.json", BundleAssetKind::Material},
        {".mesh.json", BundleAssetKind::Mesh},
        {".png", BundleAssetKind::Texture},
        {".wav", BundleAssetKind::AudioClip},
        {".ttf", BundleAssetKind::Font},
        {".otf", BundleAssetKind::Font},
        {".shader", BundleAssetKind::ShaderReference},
    };
    for (const Suffix& suffix : kSuffixes)
        if (name.ends_with(suffix.text)) return suffix.kind;
    return BundleAssetKind::Text;
}

bool IsJsonKind(BundleAssetKind kind) {
    return kind == BundleAssetKind::ObjectTemplate || kind == BundleAssetKind::Scene ||
           kind == BundleAssetKind::Material || kind == BundleAssetKind::Mesh;
}

Engine::Status CheckAsset(std::string_view path, BundleAssetKind kind, std::string_view bytes,
                          std::set<std::string>* strings) {
    if (IsJsonKind(kind)) {
        // The false turns exceptions off: a syntax error gives a discarded value, tested next.
        nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
        if (document.is_discarded()) {
            const std::string error = Engine::DescribeJsonError(bytes);
            // The description either says "not valid JSON" or begins with a place, hence the two
            // joining words.
            return Refused(path, (error.starts_with("not valid JSON") ? "is " : "at ") + error);
        }
        if (strings) CollectStrings(document, *strings);
        return {};
    }
    if (kind == BundleAssetKind::Texture) {
        auto image = Engine::DecodePng(bytes);
        if (!image) return Refused(path, "is not a PNG image that decodes: " + image.Error());
        return {};
    }
    if (kind == BundleAssetKind::AudioClip) {
        // The length is tested first, as substr throws when it starts beyond the end.
        if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
            return Refused(path, "is not a WAV file (no RIFF/WAVE header)");
        return {};
    }
    // Fonts, shader references and text pass without a look at their bytes.
    return {};
}

std::string AssetPathOf(std::string_view path) {
    const std::string_view name = FileNameOf(path);
    // The folder keeps its last "/", and dots in folder names are left alone:
    // "Art.v2/Icon.big.png" becomes "art.v2/icon".
    const std::string_view folder = path.substr(0, path.size() - name.size());
    return LowerAscii(folder) + LowerAscii(name.substr(0, name.find('.')));
}

std::string AssetNameOf(std::string_view path) {
    const std::string_view name = FileNameOf(path);
    return std::string(name.substr(0, name.find('.')));
}

}  // namespace Vela::App::Pack
