// ovilen-voiced-pairs: what the mark resolver would make of each voiced /
// semi-voiced kana pair with each of its mark regions, on renders of the
// given faces, and which six pairs, in which regions, would spare the most
// misreads. The numbering (tools/data/classes.tsv) decides which pairs the
// resolver sees; this measures the choice.
//
//   ovilen-voiced-pairs (--font PATH[#face] | --font-list FILE)... [--degraded N]
//
// --font-list reads the faces of a list in the trainer's format
// (tools/train/training_fonts.txt).
// Each kana of the nine pairs is rendered at 24, 32 and 48 px, clean and N
// times degraded (3 unless told), and read through the shared library and
// the model beside it (LD_LIBRARY_PATH picks another). Where the first two
// classes are the two members of a pair, the library's order is compared
// with the resolver's verdict in each region. The library's own order
// already holds the resolver's verdict for the pairs of the numbering's
// table, so a fair choice is measured on a model whose numbering puts no
// pair there.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "api/look_alikes.h"
#include "api/recognize.h"
#include "classes/class_table.h"
#include "evaluation.h"
#include "model/model_store.h"
#include "ovilen.h"
#include "render/render.h"
#include "voiced/voiced_resolver.h"

namespace {

constexpr int kPairCount = 9;
constexpr int kRegionCount = 6;  // the resolver's pairs, each with its region
// Voiced member first; べ's semi-voiced form is ペ, as ぺ is べ's look-alike alternate.
constexpr char16_t kPairs[kPairCount][2] = {{u'ば', u'ぱ'}, {u'び', u'ぴ'}, {u'ぶ', u'ぷ'}, {u'べ', u'ペ'}, {u'ぼ', u'ぽ'},
                                             {u'バ', u'パ'}, {u'ビ', u'ピ'}, {u'ブ', u'プ'}, {u'ボ', u'ポ'}};

struct PairCounts {
    int renders = 0;
    int contested = 0;  // the first two classes are the pair
    int misread = 0;    // of those, the library put the other member first
    int asOther = 0;    // read as the other member, whatever came second
    std::array<int, kRegionCount> right{}, wrong{}, fixes{}, breaks{};
};

bool IsAlternate(uint16_t code) { return FindCode(code, lookAlikeAlternates, kLookAlikeCount) >= 0; }

// The first two answers that are classes (alternates left out).
std::array<uint16_t, 2> FirstTwoClasses(const RecogResult& r) {
    std::array<uint16_t, 2> two{0xFFFF, 0xFFFF};
    int n = 0;
    for (int k = 0; k < 10 && r.codes[k] != 0xFFFF && n < 2; ++k)
        if (!IsAlternate(r.codes[k])) two[n++] = r.codes[k];
    return two;
}

// The resolver's verdict in each region on the image the library last
// normalised in this process's static copy: +1 voiced, -1 semi-voiced, 0 none.
std::array<int, kRegionCount> Verdicts(const Cell& cell) {
    float features[kFeatureCount];
    MeasureCell(cell, 0, features);
    uint8_t quadrant[kQuadrantBytes];
    for (int r = 0; r < kQuadrantSide; ++r)
        for (int c = 0; c < kQuadrantSide; ++c)
            quadrant[kQuadrantSide * r + c] = modelStore.unpackedImage[kNormSide * r + kQuadrantSide + c];
    std::array<int, kRegionCount> out{};
    for (int s = 0; s < kRegionCount; ++s) {
        int d = ResolveVoicedPair(quadrant, s);
        out[s] = d == kVoicedTwoStrokes ? 1 : d == kVoicedRing ? -1 : 0;
    }
    return out;
}

void Tally(const Cell& cell, int pair, int member, PairCounts& c) {
    CharImageView view(cell, 0);
    RecogResult result{};
    if (RecogJapaneseChar(&view.image, &result) != StatusOk) throw std::runtime_error("recognition failed");
    ++c.renders;
    const uint16_t truth = kPairs[pair][member], other = kPairs[pair][1 - member];
    const std::array<uint16_t, 2> two = FirstTwoClasses(result);
    c.asOther += two[0] == other;
    if (!((two[0] == truth && two[1] == other) || (two[0] == other && two[1] == truth))) return;
    ++c.contested;
    const bool misread = two[0] == other;
    c.misread += misread;
    const int wanted = member == 0 ? 1 : -1;
    const std::array<int, kRegionCount> verdicts = Verdicts(cell);
    for (int s = 0; s < kRegionCount; ++s) {
        if (verdicts[s] == 0) continue;
        const bool right = verdicts[s] == wanted;
        c.right[s] += right;
        c.wrong[s] += !right;
        c.fixes[s] += right && misread;
        c.breaks[s] += !right && !misread;
    }
}

void Measure(const std::string& location, int degraded, std::vector<PairCounts>& counts) {
    Font font(location);
    for (int pair = 0; pair < kPairCount; ++pair) {
        for (int member = 0; member < 2; ++member) {
            const uint16_t code = kPairs[pair][member];
            if (!font.HasGlyph(code)) continue;
            for (int32_t size : {24, 32, 48}) {
                for (int k = 0; k <= degraded; ++k) {
                    RenderOptions options;
                    if (k > 0) options = DegradedOptions(size, (0x9A1DULL << 40) ^ (uint64_t{code} << 20) ^ (uint64_t(size) << 8) ^ uint64_t(k));
                    options.pixelSize = size;
                    std::optional<Cell> cell = RenderCharacter(font, code, options);
                    if (cell) Tally(*cell, pair, member, counts[pair]);
                }
            }
        }
    }
}

std::string Utf8(char16_t c) {
    char text[4] = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F)), 0};
    return text;
}

