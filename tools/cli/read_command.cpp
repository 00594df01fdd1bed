#include <cstdio>

#include "cell_recognizer.h"
#include "commands.h"
#include "errors.h"
#include "line_cells.h"
#include "shared_options.h"
#include "text_choice.h"

namespace {

constexpr OptionSpec kOptions[] = {kModelOption, kExtendedOption, kDictOption, kVerticalOption, kThresholdOption};

std::string Help() {
    return "Usage: ovilen read [options] IMAGE\n"
           "Reads one line of printed text (with --vertical, one column) from IMAGE (PBM,\n"
           "PGM, PPM or PNG) and prints it as one line of UTF-8. The line is cut into\n"
           "character cells by the blank columns between ink and the pitch of full-width\n"
           "characters; each cell is recognised and its best candidate printed.\n"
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
    if (line.cells.empty()) throw InputError(path, "no ink in the image");
    std::string text;
    for (const CellBox& cell : line.cells) {
        CellAnswer answer = RecognizeCell(image, cell, vertical, session.mode(), path);
        text += ChooseCharacter(answer, InkExtent(image, cell), line.pitch);
    }
    std::puts(text.c_str());
    return kExitOk;
}
