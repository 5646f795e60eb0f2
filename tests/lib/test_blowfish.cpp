/*
 * Tests the Blowfish cipher class against published ECB vectors and its buffer decoding. The block
 * methods take a 64-bit block as two 32-bit words, left and right, read big-endian from the hex
 * vectors. DecodeBuffer instead reads each half of an 8-byte block as a little-endian word,
 * decodes whole blocks and copies any tail. SetKey must succeed before a block is enciphered, and
 * a second call replaces the first key.
 */
#include "lib/BlowFish.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zl {
namespace {

// Turns each pair of hex digits into a byte; an odd last digit is ignored.
std::vector<std::uint8_t> HexBytes(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Parses up to eight hex digits into one word, used for each half of a vector's block.
std::uint32_t HexWord(const std::string& hex) {
    return static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
}

// One vector: key, plaintext and ciphertext, each given as 16 hex digits.
struct EcbVector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Eric Young's published ECB vectors; blocks as big-endian words.
constexpr EcbVector kEcbVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

class BlowFishVectors : public ::testing::TestWithParam<EcbVector> {};

// Enciphers the plaintext words in place and checks both halves, then deciphers the result back.
// Each vector thus tests both directions under one key schedule.
TEST_P(BlowFishVectors, EnciphersAndDeciphersTheBigEndianWords) {
    const EcbVector& v = GetParam();
    const std::vector<std::uint8_t> key = HexBytes(v.key);
    CBlowFish cipher;
    ASSERT_TRUE(cipher.SetKey(key.data(), key.size()));

    const std::string plain = v.plain;
    const std::string expected = v.cipher;
    std::uint32_t left = HexWord(plain.substr(0, 8));
    std::uint32_t right = HexWord(plain.substr(8, 8));
    cipher.EncipherBlock(left, right);
    EXPECT_EQ(left, HexWord(expected.substr(0, 8)));
    EXPECT_EQ(right, HexWord(expected.substr(8, 8)));

    cipher.DecipherBlock(left, right);
    EXPECT_EQ(left, HexWord(plain.substr(0, 8)));
    EXPECT_EQ(right, HexWord(plain.substr(8, 8)));
}

// Names each case from its key and plaintext, for example
// KeyFEDCBA9876543210Plain0123456789ABCDEF. No two vectors share both, so every name is unique, as
// gtest requires.
INSTANTIATE_TEST_SUITE_P(EricYoung, BlowFishVectors, ::testing::ValuesIn(kEcbVectors),
                         [](const auto& info) {
                             return std::string("Key") + info.param.key + "Plain" +
                                    info.param.plain;
                         });

TEST(BlowFish, LongTextKeyGivesThePublishedBlock) {
    // A 26-byte key, longer than the 8-byte keys of the vectors, shows that SetKey takes other
    // lengths.
    const std::string key = "abcdefghijklmnopqrstuvwxyz";
    CBlowFish cipher;
    ASSERT_TRUE(cipher.SetKey(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
    // "BLOWFISH" as two big-endian words.
    std::uint32_t left = 0x424C4F57;
    std::uint32_t right = 0x46495348;
    cipher.EncipherBlock(left, right);
    EXPECT_EQ(left, 0x324ED0FEu);
    EXPECT_EQ(right, 0xF413A203u);
}

// After keying first with all ones and then with all zeros, the zero block must give the first
// table vector's ciphertext. That shows nothing of the first key remains.
TEST(BlowFish, NewKeyReplacesThePreviousSchedule) {
    const std::vector<std::uint8_t> first = HexBytes("FFFFFFFFFFFFFFFF");
    const std::vector<std::uint8_t> second = HexBytes("0000000000000000");
    CBlowFish cipher;
    ASSERT_TRUE(cipher.SetKey(first.data(), first.size()));
    ASSERT_TRUE(cipher.SetKey(second.data(), second.size()));
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    cipher.EncipherBlock(left, right);
    EXPECT_EQ(left, 0x4EF99745u);
    EXPECT_EQ(right, 0x6198DD78u);
}

// Both a zero length and a null pointer make SetKey return false.
TEST(BlowFish, EmptyKeyIsRefused) {
    CBlowFish cipher;
    const std::uint8_t byte = 0;
    EXPECT_FALSE(cipher.SetKey(&byte, 0));
    EXPECT_FALSE(cipher.SetKey(nullptr, 8));
}

// Key FEDCBA9876543210 turns 01234567 89ABCDEF into 0ACEAB0F C6A0A28D; in the
// buffer each half lies little-endian.
const std::vector<std::uint8_t> kLittleEndianCipher = HexBytes("0FABCE0A8DA2A0C6");
// The same plain block, each half laid out little-endian.
const std::vector<std::uint8_t> kLittleEndianPlain = HexBytes("67452301EFCDAB89");

// Keyed with a table vector's key and returned by value, giving each buffer test its own cipher.
CBlowFish KeyedForBuffers() {
    const std::vector<std::uint8_t> key = HexBytes("FEDCBA9876543210");
    CBlowFish cipher;
    cipher.SetKey(key.data(), key.size());
    return cipher;
}

// Two equal cipher blocks are decoded in place, with the same pointer for input and output. They
// give two equal plain blocks, so each block is decoded on its own.
TEST(BlowFishDecodeBuffer, ReadsEachHalfAsALittleEndianWord) {
    const CBlowFish cipher = KeyedForBuffers();
    std::vector<std::uint8_t> buffer = kLittleEndianCipher;
    buffer.insert(buffer.end(), kLittleEndianCipher.begin(), kLittleEndianCipher.end());
    cipher.DecodeBuffer(buffer.data(), buffer.data(), buffer.size());

    std::vector<std::uint8_t> expected = kLittleEndianPlain;
    expected.insert(expected.end(), kLittleEndianPlain.begin(), kLittleEndianPlain.end());
    EXPECT_EQ(buffer, expected);
}

// With a separate output, the 0xEE fill is wholly overwritten and the input keeps its bytes.
TEST(BlowFishDecodeBuffer, SeparateOutputLeavesTheInputUnchanged) {
    const CBlowFish cipher = KeyedForBuffers();
    const std::vector<std::uint8_t> input = kLittleEndianCipher;
    std::vector<std::uint8_t> output(input.size(), 0xEE);
    cipher.DecodeBuffer(input.data(), output.data(), input.size());
    EXPECT_EQ(input, kLittleEndianCipher);
    EXPECT_EQ(output, kLittleEndianPlain);
}

// In a 10-byte input, the first 8 bytes are decoded and the last 2, too few for a block, are
// copied unchanged.
TEST(BlowFishDecodeBuffer, BytesAfterTheLastWholeBlockAreCopiedAsTheyAre) {
    const CBlowFish cipher = KeyedForBuffers();
    std::vector<std::uint8_t> input = kLittleEndianCipher;
    input.push_back(0x5A);
    input.push_back(0xA5);
    std::vector<std::uint8_t> output(input.size(), 0);
    cipher.DecodeBuffer(input.data(), output.data(), input.size());
    std::vector<std::uint8_t> expected = kLittleEndianPlain;
    expected.push_back(0x5A);
    expected.push_back(0xA5);
    EXPECT_EQ(output, expected);
}

} // namespace
} // namespace zl
