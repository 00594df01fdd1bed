#include <cstdio>

#include "commands.h"
#include "errors.h"
#include "image/image_pages.h"
#include "page_output.h"
#include "page_reader.h"
#include "shared_options.h"

namespace {

constexpr OptionSpec kOptions[] = {kModelOption, kExtendedOption, kDictOption,      kVerticalOption,
                                   {"horizontal", false}, kThresholdOption, {"adaptive", false},
                                   {"json", false},       {"hocr", false}};

std::string Help() {
    return "Usage: ovilen read [options] IMAGE...\n"
           "Reads the printed Japanese text of each page: every image given (PNG, TIFF,\n"
           "JPEG, PNM, BMP or WebP; grey, colour or black and white) and every page of a\n"
           "multi-page TIFF file, in order. Each page is binarised, straightened, cleared\n"
           "of specks and rules, and cut into blocks of text, each set horizontally or\n"
           "vertically (decided from the block itself), into lines (columns) and those\n"
           "into characters, read in reading order: horizontal lines top to bottom,\n"
           "vertical columns right to left. Ruby is left out. A page without text gives\n"
           "no output.\n"
           "\n"
           "Output (UTF-8):\n"
           "  default          the text: one line per line or column read, a blank line\n"
           "                   between blocks, a form feed line between pages\n"
           "  --json           one JSON object per page, one a line: {\"file\", \"page\",\n"
           "                   \"width\", \"height\", \"blocks\": [{\"box\", \"direction\",\n"
           "                   \"lines\": [{\"box\", \"text\", \"characters\": [{\"text\", \"box\",\n"
           "                   \"candidates\": [{\"char\", \"code\", \"distance\"}], \"clearOfFourth\",\n"
           "                   \"clearOfSecond\"}]}]}]}; boxes are [left, top, right, bottom]\n"
           "                   in pixels of the page, right and bottom exclusive\n"
           "  --hocr           one hOCR 1.2 (XHTML) document for all the pages: ocr_page,\n"
           "                   ocr_carea, ocr_par, ocr_line; each line one ocrx_word\n"
           "                   (x_wconf) of ocrx_cword characters (x_conf)\n"
           "\n"
           "Options:\n" +
           ModelOptionHelp() +
           "  --extended       load the extended model as well (mode 9)\n"
           "  --dict FILE      use the user dictionary FILE\n"
           "  --vertical       every block is set vertically\n"
           "  --horizontal     every block is set horizontally\n"
           "  --threshold N    grey levels up to N (0-255) are ink; default: Otsu's threshold\n"
           "                   for the page, or where its paper is lit too unevenly for one\n"
           "                   threshold, Sauvola's for each pixel from the levels around it\n"
           "  --adaptive       Sauvola's threshold on any page\n"
           "\n"
           "An image that cannot be read is reported on one line naming it; the other\n"
           "images are still read, and the exit status is 1.\n";
}

enum class Output { text, json, hocr };

// Checked before the model loads, so that misuse costs nothing.
PageOptions ParsePageOptions(const ParsedArguments& parsed) {
    if (parsed.Has("vertical") && parsed.Has("horizontal"))
        throw UsageError("--vertical and --horizontal exclude each other");
    if (parsed.Has("json") && parsed.Has("hocr")) throw UsageError("--json and --hocr exclude each other");
    if (parsed.Has("threshold") && parsed.Has("adaptive"))
        throw UsageError("--threshold and --adaptive exclude each other");
    PageOptions options;
    options.threshold = ParseImageOptions(parsed).threshold;
    options.binarization = parsed.Has("adaptive") ? Binarization::adaptive : Binarization::automatic;
    options.direction = parsed.Has("vertical")     ? TextDirection::Vertical
                        : parsed.Has("horizontal") ? TextDirection::Horizontal
                                                   : TextDirection::Automatic;
    return options;
}

// number: of the pages printed so far, this one's, from 1.
void PrintPage(const PageResult& page, Output output, int32_t number) {
    switch (output) {
        case Output::text:
            if (number > 1) std::fputs("\f\n", stdout);
            std::fputs(PageText(page).c_str(), stdout);
            break;
        case Output::json: std::puts(PageJson(page).c_str()); break;
        case Output::hocr: std::fputs(HocrPage(page, number).c_str(), stdout); break;
    }
}

}  // namespace

int RunRead(std::span<const std::string> arguments) {
    ParsedArguments parsed = ParseArguments(arguments, kOptions);
    if (parsed.help) {
        std::fputs(Help().c_str(), stdout);
        return kExitOk;
    }
    if (parsed.operands.empty()) throw UsageError("no images given");
    PageOptions options = ParsePageOptions(parsed);
    Output output = parsed.Has("json") ? Output::json : parsed.Has("hocr") ? Output::hocr : Output::text;
    ModelSession session(ParseModelOptions(parsed));
    options.mode = session.mode();

    if (output == Output::hocr) std::fputs(HocrBegin().c_str(), stdout);
    int32_t printed = 0;
    int status = kExitOk;
    for (const std::string& path : parsed.operands) {
        int32_t page = 0;
        try {
            ReadPages(path, [&](OwnedPix image) { PrintPage(ReadPage(image, path, page++, options), output, ++printed); });
        } catch (const std::runtime_error& error) {
            // An ImageError or an InputError: the other images are still
            // read; the status tells.
            std::fflush(stdout);
            ReportError(error.what());
            status = kExitInputError;
        }
    }
    if (output == Output::hocr) std::fputs(HocrEnd().c_str(), stdout);
    return status;
}
