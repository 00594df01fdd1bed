// ovilen-latin-eval: accuracy of the Latin recogniser on faces it never
// saw, glyph by glyph, each measured against its face's true baseline and
// x-height; per face, and the commonest confusions.
//
//   ovilen-latin-eval --model build/latin.dat --font-list tools/latin/held_out_latin_faces.txt
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "latin/latin_model.h"
#include "latin_samples.h"
#include "text/utf8.h"

namespace {

// Variant 0 of each size is clean, so 4 gives one clean and three degraded renderings; over the
// five sizes a glyph is read up to 20 times.
constexpr int32_t kVariantsPerSize = 4;
constexpr uint64_t kSeed = 0x48656C64;  // another seed than training's: "Held"
constexpr size_t kConfusionsShown = 25;

int Run(int argc, char** argv) {
    std::string modelPath, fontList;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--model" && i + 1 < argc) modelPath = argv[++i];
        else if (arg == "--font-list" && i + 1 < argc) fontList = argv[++i];
        else throw std::runtime_error("usage: ovilen-latin-eval --model FILE --font-list FILE");
    }
    LatinModel model = LatinModel::Load(modelPath);
    std::vector<std::string> fonts = ReadFontList(fontList);
    std::vector<LatinSample> samples = RenderLatinSamples(fonts, kVariantsPerSize, kSeed, 8);
    // All four are indexed by a sample's face, which is its position in fonts. A rendering whose x
    // has lost too much ink yields no samples, so totals can differ between faces.
    std::vector<size_t> right(fonts.size(), 0), total(fonts.size(), 0), alnumRight(fonts.size(), 0), alnum(fonts.size(), 0);
    std::map<std::pair<uint16_t, uint16_t>, size_t> confusions;
    for (const LatinSample& s : samples) {
        // The model's class index is turned into a character code before comparing, so the result
        // does not rest on the model numbering its classes as LatinClasses does.
        uint16_t read = model.Code(model.Nearest(model.ShapeDistances(s.shape), s.place, 1)[0].classIndex);
        uint16_t truth = LatinClasses()[s.classIndex];
        total[s.face] += 1;
        // The bound comes first because isalnum is defined only for unsigned char values and EOF,
        // and the codes include signs and ligatures above that.
        if (truth < 0x80 && std::isalnum(truth)) alnum[s.face] += 1, alnumRight[s.face] += read == truth;
        if (read == truth) right[s.face] += 1;
        else confusions[{truth, read}] += 1;
    }
    // A face without samples prints 0.00% instead of dividing by zero.
    auto share = [](size_t part, size_t whole) { return 100.0 * part / std::max<size_t>(1, whole); };
    size_t sums[4] = {};
    std::printf("%-32s %7s %9s %17s\n", "face", "glyphs", "right", "letters, digits");
    for (size_t f = 0; f < fonts.size(); ++f) {
        std::printf("%-32s %7zu %8.2f%% %16.2f%%\n", std::filesystem::path(fonts[f]).stem().c_str(), total[f],
                    share(right[f], total[f]), share(alnumRight[f], alnum[f]));
        sums[0] += right[f], sums[1] += total[f], sums[2] += alnumRight[f], sums[3] += alnum[f];
    }
    // Pooled over glyphs, not averaged over faces: 90 of 100 and 10 of 50 give 66.67%, not 55%.
    std::printf("%-32s %7zu %8.2f%% %16.2f%%\n\nmost frequent confusions (truth -> read):\n", "all", sums[1],
                share(sums[0], sums[1]), share(sums[2], sums[3]));
    // The count goes first in the pair so that the reversed sort ranks by it, largest first; equal
    // counts fall back to the higher truth code.
    std::vector<std::pair<size_t, std::pair<uint16_t, uint16_t>>> ranked;
    for (const auto& [pair, count] : confusions) ranked.push_back({count, pair});
    std::sort(ranked.rbegin(), ranked.rend());
    for (size_t k = 0; k < std::min(kConfusionsShown, ranked.size()); ++k)
        std::printf("  %5zu  %s -> %s\n", ranked[k].first, CodeToText(ranked[k].second.first).c_str(),
                    CodeToText(ranked[k].second.second).c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovilen-latin-eval: %s\n", e.what());
        return 1;
    }
}
