// ovilen: the command line of the character recogniser.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "errors.h"
#include "huge_page_heap.h"

namespace {

// Printed as it stands for a help request, so a command added to kCommands needs its own line here
// as well.
constexpr char kHelp[] =
    "Usage: ovilen COMMAND [options] ...\n"
    "Recognises printed Japanese characters.\n"
    "\n"
    "Commands:\n"
    "  recognize IMAGE...   the candidates for the character in each image\n"
    "  read IMAGE           the text of one line (or column) of print\n"
    "  userdict add|remove|list --dict FILE ...\n"
    "                       teach characters the model lacks\n"
    "  inspect IMAGE        what the recogniser sees: shape class, normalised\n"
    "                       image, features\n"
    "\n"
    "'ovilen COMMAND --help' describes a command.\n";

struct Command {
    const char* name;
    int (*run)(std::span<const std::string>);
};

// The first argument is compared with these names exactly and in full; abbreviations do not match.
constexpr Command kCommands[] = {
    {"recognize", RunRecognize},
    {"read", RunRead},
    {"userdict", RunUserdict},
    {"inspect", RunInspect},
};

// An empty command stands for the program itself and drops the space: "ovilen: no command given",
// against "ovilen read: ..." for a named command, whose hint then points to that command's own
// help.
int UsageFailure(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "ovilen%s%s: %s\n", command.empty() ? "" : " ", command.c_str(), message.c_str());
    std::fprintf(stderr, "Try 'ovilen%s%s --help'.\n", command.empty() ? "" : " ", command.c_str());
    return kExitUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    ServeBlocksFromHugePages();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.empty()) return UsageFailure("", "no command given");
    // Only the first argument counts here; in "ovilen read --help" the option is passed on to the
    // command.
    if (arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "help") {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    for (const Command& command : kCommands) {
        if (arguments[0] != command.name) continue;
        try {
            // The command gets the arguments after its own name. Every path out of this try block
            // returns, so the line after the loop is reached only when no name matched.
            return command.run(std::span<const std::string>(arguments).subspan(1));
        } catch (const UsageError& error) {
            return UsageFailure(command.name, error.what());
        } catch (const InputError& error) {
            std::fprintf(stderr, "ovilen: %s\n", error.what());
            return kExitInputError;
        } catch (const std::bad_alloc&) {
            // The message is a fixed literal, so reporting the failure builds no string while
            // memory is short.
            std::fprintf(stderr, "ovilen: out of memory\n");
            return kExitInputError;
        }
    }
    return UsageFailure("", "unknown command '" + arguments[0] + "'");
}
