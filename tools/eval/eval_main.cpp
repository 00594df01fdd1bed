// ovilen-eval: renders every class that the evaluation fonts cover (fonts
// the trainer never sees) at 24, 32 and 48 px, clean and degraded, reads
// each through the shared library and prints the accuracy table, the most
// frequent confusions and a picture of the misreads.
//
//   ovilen-eval [--png FILE] [--font PATH[#face]]... [--extended]
//
// --font replaces the evaluation fonts, for instance to read held-out
// renders of a training font. --extended loads the library in extended
// mode and reads the classes of the extended inventory as well.
// The library loads the model that lies beside it, in the build root.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "classes/class_table.h"
#include "evaluation.h"
#include "lookalike_groups.h"
#include "misread_sheet.h"
#include "ovilen.h"

namespace {

const char* const kEvaluationFonts[] = {
    "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf",
    "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf",
};
// Draws the answers in the picture: a training font, so an answer looks as
// the model learnt it.
const char* const kAnswerFont = "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf";
constexpr size_t kKeptMisreads = 600;
constexpr size_t kConfusionsShown = 40;

// The exports must be those of libovilen.so, which finds its model in its
// own directory; the static copy that the renderer links has no such
// directory.
std::string SharedLibraryPath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&RecogJapaneseChar), &info) || !info.dli_fname ||
        !std::strstr(info.dli_fname, "libovilen.so"))
        throw std::runtime_error("RecogJapaneseChar does not come from libovilen.so");
    return info.dli_fname;
}

}  // namespace

int main(int argc, char** argv) {
    std::string pngPath = "ovilen-eval-misreads.png";
    std::vector<std::string> fonts;
    bool extended = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            pngPath = argv[++i];
        } else if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
            fonts.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--extended") == 0) {
            extended = true;
        } else {
            std::fprintf(stderr, "usage: ovilen-eval [--png FILE] [--font PATH[#face]]... [--extended]\n");
            return 2;
        }
    }
    if (fonts.empty()) fonts.assign(std::begin(kEvaluationFonts), std::end(kEvaluationFonts));
    try {
        std::fprintf(stderr, "library: %s\n", SharedLibraryPath().c_str());
        const ClassTable classes = LoadClassTable(OVILEN_CLASSES_TSV);
        const LookAlikeGroups groups = LoadLookAlikeGroups(OVILEN_LOOKALIKE_GROUPS);
        LibraryParams params{0, extended ? ModeExtended : ModeStandard};
        if (int32_t status = LoadJapaneseLibrary(&params); status != StatusOk) {
            std::fprintf(stderr, "ovilen-eval: the library cannot load its model (status %d); train it first\n", status);
            return 1;
        }
        EvalSettings settings;
        settings.fonts = fonts;
        settings.pixelSizes = {24, 32, 48};
        settings.keptMisreads = kKeptMisreads;
        settings.extended = extended;
        EvalResult result = RunEvaluation(classes, groups, settings);
        FreeJapaneseLibrary(&params);

        PrintTable(result);
        PrintConfusions(result, kConfusionsShown);
        std::set<uint16_t> verticalCodes;
        for (const ClassEntry& e : classes.main)
            if (e.direction == Direction::Vertical) verticalCodes.insert(e.code);
        WriteMisreadSheet(pngPath, result.misreads, Font(kAnswerFont), verticalCodes);
        std::printf("\n%zu misreads drawn in %s (render black, answer red)\n", result.misreads.size(), pngPath.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovilen-eval: %s\n", e.what());
        return 1;
    }
    return 0;
}
