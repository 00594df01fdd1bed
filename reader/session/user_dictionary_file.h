// The user dictionary file jpuser.dat: 1024 UTF-16 codes, the first 0xFFFF
// ending the list, then from byte 2048 the 96 reduced-space values of each
// entry as little-endian int16.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kUserDictionaryCapacity = 1024;
inline constexpr int32_t kPrototypeValues = 96;
inline constexpr size_t kUserCodeBytes = 2 * kUserDictionaryCapacity;

struct UserEntry {
    uint16_t code;
    std::array<int16_t, kPrototypeValues> prototype;
};

// The entries of a dictionary file's bytes, as the library would load
// them. Throws InputError naming name when the library would refuse it.
std::vector<UserEntry> ParseUserDictionary(const std::vector<uint8_t>& bytes, const std::string& name);

// The bytes of a dictionary file holding entries (at most 1024), with the
// unused codes set to 0xFFFF.
std::vector<uint8_t> SerializeUserDictionary(const std::vector<UserEntry>& entries);

// Reads and checks path. Throws InputError.
std::vector<UserEntry> ReadUserDictionary(const std::string& path);
