// The subcommands of ovilen. Each takes the arguments after its name and
// returns the exit status: 0 success, 1 input or recognition error, 2 usage
// error (UsageError is thrown for those and reported by the caller).
#pragma once
#include <span>
#include <string>

int RunRecognize(std::span<const std::string> arguments);
int RunRead(std::span<const std::string> arguments);
int RunUserdict(std::span<const std::string> arguments);
int RunInspect(std::span<const std::string> arguments);

