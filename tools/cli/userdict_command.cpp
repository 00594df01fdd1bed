/*
 * Carries out the add, remove and list actions on a user dictionary file. RunUserdict picks the
 * action from the first argument and hands over the rest; each action parses its own options and
 * answers a help request before it asks for required values. Adding and removing load all entries
 * into memory, change them there and write the whole file back as the last step that can fail with
 * an input error. Problems are thrown as UsageError or InputError, not printed here, so a throw
 * before that write leaves the file untouched.
 */
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "session/cell_recognizer.h"
#include "commands.h"
#include "errors.h"
#include "session/file_io.h"
#include "shared_options.h"
#include "session/user_dictionary_file.h"
#include "text/utf8.h"

namespace {

// Only add measures images, so it alone accepts the model, threshold and box options.
constexpr OptionSpec kAddOptions[] = {kDictOption, {"char", true}, kModelOption, kThresholdOption, kBoxOption};
constexpr OptionSpec kRemoveOptions[] = {kDictOption, {"char", true}};
constexpr OptionSpec kListOptions[] = {kDictOption};

std::string Help() {
    return "Usage: ovilen userdict add --dict FILE --char C [options] IMAGE...\n"
           "       ovilen userdict remove --dict FILE --char C\n"
           "       ovilen userdict list --dict FILE\n"
           "Keeps a user dictionary (the format of jpuser.dat, at most 1024 characters)\n"
           "for 'ovilen recognize --dict FILE'.\n"
           "\n"
           "  add     teaches C from sample images of it: its prototype is the mean of\n"
           "          the reduced features the model measures in them. FILE is created\n"
           "          when missing; a character already in FILE gets the new prototype.\n"
           "  remove  removes C from FILE.\n"
           "  list    prints the characters of FILE, one a line.\n"
           "\n"
           "FILE is replaced in one step, so an interrupted run leaves it as it was.\n"
           "\n"
           "Options of add:\n" +
           ModelOptionHelp() + ImageOptionsHelp();
}

// Gives the form used in messages, such as "あ (U+3042)".
std::string Describe(uint16_t code) { return CodeToText(code) + " (" + CodeName(code) + ")"; }

// Returns the first match, or -1 when there is none. RunAdd counts on it being the first: it looks
// for duplicates only behind that index.
int FindEntry(const std::vector<UserEntry>& entries, uint16_t code) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].code == code) return static_cast<int>(i);
    return -1;
}

// The result refers into parsed, which must outlive it; callers keep parsed as a local variable
// for their whole run.
const std::string& RequiredValue(const ParsedArguments& parsed, const std::string& name) {
    auto it = parsed.values.find(name);
    if (it == parsed.values.end()) throw UsageError("--" + name + " is required");
    return it->second;
}

// The mean, rounded to the nearest integer (halves away from zero), of the
// reduced features recognition returns for each sample.
std::array<int16_t, kPrototypeValues> MeanFeatures(const std::vector<CellAnswer>& samples) {
    // There must be at least one sample, or the division below is 0 by 0; RunAdd refuses an empty
    // operand list beforehand. As an example of rounding, samples of -3 and -2 sum to -5, and -2.5
    // becomes -3.
    std::array<int16_t, kPrototypeValues> mean{};
    for (int32_t j = 0; j < kPrototypeValues; ++j) {
        int64_t sum = 0;
        for (const CellAnswer& sample : samples) sum += sample.reducedFeatures[j];
        mean[j] = static_cast<int16_t>(std::llround(static_cast<double>(sum) / static_cast<double>(samples.size())));
    }
    return mean;
}