std::string PairName(int pair) { return Utf8(kPairs[pair][0]) + "/" + Utf8(kPairs[pair][1]); }

// The faces of a font list: "family" lines and comments skipped, a path
// with a tab and a part of the family name picks a face of a collection.
std::vector<std::string> ListedFaces(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be opened");
    std::vector<std::string> faces;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("family ", 0) == 0) continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            faces.push_back(line);
            continue;
        }
        const std::string file = line.substr(0, tab);
        const int32_t face = FindFaceIndex(file, line.substr(tab + 1));
        if (face < 0) throw std::runtime_error(file + ": no face named " + line.substr(tab + 1));
        faces.push_back(file + "#" + std::to_string(face));
    }
    return faces;
}

int Gain(const PairCounts& c, int region) { return c.fixes[region] - c.breaks[region]; }

// The six pairs and their regions (one pair a region) that spare the most
// misreads; regions[i] is the pair given region i.
std::array<int, kRegionCount> BestChoice(const std::vector<PairCounts>& counts) {
    std::array<int, kRegionCount> best{}, current{};
    int bestGain = -1 << 30;
    std::array<bool, kPairCount> used{};
    auto search = [&](auto&& self, int region, int gain) -> void {
        if (region == kRegionCount) {
            if (gain > bestGain) bestGain = gain, best = current;
            return;
        }
        for (int p = 0; p < kPairCount; ++p) {
            if (used[p]) continue;
            used[p] = true;
            current[region] = p;
            self(self, region + 1, gain + Gain(counts[p], region));
            used[p] = false;
        }
    };
    search(search, 0, 0);
    return best;
}

void Print(const std::vector<PairCounts>& counts) {
    std::printf("pair   renders as-other contested misread |");
    for (int s = 0; s < kRegionCount; ++s) std::printf("  region %d right/wrong fix-break |", s);
    std::printf("\n");
    for (int p = 0; p < kPairCount; ++p) {
        const PairCounts& c = counts[p];
        std::printf("%s %7d %8d %9d %7d |", PairName(p).c_str(), c.renders, c.asOther, c.contested, c.misread);
        for (int s = 0; s < kRegionCount; ++s)
            std::printf(" %13d/%-5d %4d-%-4d |", c.right[s], c.wrong[s], c.fixes[s], c.breaks[s]);
        std::printf("\n");
    }
    std::printf("as-other: read as the other member of the pair; contested: the first two classes are the pair;\n"
                "misread: of those, the other member first.\n"
                "region: the resolver's verdict with that pair index's mark region on the contested renders;\n"
                "fix: a misread it would set right, break: a right read it would set wrong.\n\n");
    const std::array<int, kRegionCount> best = BestChoice(counts);
    int total = 0, misreads = 0, asOther = 0;
    for (const PairCounts& c : counts) misreads += c.misread, asOther += c.asOther;
    std::printf("Best choice (pair index: pair, misreads spared):\n");
    for (int s = 0; s < kRegionCount; ++s) {
        std::printf("  %d: %s %d\n", s, PairName(best[s]).c_str(), Gain(counts[best[s]], s));
        total += Gain(counts[best[s]], s);
    }
    std::printf("spares %d of %d misreads within the pairs; %d renders read as the other member\n", total, misreads, asOther);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> fonts;
    int degraded = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
            fonts.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--font-list") == 0 && i + 1 < argc) {
            for (const std::string& f : ListedFaces(argv[++i])) fonts.push_back(f);
        } else if (std::strcmp(argv[i], "--degraded") == 0 && i + 1 < argc) {
            degraded = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: ovilen-voiced-pairs (--font PATH[#face] | --font-list FILE)... [--degraded N]\n");
            return 2;
        }
    }
    if (fonts.empty()) {
        std::fprintf(stderr, "usage: ovilen-voiced-pairs (--font PATH[#face] | --font-list FILE)... [--degraded N]\n");
        return 2;
    }
    try {
        LibraryParams params{0, ModeStandard};
        if (int32_t status = LoadJapaneseLibrary(&params); status != StatusOk) {
            std::fprintf(stderr, "ovilen-voiced-pairs: the library cannot load its model (status %d)\n", status);
            return 1;
        }
        std::vector<PairCounts> counts(kPairCount);
        for (const std::string& f : fonts) Measure(f, degraded, counts);
        FreeJapaneseLibrary(&params);
        Print(counts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovilen-voiced-pairs: %s\n", e.what());
        return 1;
    }
    return 0;
}
