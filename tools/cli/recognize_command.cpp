/*
 * Gathers image paths from the operands and the --list file, loads the model once, and has RunJobs
 * recognise each path and print one line for it. Option faults and an empty path list are raised
 * before the model is loaded, so a mistyped command costs no model load. Each job takes its image
 * by index through reading, cell choice, recognition and formatting, so the order of the path
 * vector is the order of the output.
 */
#include <cstdio>

#include "output/answer_format.h"
#include "session/cell_recognizer.h"
#include "commands.h"
#include "errors.h"
#include "session/file_io.h"
#include "jobs.h"
#include "shared_options.h"

namespace {

// The flag of an entry tells whether the option takes a value: --list needs a file name after it,
// while --json stands alone.
constexpr OptionSpec kOptions[] = {
    kModelOption, kExtendedOption, kDictOption, kVerticalOption, kThresholdOption, kBoxOption,
    {"list", true}, {"json", false}, kJobsOption,
};

// 64 * 2^20 = 67,108,864 bytes, the limit handed to ReadWholeFile for the list.
constexpr size_t kMaxListBytes = size_t{64} << 20;

// One path a line; blank lines are skipped and a DOS line end is dropped.
std::vector<std::string> ReadPathList(const std::string& listFile) {
    std::vector<uint8_t> bytes = ReadWholeFile(listFile, kMaxListBytes);
    std::vector<std::string> paths;
    std::string line;
    // The index runs one past the last byte so that the end of the file closes the last line even
    // without a newline: for "a\nb" the pass at i = 3 pushes "b". The bounds test comes first,
    // which keeps bytes[i] from being read at that extra index.
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n') {
            line += static_cast<char>(bytes[i]);
            continue;
        }
        // The '\r' goes before the test for emptiness, so a line of just "\r" counts as blank too.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) paths.push_back(line);
        line.clear();
    }
    return paths;
}

std::string Help() {
    return "Usage: ovilen recognize [options] IMAGE...\n"
           "Recognises the character in each image (PNG, TIFF, JPEG, PNM, BMP or WebP; of\n"
           "a TIFF file, the first page) and prints one line per image: the file, the\n"
           "candidates best first as 'character distance' (0 to 254, smaller is better),\n"
           "then the flags clearOfFourth and clearOfSecond (1 when the fourth, or the\n"
           "second, candidate is clearly worse than the first).\n"
           "\n"
           "Options:\n" +
           ModelOptionHelp() +
           "  --extended       load the extended model as well (mode 9)\n"
           "  --dict FILE      use the user dictionary FILE\n"
           "  --vertical       the character comes from vertical text\n" +
           ImageOptionsHelp() +
           "  --list FILE      also recognise the images named in FILE, one path a line\n"
           "  --json           print one JSON object per image\n" +
           JobsOptionHelp();
}

}  // namespace

int RunRecognize(std::span<const std::string> arguments) {
    ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (parsed.help) {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
    }
    ImageOptions imageOptions = ParseImageOptions(parsed);
    ModelOptions modelOptions = ParseModelOptions(parsed);
    bool vertical = parsed.Has("vertical");
    bool json = parsed.Has("json");
    // Operands come first and listed paths after them. A path named twice is recognised twice, as
    // duplicates are kept.
    std::vector<std::string> images = parsed.operands;
    if (auto list = parsed.Value("list")) {
        std::vector<std::string> listed = ReadPathList(*list);
        images.insert(images.end(), listed.begin(), listed.end());
    }
    // Tested after the list is merged, so --list alone is enough, while a list of nothing but
    // blank lines counts as no images.
    if (images.empty()) throw UsageError("no images given");

    int jobs = ParseJobs(parsed);

    // Must outlive RunJobs, because the job refers to the session for its mode.
    ModelSession session(modelOptions);
    // The other images are still recognised when one fails; the status tells.
    bool allRecognized = RunJobs(images.size(), jobs, [&](size_t i, std::string& out) {
        const std::string& path = images[i];
        InkImage image = ReadInkImage(path, imageOptions);
        CellBox cell = CellOf(image, imageOptions, path);
        CellAnswer answer = RecognizeCell(image, cell, vertical, session.mode(), path);
        // The line goes to out, not straight to stdout, so that RunJobs can put the results in
        // input order. An exception from a step above leaves this image without an answer line.
        out += (json ? FormatAnswerJson(path, answer) : FormatAnswerText(path, answer)) + "\n";
    }, [&](size_t i) { return images[i]; });
    return allRecognized ? kExitOk : kExitInputError;
}
