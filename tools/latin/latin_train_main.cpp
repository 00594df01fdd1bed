// ovilen-latin-train: fits the reader's Latin recogniser (latin.dat) to the
// Latin faces of a font list.
//
//   ovilen-latin-train --font-list tools/latin/latin_fonts.txt --out build/latin.dat [--threads N]
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "latin_fit.h"
#include "latin_samples.h"

namespace {

// Six renderings of each of five sizes: some 275,000 glyphs of the 85
// training faces, rendered and fitted in about 10 s on two cores.
constexpr int32_t kVariantsPerSize = 6;
constexpr uint64_t kSeed = 0x4C6174696E;  // "Latin"

int Run(int argc, char** argv) {
    std::string fontList, out;
    int32_t threads = 2;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--font-list" && i + 1 < argc) fontList = argv[++i];
        else if (arg == "--out" && i + 1 < argc) out = argv[++i];
        else if (arg == "--threads" && i + 1 < argc) threads = std::stoi(argv[++i]);
        else throw std::runtime_error("usage: ovilen-latin-train --font-list FILE --out FILE [--threads N]");
    }
    if (fontList.empty() || out.empty()) throw std::runtime_error("--font-list and --out are needed");
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> fonts = ReadFontList(fontList);
    std::vector<LatinSample> samples = RenderLatinSamples(fonts, kVariantsPerSize, kSeed, threads);
    LatinModel model(FitLatinModel(samples, LatinClasses(), LatinFitOptions{}));
    model.Save(out);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("fitted %zu Latin classes to %zu glyphs of %zu faces into %s in %.0f s\n", model.ClassCount(),
                samples.size(), fonts.size(), out.c_str(), seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovilen-latin-train: %s\n", e.what());
        return 1;
    }
}
