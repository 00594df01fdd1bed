#include <cstdio>

#include "commands.h"
#include "errors.h"
#include "line_cells.h"
#include "line_reader.h"
#include "shared_options.h"

namespace {

constexpr OptionSpec kNoContextOption{"no-context", false};
constexpr OptionSpec kOptions[] = {kModelOption, kExtendedOption, kDictOption, kVerticalOption, kThresholdOption,
                                   kNoContextOption};

std::string Help() {
    return "Usage: ovilen read [options] IMAGE\n"
           "Reads one line of printed text (with --vertical, one column) from IMAGE (PBM,\n"
           "PGM, PPM or PNG) and prints it as one line of UTF-8. The line is cut into\n"
           "pieces at the blank columns between ink (touching characters at the pitch of\n"
           "full-width characters). The language model beside the model files (jpchars.lm)\n"
           "then weighs every grouping of neighbouring pieces that fits in one pitch, the\n"
           "recogniser's candidates for each and the characters of their shape that only\n"
           "size, position and context tell apart (o O 0, ぁ あ, ロ □, ...), and the likeliest\n"
           "reading is printed. With --no-context, or without a language model, the\n"
           "grouping the model recognises best is printed, each character its best\n"
           "candidate corrected by the ink's size and position.\n"
           "\n"
           "Options:\n" +
           ModelOptionHelp() +
           "  --extended       load the extended model as well (mode 9)\n"
           "  --dict FILE      use the user dictionary FILE\n"
           "  --vertical       the image holds a column of vertical text\n"
           "  --threshold N    grey levels up to N (0-255) are ink; default: Otsu's threshold\n"
           "  --no-context     read without the language model (for text that is not prose)\n";
}

}  // namespace

int RunRead(std::span<const std::string> arguments) {
    ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (parsed.help) {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
    }
    if (parsed.operands.size() != 1) throw UsageError("read takes one image");
    const std::string& path = parsed.operands[0];
    ImageOptions imageOptions = ParseImageOptions(parsed);
    bool vertical = parsed.Has("vertical");
    ModelOptions modelOptions = ParseModelOptions(parsed);
    ModelSession session(modelOptions);
    std::optional<CharLm> lm;
    if (!parsed.Has("no-context")) lm = LoadLanguageModel(modelOptions.directory);
    InkImage image = ReadInkImage(path, imageOptions);
    LineCells line = CutLine(image, vertical);
    if (line.pieces.empty()) throw InputError(path, "no ink in the image");
    LineContext context;
    if (lm) context.lm = &*lm;
    std::puts(ReadLine(image, line, vertical, session.mode(), path, context).text.c_str());
    return kExitOk;
}
