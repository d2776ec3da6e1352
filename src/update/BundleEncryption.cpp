/*
 * Turns bundle bytes into their scrambled form and back, in memory or for a whole file.
 * EncryptFile reads the file, gives a copy of its bytes to Encrypt and writes the result back,
 * while Decrypt tells scrambled input by its header and copies other input as it is. Both
 * directions get the key through one lookup, which logs its absence under the calling operation's
 * name.
 */
#include "update/BundleEncryption.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "registry/AppConst.h"

namespace Vela {
namespace {

// The key, or nothing with the error logged.
std::optional<std::string> Key(const char* operation) {
    const std::string& key = AppConst::BundleScrambleKey();
    if (key.size() == BundleEncryption::kKeyLength) return key;
    Engine::Log::Error(std::string("BundleEncryption.") + operation +
                       ": the setting BundleScrambleKey (15 ASCII characters) is not set, so scrambled "
                       "data cannot be made or read");
    return std::nullopt;
}

// Key positions count from the first byte given, so the header must be off before this runs;
// payload byte 15 meets key[0] again. XOR undoes itself: 0x41 with key byte 0x6B gives 0x2A, and
// 0x2A with 0x6B gives 0x41.
void Scramble(std::span<std::uint8_t> bytes, const std::string& key) {
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] ^= static_cast<std::uint8_t>(key[i % BundleEncryption::kKeyLength]);
}

bool IsScrambled(ByteView bytes) {
    const auto& header = BundleEncryption::kHeader;
    return bytes.size() > header.size() && std::equal(header.begin(), header.end(), bytes.begin());
}

}  // namespace

ByteArray BundleEncryption::Encrypt(std::span<std::uint8_t> bytes) {
    const std::optional<std::string> key = Key("Encrypt");
    if (!key) return {};
    Scramble(bytes, *key);
    ByteArray out(kHeader.begin(), kHeader.end());
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

ByteArray BundleEncryption::Decrypt(ByteView bytes) {
    const bool scrambled = IsScrambled(bytes);
    const ByteView payload = scrambled ? bytes.subspan(kHeader.size()) : bytes;
    // The limit holds for plain input too, and is tested before anything is copied.
    if (payload.size() > kMaxPayloadBytes) {
        Engine::Log::Error("File size error");
        return {};
    }
    if (!scrambled) return {payload.begin(), payload.end()};
    const std::optional<std::string> key = Key("Decrypt");
    if (!key) return {};
    ByteArray out(payload.begin(), payload.end());
    Scramble(out, *key);
    return out;
}

bool BundleEncryption::EncryptFile(const std::filesystem::path& path) {
    if (!Key("EncryptFile")) return false;
    // A larger file would make a payload that Decrypt refuses.
    Engine::Result<std::string> read = Engine::ReadFile(path, kMaxPayloadBytes);
    if (!read) {
        Engine::Log::Error("BundleEncryption.EncryptFile: " + read.Error());
        return false;
    }
    ByteArray bytes(AsBytes(*read).begin(), AsBytes(*read).end());
    const ByteArray scrambled = Encrypt(bytes);
    // With a key the result holds at least the header, so empty means the key was missing.
    if (scrambled.empty()) return false;
    Engine::Status written = Engine::WriteFileAtomic(path, AsText(scrambled));
    if (!written) Engine::Log::Error("BundleEncryption.EncryptFile: " + written.Error());
    return written.Ok();
}

}  // namespace Vela
