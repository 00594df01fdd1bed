/*
 * Converts between the bytes of a user dictionary and a vector of entries. Parsing checks the
 * length twice, first for the code list and then for the prototypes of the codes counted in it, so
 * no byte is indexed before it is known to exist. Serializing writes the same layout back. Both
 * directions go through the two little-endian helpers, which makes the result independent of the
 * host's byte order.
 */
#include "session/user_dictionary_file.h"

#include "errors.h"
#include "session/file_io.h"

namespace {

constexpr uint16_t kEndCode = 0xFFFF;
constexpr size_t kPrototypeBytes = 2 * kPrototypeValues;
constexpr size_t kLargestFile = kUserCodeBytes + kPrototypeBytes * kUserDictionaryCapacity;

uint16_t ReadLittle16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void AppendLittle16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

}  // namespace

std::vector<UserEntry> ParseUserDictionary(const std::vector<uint8_t>& bytes, const std::string& name) {
    if (bytes.size() < kUserCodeBytes)
        throw InputError(name, "not a user dictionary: " + std::to_string(bytes.size()) +
                                   " bytes, shorter than its 2048-byte code list");
    size_t count = 0;
    // A full list has no end mark, so the capacity bound stops the count before it runs into
    // prototype bytes.
    while (count < static_cast<size_t>(kUserDictionaryCapacity) && ReadLittle16(&bytes[2 * count]) != kEndCode)
        ++count;
    // Three entries need 2048 + 3 * 192 = 2624 bytes; a longer input passes, as only a shortfall
    // is refused.
    size_t needed = kUserCodeBytes + kPrototypeBytes * count;
    if (bytes.size() < needed)
        throw InputError(name, "user dictionary cut short: " + std::to_string(count) + " entries need " +
                                   std::to_string(needed) + " bytes, the file has " + std::to_string(bytes.size()));
    std::vector<UserEntry> entries(count);
    for (size_t i = 0; i < count; ++i) {
        entries[i].code = ReadLittle16(&bytes[2 * i]);
        const uint8_t* values = &bytes[kUserCodeBytes + kPrototypeBytes * i];
        for (int32_t j = 0; j < kPrototypeValues; ++j)
            entries[i].prototype[j] = static_cast<int16_t>(ReadLittle16(values + 2 * j));
    }
    return entries;
}

std::vector<uint8_t> SerializeUserDictionary(const std::vector<UserEntry>& entries) {
    std::vector<uint8_t> bytes;
    bytes.reserve(kUserCodeBytes + kPrototypeBytes * entries.size());
    // The code list is written at full length even for no entries, which keeps the prototypes
    // starting at byte 2048.
    for (int32_t i = 0; i < kUserDictionaryCapacity; ++i)
        AppendLittle16(bytes, i < static_cast<int32_t>(entries.size()) ? entries[i].code : kEndCode);
    for (const UserEntry& entry : entries)
        for (int16_t value : entry.prototype) AppendLittle16(bytes, static_cast<uint16_t>(value));
    return bytes;
}

std::vector<UserEntry> ReadUserDictionary(const std::string& path) {
    // Bytes after the last prototype are ignored by the library; a file far
    // larger than any dictionary is not one.
    return ParseUserDictionary(ReadWholeFile(path, kLargestFile + (size_t{1} << 20)), path);
}
