// ovilen-eval: renders every class that the evaluation fonts cover (fonts
// the trainer never sees) at 24, 32 and 48 px, clean and degraded, reads
// each through the shared library and prints the accuracy table, the most
// frequent confusions and a picture of the misreads.
//
//   ovilen-eval [--png FILE] [--font PATH[#face]]... [--extended] [--held-out DIR]
//
// --font replaces the evaluation fonts, for instance to read held-out
// renders of a training font. --extended loads the library in extended
// mode and reads the classes of the extended inventory as well.
// The library loads the model that lies beside it, in the build root.
// --held-out DIR then scores each model of DIR's subdirectories (made by
// the held-out-models target, each trained without one family of the
// training fonts) on the faces of the family it never saw.
#include <dirent.h>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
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

std::vector<std::string> SortedSubdirectories(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) throw std::runtime_error("cannot read the directory " + dir);
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.' && std::ifstream(dir + "/" + e->d_name + "/held-out.txt")) names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Runs this program on the model of one held-out directory: its library
// copy loads the model beside it. held-out.txt names the family left out
// ("family NAME") and the faces to score, one a line.
void EvaluateHeldOut(const std::string& sub, bool extended) {
    std::ifstream in(sub + "/held-out.txt");
    std::string line, family;
    std::vector<std::string> args = {"ovilen-eval", "--png", sub + "/misreads.png"};
    if (extended) args.push_back("--extended");
    while (std::getline(in, line)) {
        if (line.rfind("family ", 0) == 0) family = line.substr(7);
        else if (!line.empty() && line[0] != '#') args.insert(args.end(), {"--font", line});
    }
    std::printf("\n== Trained without the family %s (model in %s) ==\n", family.c_str(), sub.c_str());
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("cannot start the evaluation of " + sub);
    if (pid == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("LD_LIBRARY_PATH", sub.c_str(), 1);
        execv("/proc/self/exe", argv.data());
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the evaluation of " + sub + " failed");
}

}  // namespace

int main(int argc, char** argv) {
    std::string pngPath = "ovilen-eval-misreads.png";
    std::vector<std::string> fonts;
    std::string heldOut;
    bool extended = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
            pngPath = argv[++i];
        } else if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
            fonts.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--held-out") == 0 && i + 1 < argc) {
            heldOut = argv[++i];
        } else if (std::strcmp(argv[i], "--extended") == 0) {
            extended = true;
        } else {
            std::fprintf(stderr, "usage: ovilen-eval [--png FILE] [--font PATH[#face]]... [--extended] [--held-out DIR]\n");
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
        PrintConfusions(result, kConfusionsShown, false, groups);
        PrintConfusions(result, kConfusionsShown, true, groups);
        std::set<uint16_t> verticalCodes;
        for (const ClassEntry& e : classes.main)
            if (e.direction == Direction::Vertical) verticalCodes.insert(e.code);
        WriteMisreadSheet(pngPath, result.misreads, Font(kAnswerFont), verticalCodes);
        std::printf("\n%zu misreads drawn in %s (render black, answer red)\n", result.misreads.size(), pngPath.c_str());
        if (!heldOut.empty())
            for (const std::string& sub : SortedSubdirectories(heldOut)) EvaluateHeldOut(heldOut + "/" + sub, extended);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovilen-eval: %s\n", e.what());
        return 1;
    }
    return 0;
}