int RunAdd(std::span<const std::string> arguments) {
    ParsedArguments parsed = ParseArguments(arguments, kAddOptions);
    if (parsed.help) {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
    }
    const std::string& dictionary = RequiredValue(parsed, "dict");
    uint16_t code = ParseCharacter(RequiredValue(parsed, "char"));
    ImageOptions imageOptions = ParseImageOptions(parsed);
    if (parsed.operands.empty()) throw UsageError("no sample images given");

    std::vector<UserEntry> entries;
    // A missing file counts as an empty dictionary, so the first add creates it. Remove and list
    // read without this check and fail instead.
    if (std::filesystem::exists(dictionary)) entries = ReadUserDictionary(dictionary);
    int existing = FindEntry(entries, code);
    // Checked before the model is loaded and any image is read. A character already present takes
    // no new place, so it can be replaced even at 1024 entries.
    if (existing < 0 && entries.size() >= static_cast<size_t>(kUserDictionaryCapacity))
        throw InputError(dictionary, "the dictionary is full (" + std::to_string(kUserDictionaryCapacity) +
                                         " characters); remove one first");

    std::vector<CellAnswer> samples;
    {
        // --dict names the file being edited: the samples are measured with
        // the model alone.
        ModelOptions modelOptions = ParseModelOptions(parsed);
        modelOptions.dictionary.reset();
        ModelSession session(modelOptions);
        // An image that cannot be read or has no ink ends the whole command here; the prototype is
        // never built from just the samples that worked.
        for (const std::string& path : parsed.operands) {
            InkImage image = ReadInkImage(path, imageOptions);
            samples.push_back(RecognizeCell(image, CellOf(image, imageOptions, path), false, session.mode(), path));
        }
    }
    UserEntry entry{code, MeanFeatures(samples)};
    // A known character keeps its position. The loop below runs from the end down to the entry
    // after it, so an erase moves only entries already checked: with existing 1 and four entries
    // it visits 3, then 2.
    if (existing >= 0) {
        entries[existing] = entry;
        // Earlier tools may have left the same code twice; keep the one.
        for (size_t i = entries.size(); i-- > static_cast<size_t>(existing) + 1;)
            if (entries[i].code == code) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
        entries.push_back(entry);
    }
    // Nothing has touched the file before this point. The message follows the write, so it reports
    // only a change that was made.
    WriteFileAtomically(dictionary, SerializeUserDictionary(entries));
    std::printf("%s %s from %zu image%s; %zu character%s in %s\n", existing >= 0 ? "replaced" : "added",
                Describe(code).c_str(), samples.size(), samples.size() == 1 ? "" : "s", entries.size(),
                entries.size() == 1 ? "" : "s", dictionary.c_str());
    return kExitOk;
}

int RunRemove(std::span<const std::string> arguments) {
    ParsedArguments parsed = ParseArguments(arguments, kRemoveOptions);
    if (parsed.help) {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
    }
    const std::string& dictionary = RequiredValue(parsed, "dict");
    uint16_t code = ParseCharacter(RequiredValue(parsed, "char"));
    if (!parsed.operands.empty()) throw UsageError("remove takes no operands");
    std::vector<UserEntry> entries = ReadUserDictionary(dictionary);
    size_t before = entries.size();
    // Drops every entry with the code, so duplicates go together. An unchanged size then means
    // that the character was absent, and the file is not rewritten.
    std::erase_if(entries, [code](const UserEntry& entry) { return entry.code == code; });
    if (entries.size() == before) throw InputError(dictionary, Describe(code) + " is not in the dictionary");
    // Removing the last character writes a dictionary without entries; the file itself stays.
    WriteFileAtomically(dictionary, SerializeUserDictionary(entries));
    std::printf("removed %s; %zu character%s in %s\n", Describe(code).c_str(), entries.size(),
                entries.size() == 1 ? "" : "s", dictionary.c_str());
    return kExitOk;
}

int RunList(std::span<const std::string> arguments) {
    ParsedArguments parsed = ParseArguments(arguments, kListOptions);
    if (parsed.help) {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
    }
    const std::string& dictionary = RequiredValue(parsed, "dict");
    if (!parsed.operands.empty()) throw UsageError("list takes no operands");
    // Entries come out in the order they were read, one a line with a tab before the code name; an
    // empty dictionary prints nothing.
    for (const UserEntry& entry : ReadUserDictionary(dictionary))
        std::printf("%s\t%s\n", CodeToText(entry.code).c_str(), CodeName(entry.code).c_str());
    return kExitOk;
}

}  // namespace

int RunUserdict(std::span<const std::string> arguments) {
    if (arguments.empty()) throw UsageError("add, remove or list?");
    const std::string& action = arguments[0];
    // Covers help asked for in place of an action; "add --help" goes to RunAdd, which prints the
    // same text.
    if (action == "--help" || action == "-h") {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
    }
    // A view without the action word, so the actions see only their own options and operands. It
    // copies nothing and is valid as long as the caller's arguments are.
    std::span<const std::string> rest = arguments.subspan(1);
    if (action == "add") return RunAdd(rest);
    if (action == "remove") return RunRemove(rest);
    if (action == "list") return RunList(rest);
    throw UsageError("unknown action '" + action + "': add, remove or list");
}
