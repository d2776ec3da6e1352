/*
 * Checks the scrambled form of asset bundles: a four-byte header followed by the content XORed
 * with a repeating key. Encrypt scrambles its argument in place and returns it behind the header;
 * Decrypt uses the header to tell scrambled data from plain, which it passes through. The key
 * comes from the application settings, which are shared state, so the fixture sets it before each
 * test and clears it afterwards. The remaining tests cover a missing key, the size limit and
 * scrambling a file on disk.
 */
#include <gmock/gmock.h>
#include <sys/mman.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "registry/AppConst.h"
#include "update/BundleEncryption.h"

namespace Vela {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The length of 15 matters: the tests use it as the period of the XOR and pick sizes around it.
constexpr const char* kThrowAwayKey = "tEst-Key_15chr!";
const ByteArray kHeader(BundleEncryption::kHeader.begin(), BundleEncryption::kHeader.end());

// A fixed seed gives the same bytes on every run, so a failure can be repeated.
ByteArray Random(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    ByteArray bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    return bytes;
}

class BundleEncryptionTest : public ::testing::Test {
protected:
    BundleEncryptionTest() { UseKey(kThrowAwayKey); }
    ~BundleEncryptionTest() override { AppConst::UseSettings({}); }
    // Replaces the whole settings object, so everything but the key returns to its default.
    static void UseKey(std::string key) {
        AppSettings settings;
        settings.bundleScrambleKey = std::move(key);
        AppConst::UseSettings(settings);
    }
};

TEST_F(BundleEncryptionTest, TheScrambledFormIsTheHeaderAndTheBytesXoredWithTheRepeatingKey) {
    // 17 bytes run past the 15-character key, so indices 15 and 16 use key[0] and key[1] again.
    // Byte 16, for example, is 0x10 ^ 'E' (0x45) = 0x55 and lands at scrambled[20].
    ByteArray plain(17);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i);
    // Taken before the call, because Encrypt overwrites its argument.
    const ByteArray original = plain;
    const ByteArray scrambled = BundleEncryption::Encrypt(plain);
    ASSERT_EQ(scrambled.size(), 4 + original.size());
    EXPECT_EQ(ByteArray(scrambled.begin(), scrambled.begin() + 4), kHeader);
    const std::string key = kThrowAwayKey;
    for (size_t i = 0; i < original.size(); ++i)
        EXPECT_EQ(scrambled[4 + i], original[i] ^ static_cast<std::uint8_t>(key[i % 15])) << i;
    EXPECT_EQ(plain, ByteArray(scrambled.begin() + 4, scrambled.end())) << "the input is scrambled in place";
}

TEST_F(BundleEncryptionTest, DecryptingTheScrambledFormGivesTheBytesBack) {
    // The sizes lie around the header's 4 bytes and the key's 15, with 30 as exactly two key
    // lengths.
    for (size_t size : {1, 3, 4, 5, 14, 15, 16, 30, 4096}) {
        const ByteArray original = Random(size, static_cast<unsigned>(size));
        ByteArray work = original;
        EXPECT_EQ(BundleEncryption::Decrypt(BundleEncryption::Encrypt(work)), original) << size;
    }
}

TEST_F(BundleEncryptionTest, InputThatIsNotLongerThanTheHeaderOrStartsOtherwiseIsReturnedUnchanged) {
    ByteArray empty;
    EXPECT_EQ(BundleEncryption::Encrypt(empty), kHeader)
        << "the scrambled form of nothing is the header alone";
    // Takes its bytes by value, so the caller's array is not changed.
    auto with = [](ByteArray bytes, std::initializer_list<std::uint8_t> tail) {
        bytes.insert(bytes.end(), tail);
        return bytes;
    };
    // Decrypt needs the full header at offset 0 and at least one byte after it. The near misses
    // are a cut-off header, one with a wrong last byte, and a header that starts at offset 1.
    const ByteArray unchanged[] = {
        {},
        kHeader,  // exactly the header: not longer than it
        {0x4A},
        {0x4A, 0xDF, 0x92},
        {0x4A, 0xDF, 0x92, 0xEC, 1, 2, 3},
        with({0x00}, {0x4A, 0xDF, 0x92, 0xEB}),
        Random(1000, 3),
    };
    for (const ByteArray& input : unchanged)
        EXPECT_EQ(BundleEncryption::Decrypt(input), input) << input.size();
}

TEST_F(BundleEncryptionTest, WithoutTheKeySettingScrambledDataFailsNamingTheSetting) {
    UseKey("");
    Engine::LogCapture log;
    ByteArray plain = {1, 2, 3};
    // Without a key the result is fully empty, not even a header, which sets it apart from
    // scrambling empty input.
    EXPECT_TRUE(BundleEncryption::Encrypt(plain).empty());
    EXPECT_EQ(plain, (ByteArray{1, 2, 3})) << "left as it was";
    // The header plus one byte is the shortest input treated as scrambled.
    EXPECT_TRUE(BundleEncryption::Decrypt(ByteArray{0x4A, 0xDF, 0x92, 0xEB, 9}).empty());
    EXPECT_EQ(BundleEncryption::Decrypt(plain), plain) << "plain data needs no key";
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                ElementsAre(HasSubstr("BundleEncryption.Encrypt: the setting BundleScrambleKey"),
                            HasSubstr("BundleEncryption.Decrypt: the setting BundleScrambleKey")));
}

TEST_F(BundleEncryptionTest, APayloadOverTwoGigabytesIsAFileSizeError) {
    // Address space only: the pages are never touched beyond the first, so nothing is allocated.
    const size_t size = (size_t{1} << 31) + 4;
    void* memory =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    auto* bytes = static_cast<std::uint8_t*>(memory);
    Engine::LogCapture log;
    // Anonymous memory starts as zeros, so there is no header yet and the limit applies to the
    // whole input. Once the header is written, the payload is 2^31 bytes, one more than a signed
    // 32-bit size can hold.
    EXPECT_TRUE(BundleEncryption::Decrypt(ByteView(bytes, size)).empty()) << "plain, 2^31 + 4 bytes";
    std::copy(kHeader.begin(), kHeader.end(), bytes);
    EXPECT_TRUE(BundleEncryption::Decrypt(ByteView(bytes, size)).empty()) << "scrambled, a 2^31-byte payload";
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error), ElementsAre("File size error", "File size error"));
    ::munmap(memory, size);
}

TEST_F(BundleEncryptionTest, EncryptFileReplacesTheContentSafely) {
    Testing::TempFolder folder;
    const auto path = folder / "ui.corvel3d";
    const ByteArray original = Random(10'000, 9);
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before EncryptFile reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(original.data()), original.size());
    ASSERT_TRUE(BundleEncryption::EncryptFile(path));
    auto stored = Engine::ReadFile(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), original.size() + 4);
    EXPECT_EQ(BundleEncryption::Decrypt(AsBytes(*stored)), original);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1)
        << "no temporary file left";

    Engine::LogCapture log;
    EXPECT_FALSE(BundleEncryption::EncryptFile(folder / "missing.corvel3d"));
    // The path exists this time, so the missing key is the only reason left to fail.
    UseKey("");
    EXPECT_FALSE(BundleEncryption::EncryptFile(path));
    EXPECT_EQ(*Engine::ReadFile(path), *stored) << "untouched without a key";
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                ElementsAre(HasSubstr("missing.corvel3d"), HasSubstr("BundleScrambleKey")));
}

}  // namespace
}  // namespace Vela
