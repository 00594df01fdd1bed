// The two kinds of failure the command line reports, with their exit codes.
#pragma once
#include <stdexcept>
#include <string>

inline constexpr int kExitOk = 0;
inline constexpr int kExitInputError = 1;
inline constexpr int kExitUsageError = 2;

// A file that cannot be used or a character that cannot be recognised; the
// message names the file and the cause.
struct InputError : std::runtime_error {
    InputError(const std::string& file, const std::string& cause) : std::runtime_error(file + ": " + cause) {}
};

// Arguments that do not form a valid command.
struct UsageError : std::runtime_error {
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};
