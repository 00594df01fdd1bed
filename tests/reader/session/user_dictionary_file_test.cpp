/*
 * Serialises user dictionaries in memory, parses them back and pins the byte layout. The layout is
 * a list of 1024 two-byte codes, then 192 bytes of prototype for each entry. Entry supplies the
 * dictionaries, and ErrorOf turns a refused parse into its message, so that exact texts can be
 * compared.
 */
#include <gtest/gtest.h>

#include "errors.h"
#include "session/user_dictionary_file.h"

namespace {

// The values step down by one from first, so a prototype read from a shifted position differs from
// the one written.
UserEntry Entry(uint16_t code, int16_t first) {
    UserEntry entry{code, {}};
    for (int32_t j = 0; j < kPrototypeValues; ++j) entry.prototype[j] = static_cast<int16_t>(first - j);
    return entry;
}

// An empty string means the bytes were accepted. Any exception other than InputError passes
// through and fails the test.
std::string ErrorOf(const std::vector<uint8_t>& bytes) {
    try {
        ParseUserDictionary(bytes, "user.dat");
    } catch (const InputError& error) {
        return error.what();
    }
    return "";
}

TEST(UserDictionaryFile, RoundTripsInTheLoadersLayout) {
    std::vector<UserEntry> entries = {Entry(0x3042, -300), Entry(0x4E00, 32000)};
    std::vector<uint8_t> bytes = SerializeUserDictionary(entries);
    ASSERT_EQ(bytes.size(), 2048u + 2 * 192);
    EXPECT_EQ(bytes[0], 0x42);  // little-endian codes
    EXPECT_EQ(bytes[1], 0x30);
    EXPECT_EQ(bytes[4], 0xFF);  // end mark, and every unused code
    EXPECT_EQ(bytes[2047], 0xFF);
    EXPECT_EQ(bytes[2048], static_cast<uint8_t>(-300 & 0xFF));
    EXPECT_EQ(bytes[2049], static_cast<uint8_t>((-300 >> 8) & 0xFF));
    std::vector<UserEntry> back = ParseUserDictionary(bytes, "user.dat");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].code, 0x4E00);
    EXPECT_EQ(back[1].prototype, entries[1].prototype);
}

TEST(UserDictionaryFile, CountsCodesUpToTheFirstEndMark) {
    std::vector<uint8_t> bytes = SerializeUserDictionary({Entry(1, 0)});
    // With one entry, bytes 2 and 3 are the end mark, so byte 4 starts the third code.
    bytes[4] = 0x33;  // a code after the end mark is ignored
    EXPECT_EQ(ParseUserDictionary(bytes, "user.dat").size(), 1u);

    // A full list has no room for an end mark, so the count must stop at 1024 by itself.
    std::vector<UserEntry> full(1024, Entry(0x3042, 5));
    bytes = SerializeUserDictionary(full);
    EXPECT_EQ(bytes.size(), 2048u + 1024 * 192);
    EXPECT_EQ(ParseUserDictionary(bytes, "user.dat").size(), 1024u);
    bytes.push_back(7);  // bytes after the prototypes are ignored, as the loader does
    EXPECT_EQ(ParseUserDictionary(bytes, "user.dat").size(), 1024u);
}

TEST(UserDictionaryFile, RefusesWhatTheLoaderRefuses) {
    EXPECT_NE(ErrorOf(std::vector<uint8_t>(2047, 0xFF)).find("shorter than its 2048-byte code list"),
              std::string::npos);
    EXPECT_EQ(ErrorOf(std::vector<uint8_t>(2048, 0xFF)), "");
    std::vector<uint8_t> bytes = SerializeUserDictionary({Entry(1, 0), Entry(2, 0)});
    bytes.pop_back();
    EXPECT_EQ(ErrorOf(bytes), "user.dat: user dictionary cut short: 2 entries need 2432 bytes, the file has 2431");
}

}  // namespace
