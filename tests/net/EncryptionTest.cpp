// The scramble table and AES-CFB encryption offered to the framework.

#include <gtest/gtest.h>

#include <stdexcept>

#include "net/SocketEncryption.h"
#include "registry/AppConst.h"

namespace Vela::Testing {
namespace {

using Core::Net::SocketEncryption;
using Bytes = std::vector<std::uint8_t>;

// Takes two digits at a time, so "2b7e" becomes {0x2b, 0x7e}. An odd last digit is dropped, and
// std::stoi throws when a pair does not begin with a number.
Bytes FromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

class SocketEncryptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Writes 510 digits for 255 entries, entry i being (i * 37 + 11) mod 256: 11 at index 0,
        // 48 at 1, 139 at 128 and 193 at 254. The XOR test recomputes the same formula, so change
        // both together.
        std::string hex;
        for (int i = 0; i < 255; ++i) {
            static const char* digits = "0123456789abcdef";
            const int b = (i * 37 + 11) & 0xFF;
            hex += digits[b >> 4];
            hex += digits[b & 15];
        }
        auto table = SocketEncryption::ParseTable(hex);
        ASSERT_TRUE(table);
        SocketEncryption::SetTable(table);
    }
    // The table is static and outlives the fixture, so it is taken away here; otherwise later
    // tests would start with this one.
    void TearDown() override { SocketEncryption::SetTable(std::nullopt); }
};

TEST_F(SocketEncryptionTest, XorTwiceRestoresAndUsesTheIndexedByte) {
    // The leading 0 matters: 0 XOR key is the key, so bytes[0] shows which table entry was used.
    const Bytes original = {0, 1, 2, 250, 255};
    for (int index : {0, 1, 128, 254}) {
        Bytes bytes = original;
        SocketEncryption::DecryptXor(bytes, index);
        const std::uint8_t key = static_cast<std::uint8_t>((index * 37 + 11) & 0xFF);
        EXPECT_EQ(bytes[0], key) << index;
        if (key != 0) {
            EXPECT_NE(bytes, original) << index;
        }
        SocketEncryption::DecryptXor(bytes, index);
        EXPECT_EQ(bytes, original) << index;
    }
    Bytes empty;
    EXPECT_TRUE(SocketEncryption::DecryptXor(empty, 3).empty());
}

TEST_F(SocketEncryptionTest, AnIndexOutsideTheTableFails) {
    Bytes bytes = {1, 2};
    // The valid indexes are 0..254, so -1 and 255 sit just outside either end. The throw has to
    // come before any byte is changed, which the next check confirms.
    for (int index : {-1, 255, 100000}) EXPECT_THROW(SocketEncryption::DecryptXor(bytes, index), std::out_of_range) << index;
    EXPECT_EQ(bytes, (Bytes{1, 2}));
}

TEST(SocketEncryptionTableTest, WithoutATableScramblingFailsNamingTheSetting) {
    SocketEncryption::SetTable(std::nullopt);
    Bytes bytes = {1};
    try {
        SocketEncryption::DecryptXor(bytes, 0);
        ADD_FAILURE() << "no table is built in";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("SocketXorTable"), std::string::npos);
    }
    // Empty, two digits, one digit short of 510, and the full 510 characters but not hex: length
    // and digits are both checked.
    for (const std::string& bad : {std::string(), std::string("00"), std::string(509, 'a'), std::string(510, 'g')})
        EXPECT_FALSE(SocketEncryption::ParseTable(bad)) << bad.size();
}

TEST(SocketEncryptionAesTest, MatchesTheStandardCfb128VectorAndPadsToWholeBlocks) {
    // The first block of the published AES-128 CFB128 test vector; the second is the pad.
    const Bytes key = FromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes iv = FromHex("000102030405060708090a0b0c0d0e0f");
    const Bytes plain = FromHex("6bc1bee22e409f96e93d7e117393172a");
    const Bytes cipher = SocketEncryption::Encrypt(plain, key, iv);
    ASSERT_EQ(cipher.size(), 32u);
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 16), FromHex("3b3fd92eb72dad20333449f8e83cfb4a"));
    // Padding adds 1 to 16 bytes, so input that already fills its blocks gains a whole one: 0
    // bytes give 16, 16 give 32, 17 give 32.
    EXPECT_EQ(SocketEncryption::Encrypt(Bytes{}, key, iv).size(), 16u);
    EXPECT_EQ(SocketEncryption::Encrypt(Bytes(17, 1), key, iv).size(), 32u);
    EXPECT_THROW(SocketEncryption::Encrypt(plain, Bytes(15), iv), std::invalid_argument);
    EXPECT_THROW(SocketEncryption::Encrypt(plain, key, Bytes(8)), std::invalid_argument);
}

}  // namespace
}  // namespace Vela::Testing
