// Whole-file reads and atomic whole-file writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Throws InputError naming path when it cannot be read or holds more than
// maxBytes.
std::vector<uint8_t> ReadWholeFile(const std::string& path, size_t maxBytes);

// Replaces path by bytes so that a reader, or a run cut short, sees either
// the old file or the new one: the bytes go to a temporary file beside it,
// are flushed to disk, and the temporary file is renamed over path. A file
// that exists keeps its permissions; a symbolic link is followed, so the
// file it names is replaced. Throws InputError; path is then untouched.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
