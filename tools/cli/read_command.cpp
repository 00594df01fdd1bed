#include <cstdio>

#include "commands.h"
#include "errors.h"
#include "line_cells.h"
#include "line_reader.h"
#include "shared_options.h"

namespace {

constexpr OptionSpec kOptions[] = {kModelOption, kExtendedOption, kDictOption, kVerticalOption, kThresholdOption};

std::string Help() {
    return "Usage: ovilen read [options] IMAGE\n"
           "Reads one line of printed text (with --vertical, one column) from IMAGE (PBM,\n"
           "PGM, PPM or PNG) and prints it as one line of UTF-8. The line is cut into\n"
           "pieces at the blank columns between ink (touching characters at the pitch of\n"
           "full-width characters); neighbouring pieces that fit in one pitch are grouped\n"
           "into the characters the model recognises best, and each is printed.\n"
           "\n"
           "Options:\n" +
           ModelOptionHelp() +
           "  --extended       load the extended model as well (mode 9)\n"
           "  --dict FILE      use the user dictionary FILE\n"
           "  --vertical       the image holds a column of vertical text\n"
           "  --threshold N    grey levels up to N (0-255) are ink; default: Otsu's threshold\n";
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
    ModelSession session(ParseModelOptions(parsed));
    InkImage image = ReadInkImage(path, imageOptions);
    LineCells line = CutLine(image, vertical);
    if (line.pieces.empty()) throw InputError(path, "no ink in the image");
    std::puts(ReadLine(image, line, vertical, session.mode(), path).text.c_str());
    return kExitOk;
}
