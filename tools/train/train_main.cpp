// ovilen-train: fits the model files from fonts.
//
//   ovilen-train --classes tools/data/classes.tsv --out build
//                (--font-list tools/train/training_fonts.txt | --font PATH[#face]...)
//                [--only CODE,CODE...] [--leave-out FAMILY]...
//                [--variants N] [--ext-variants N] [--threads N] [--seed N]
//
// Writes jpcode.uni, jptree.dat, jpprint.dat, jpserht.dat, jpprint2.dat and
// train-report.txt into the output directory. The same inputs give the
// same bytes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "classes/class_table.h"
#include "render/render.h"
#include "train/class_models.h"
#include "train/clusters.h"
#include "train/model_tables.h"
#include "train/projection.h"
#include "train/refinement.h"
#include "train/samples.h"
#include "train/tuning.h"

namespace {

constexpr double kRegularisation = 0.05;  // of S_w's mean diagonal, added to its diagonal
constexpr double kTargetScale = 1000.0;
constexpr double kMeanLimit = 30000.0;
constexpr double kShrinkage = 48.0;       // pseudo samples of the pooled covariance per class
// Both builds of the cluster tree, before and after the refinement, use this seed; --seed reaches
// the renders only.
constexpr uint64_t kClusterSeed = 200;
// The distance scale the discriminants are first encoded with; the tuning
// starts from it and chooses the final one.
constexpr double kProvisionalAlpha = 0.5;
// Renders of the extended inventory that the clear-winner test is fitted
// against, at most.
constexpr size_t kStrangers = 100000;

// The fixed candidate lists of wide and tall shapes, per writing direction.
const std::vector<int32_t> kWide[2] = {{755, 3027, 3190, 3191, 3205, 3227, 3228},
                                       {755, 3027, 697, 698, 699, 3242, 3243, 3244, 3245, 3246, 3247, 3248, 3249,
                                        3250, 3251, 3252, 3253, 3254, 3255, 3256}};
// The entries are class indices into the main table. As in kWide, list 0 is horizontal and list 1
// vertical, the value of bit 0 of a sample's charsetFlags, so the two lists cannot change places.
const std::vector<int32_t> kTall[2] = {{2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3189, 3192, 694, 695, 3206, 3207,
                                        3208, 3209, 3210, 3211, 3212, 3213, 3214, 3215, 3216, 3217, 3218, 3219, 3220, 3221},
                                       {2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3192, 3257, 3258}};

struct Options {
    std::string classes;
    std::string out;
    // Each of these becomes a family of its own with weight 1, ahead of the families of the font
    // list.
    std::vector<std::string> fonts;
    std::string fontList;
    // Empty means that every class is rendered.
    std::vector<uint16_t> only;
    std::vector<std::string> leaveOut;  // families of the list left out
    SamplePlan plan;
};

// Works byte by byte. The lambda takes unsigned char because tolower is undefined for negative
// values other than EOF, which a plain char can hold.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Reads hexadecimal codes without a prefix being needed: "3042,,30A2" gives 0x3042 and 0x30A2, the
// empty item being passed over. An item that does not start as a number makes stoul throw, which
// ends the program through main's handler.
std::vector<uint16_t> ParseCodes(const std::string& list) {
    std::vector<uint16_t> codes;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) codes.push_back(static_cast<uint16_t>(std::stoul(item, nullptr, 16)));
    return codes;
}

constexpr const char* kUsage =
    "Usage: ovilen-train --classes FILE --out DIR (--font-list FILE | --font FONT...) [options]\n"
    "Renders every class of the numbering from the training fonts and writes the\n"
    "six model files (no jpuser.dat) and train-report.txt into DIR.\n"
    "\n"
    "  --classes FILE      the class numbering (tools/data/classes.tsv)\n"
    "  --out DIR           where the model files go\n"
    "  --font-list FILE    font files, one a line (tools/train/training_fonts.txt)\n"
    "  --font FONT         one font file, PATH or PATH#FACE for a collection; repeatable\n"
    "  --only CODES        train only these classes (hex codes, comma-separated)\n"
    "  --leave-out FAMILY  train without that family of the font list; repeatable\n"
    "  --variants N        renders per main class and family\n"
    "  --ext-variants N    renders per extended class and family\n"
    "  --threads N         rendering processes\n"
    "  --seed N            seed of every random choice\n";

// Options, or nullopt when help was asked for.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        // Returns before the check for required options, so help can be asked for on its own. From
        // here on each flag takes exactly one value.
        if (flag == "--help" || flag == "-h") return std::nullopt;
        if (i + 1 >= argc) throw std::runtime_error("missing value after " + flag);
        std::string value = argv[++i];
        // --font and --leave-out add to a list; for the others the last one given wins. A value
        // that is no number makes stoi or stoull throw.
        if (flag == "--classes") o.classes = value;
        else if (flag == "--out") o.out = value;
        else if (flag == "--font") o.fonts.push_back(value);
        else if (flag == "--font-list") o.fontList = value;
        else if (flag == "--only") o.only = ParseCodes(value);
        else if (flag == "--leave-out") o.leaveOut.push_back(value);
        else if (flag == "--variants") o.plan.mainVariants = std::stoi(value);
        else if (flag == "--ext-variants") o.plan.extVariants = std::stoi(value);
        else if (flag == "--threads") o.plan.threads = std::stoi(value);
        else if (flag == "--seed") o.plan.seed = std::stoull(value);
        else throw std::runtime_error("unknown option " + flag);
    }
    if (o.classes.empty() || o.out.empty() || (o.fonts.empty() && o.fontList.empty()))
        throw std::runtime_error("--classes, --out and a font are required (see --help)");
    // A family that gets four or fewer renders per main class has none held out (see IsHeldOut),
    // so it adds nothing to what the tuning and the refinement are judged on.
    if (o.plan.mainVariants < 1 || o.plan.extVariants < 1) throw std::runtime_error("variants must be at least 1");
    return o;
}

std::string FileHash(const std::string& location) {
    // Cuts off the "#n" of a collection face, so the faces of one collection file share one hash.
    std::string path = location.substr(0, location.rfind('#') == std::string::npos ? location.size() : location.rfind('#'));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    uint64_t hash = 0xCBF29CE484222325ull;
    char buffer[1 << 16];
    // The last read usually comes up short and fails, yet its bytes still count, hence the test of
    // gcount. A file of 70,000 bytes is hashed as 65,536 and then 4,464, after which the failed
    // stream ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        // The cast to uint8_t matters: a negative char would be sign-extended and flip the upper
        // bits of the hash. FNV-1a takes the exclusive or first and multiplies second; the other
        // order gives a different hash.
        for (std::streamsize i = 0; i < in.gcount(); ++i) hash = (hash ^ static_cast<uint8_t>(buffer[i])) * 0x100000001B3ull;
        if (!in) break;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Families and their faces in the order they were read. TrainingFont::family is an index into
// families, so removing a family means renumbering the faces, as LeaveOut does.
struct FontSet {
    std::vector<TrainingFont> fonts;
    std::vector<FontFamily> families;

    void AddFamily(const std::string& name, double weight) { families.push_back(FontFamily{name, weight}); }
    void AddFace(const std::string& location) {
        // The face joins the family added last, so AddFamily has to come first; without one the
        // index would be -1. Name and hash stay empty until ResolveFonts fills them in.
        fonts.push_back(TrainingFont{location, "", "", static_cast<int32_t>(families.size()) - 1});
    }
};

// A "family NAME[<tab>WEIGHT]" line of the font list.
void ReadFamilyLine(const std::string& line, FontSet* set) {
    // The caller has already matched "family ", whose seven characters are skipped. For "family
    // Brush<tab>0.5" the tab is at 12, so the name is the 12 - 7 = 5 characters "Brush" and the
    // weight is 0.5.
    size_t tab = line.find('\t');
    std::string name = line.substr(7, tab == std::string::npos ? std::string::npos : tab - 7);
    double weight = tab == std::string::npos ? 1.0 : std::stod(line.substr(tab + 1));
    // The negated test also refuses NaN, which stod accepts as input.
    if (name.empty() || !(weight > 0.0)) throw std::runtime_error("bad family line: " + line);
    set->AddFamily(name, weight);
}

// The families of the list file and their faces that are installed: a
// path and, for a collection, a part of the family name that picks the
// face. A face listed before any family line is a family of its own.
void ReadFontList(const std::string& listFile, FontSet* set) {
    std::ifstream in(listFile);
    if (!in) throw std::runtime_error("cannot read " + listFile);
    std::string line;
    // Stays true from the first family line on: later faces join the latest family, and there is
    // no way back to faces standing alone.
    bool inFamily = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("family ", 0) == 0) {
            ReadFamilyLine(line, set);
            inFamily = true;
            continue;
        }
        size_t tab = line.find('\t');
        std::string path = line.substr(0, tab);
        // A missing file is passed over rather than refused, so the samples depend on which fonts
        // are installed. A family may end up with no faces at all; PlanWork then makes no items
        // for it.
        if (!std::ifstream(path)) {
            std::fprintf(stderr, "  font not installed, skipped: %s\n", path.c_str());
            continue;
        }
        if (!inFamily) set->AddFamily(path, 1.0);
        if (tab == std::string::npos) {
            set->AddFace(path);
            continue;
        }
        // Unlike a missing file, a name that matches no face in an installed collection is an
        // error.
        int32_t face = FindFaceIndex(path, line.substr(tab + 1));
        if (face < 0) throw std::runtime_error("no face '" + line.substr(tab + 1) + "' in " + path);
        set->AddFace(path + "#" + std::to_string(face));
    }
}

// Drops the families named (any case) and their faces; a name that is no
// family of the list is an error, so a typing slip cannot pass unnoticed.
void LeaveOut(const std::vector<std::string>& names, FontSet* set) {
    // Maps old family indices to new ones, -1 for a dropped family. Leaving out the second of
    // three families gives 0, -1, 1.
    std::vector<int32_t> renumbered(set->families.size(), -1);
    FontSet kept;
    for (size_t f = 0; f < set->families.size(); ++f) {
        const std::string& name = set->families[f].name;
        if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return Lower(n) == Lower(name); })) continue;
        renumbered[f] = static_cast<int32_t>(kept.families.size());
        kept.families.push_back(set->families[f]);
    }
    // Checked against the full list, which is still intact here, and not against kept, where the
    // families just dropped are gone.
    for (const std::string& n : names)
        if (std::none_of(set->families.begin(), set->families.end(), [&](const FontFamily& f) { return Lower(f.name) == Lower(n); }))
            throw std::runtime_error("no family '" + n + "' to leave out");
    // Taken by value because the family index is rewritten before the face is stored.
    for (TrainingFont font : set->fonts) {
        if (renumbered[static_cast<size_t>(font.family)] < 0) continue;
        font.family = renumbered[static_cast<size_t>(font.family)];
        kept.fonts.push_back(font);
    }
    *set = std::move(kept);
}

// Gathers the fonts of both sources, drops the families left out and then opens each remaining
// face for its name and hash. Because the dropping comes first, a family left out is neither
// opened nor tested below.
FontSet ResolveFonts(const Options& options) {
    FontSet set;
    for (const std::string& location : options.fonts) {
        set.AddFamily(location, 1.0);
        set.AddFace(location);
    }
    if (!options.fontList.empty()) ReadFontList(options.fontList, &set);
    LeaveOut(options.leaveOut, &set);
    for (TrainingFont& f : set.fonts) {
        Font font(f.location);
        // Looks at both the path and the family name inside the font, so renaming the file does
        // not get an evaluation font into the training.
        if (Lower(f.location).find("sawarabi") != std::string::npos || Lower(font.FamilyName()).find("sawarabi") != std::string::npos)
            throw std::runtime_error("Sawarabi fonts are for evaluation only: " + f.location);
        f.name = font.FamilyName();
        f.hash = FileHash(f.location);
    }
    if (set.fonts.empty()) throw std::runtime_error("no training fonts");
    // Sample::font holds the index of the face in one byte.
    if (set.fonts.size() > 255) throw std::runtime_error("at most 255 training fonts");
    return set;
}

std::string Hex(uint16_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "U+%04X", code);
    return text;
}

// Classes whose renders come out wide or tall while the library would never
// look for them on that fixed list: such renders cannot be recognised. Clean
// renders are named by font and size; degraded ones of classes whose clean
// renders are all normal only counted.
std::vector<std::string> CheckShapes(const ClassTable& classes, const std::vector<TrainingFont>& fonts, const SampleSet& set) {
    // Counts for one class in one direction and shape. The totals take in the renders of normal
    // shape too, so the report can say "2 of 9".
    struct Misfits {
        int32_t clean = 0, cleanTotal = 0, degraded = 0, degradedTotal = 0;
        std::string where;
    };
    std::vector<std::string> lines;
    const char* names[2] = {"horizontal", "vertical"};
    const char* shapes[2] = {"wide", "tall"};
    for (int32_t vertical = 0; vertical < 2; ++vertical) {
        for (int32_t shape = 0; shape < 2; ++shape) {
            const std::vector<int32_t>& fixed = shape == 0 ? kWide[vertical] : kTall[vertical];
            std::vector<Misfits> misfits(kMainClassCount);
            for (const Sample& s : set.samples) {
                if (s.extended) continue;
                Direction d = classes.main[static_cast<size_t>(s.classIndex)].direction;
                // A class of one direction is held against that direction's lists alone; a class
                // of both goes through both rounds.
                if (d == (vertical ? Direction::Horizontal : Direction::Vertical)) continue;
                Misfits& m = misfits[static_cast<size_t>(s.classIndex)];
                // Aspect class 1 is wide and 2 is tall, while shape counts from 0.
                bool misfit = s.aspectClass == shape + 1;
                (s.clean ? m.cleanTotal : m.degradedTotal) += 1;
                if (!misfit) continue;
                if (!s.clean) {
                    ++m.degraded;
                    continue;
                }
                // Names the first three misfits and goes on counting the rest, which keeps the
                // report line short.
                if (++m.clean <= 3) m.where += (m.where.empty() ? "" : ", ") + fonts[s.font].name + " " + std::to_string(s.pixelSize) + " px";
            }
            int32_t degradedOnly = 0, degradedClasses = 0;
            for (int32_t c = 0; c < kMainClassCount; ++c) {
                const Misfits& m = misfits[static_cast<size_t>(c)];
                // A class on the fixed list may have this shape, so its renders are no mismatch.
                if (m.clean + m.degraded == 0 || std::find(fixed.begin(), fixed.end(), c) != fixed.end()) continue;
                // A class with no clean misfit and 4 degraded ones adds 4 to degradedOnly and 1 to
                // degradedClasses, and gets no line of its own.
                if (m.clean == 0) {
                    degradedOnly += m.degraded;
                    ++degradedClasses;
                    continue;
                }
                lines.push_back(std::string(names[vertical]) + ": class " + std::to_string(c) + " " +
                                Hex(classes.main[static_cast<size_t>(c)].code) + " is " + shapes[shape] + " in " +
                                std::to_string(m.clean) + " of " + std::to_string(m.cleanTotal) + " clean renders" +
                                (m.where.empty() ? "" : " (" + m.where + ")") + " and " + std::to_string(m.degraded) +
                                " of " + std::to_string(m.degradedTotal) + " degraded, not on the " + shapes[shape] + " list");
            }
            if (degradedOnly > 0)
                lines.push_back(std::string(names[vertical]) + ": " + std::to_string(degradedOnly) + " degraded renders of " +
                                std::to_string(degradedClasses) + " classes whose clean renders are normal came out " +
                                shapes[shape]);
        }
    }
    return lines;
}

// Drops the renders that the library could never score as their class: a
// wide or tall shape of a class off that fixed list, and empty images. They
// would only blur the class's statistics.
int64_t DropUnreachable(SampleSet* set) {
    SampleSet kept;
    for (size_t i = 0; i < set->samples.size(); ++i) {
        const Sample& s = set->samples[i];
        bool reachable = s.aspectClass >= 0;
        // Extended classes have no fixed lists, so their wide and tall renders stay.
        if (!s.extended && (s.aspectClass == 1 || s.aspectClass == 2)) {
            // The list follows the direction this very render was measured in. A class of both
            // directions can therefore lose its horizontal renders and keep its vertical ones.
            const std::vector<int32_t>& fixed = (s.aspectClass == 1 ? kWide : kTall)[s.charsetFlags & 1];
            reachable = std::find(fixed.begin(), fixed.end(), s.classIndex) != fixed.end();
        }
        if (!reachable) continue;
        kept.samples.push_back(s);
        // Samples and features have to grow together: Features(i) finds a row by the sample's
        // index alone.
        kept.features.insert(kept.features.end(), set->Features(i), set->Features(i) + kFeatureValues);
    }
    // Counted before kept is moved from, since its size cannot be relied on afterwards.
    int64_t dropped = static_cast<int64_t>(set->samples.size() - kept.samples.size());
    *set = std::move(kept);
    return dropped;
}

// Lists each face under its family with its hash and the number of main and extended classes it
// has a glyph for.
std::vector<std::string> Coverage(const ClassTable& classes, const FontSet& set) {
    std::vector<std::string> lines;
    int32_t family = -1;
    for (const TrainingFont& f : set.fonts) {
        // A heading is written whenever the family changes. This relies on the faces of a family
        // standing together, which holds because AddFace always uses the latest family and
        // LeaveOut keeps the order.
        if (f.family != family) {
            family = f.family;
            char weight[32];
            std::snprintf(weight, sizeof weight, "%g", set.families[static_cast<size_t>(family)].weight);
            lines.push_back("family " + set.families[static_cast<size_t>(family)].name + ", weight " + weight + ":");
        }
        Font font(f.location);
        int32_t main = 0, ext = 0;
        for (const ClassEntry& e : classes.main) main += font.HasGlyph(e.code);
        for (const ClassEntry& e : classes.ext) ext += font.HasGlyph(e.code);
        lines.push_back("  " + f.name + "  " + f.location + "  fnv1a64 " + f.hash + "  main " + std::to_string(main) + "/" +
                        std::to_string(classes.main.size()) + "  extended " + std::to_string(ext) + "/" +
                        std::to_string(classes.ext.size()));
    }
    return lines;
}

// Elapsed times go to stderr and not into the report, which would otherwise differ between runs
// with the same inputs. The steady clock is not moved by changes of the system time.
double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Renders the samples, checks their shapes against the numbering and drops
// the renders no class could be scored for.
SampleSet RenderChecked(const ClassTable& classes, const FontSet& fonts, const Options& options,
                        std::vector<std::string>* report) {
    std::fprintf(stderr, "rendering from %zu fonts of %zu families\n", fonts.fonts.size(), fonts.families.size());
    SampleSet set = RenderSamples(classes, fonts.fonts, fonts.families, options.plan, options.only);
    // These counts are taken before the dropping below, so they include renders that the fitting
    // does not get to see.
    int64_t mainTrain = 0, heldOut = 0, ext = 0;
    for (const Sample& s : set.samples) {
        if (s.extended) ++ext;
        else if (s.heldOut) ++heldOut;
        else ++mainTrain;
    }
    report->push_back("samples: " + std::to_string(mainTrain) + " main training, " + std::to_string(heldOut) +
                      " held out, " + std::to_string(ext) + " extended; " + std::to_string(options.plan.mainVariants) +
                      " renders per main class and family of weight 1, " + std::to_string(options.plan.extVariants) +
                      " per extended class, seed " + std::to_string(options.plan.seed));
    // Violations and mismatches are reported but do not stop the training.
    std::vector<std::string> violations = CheckClassTable(classes);
    // Has to run before DropUnreachable, which removes the very renders that this check reports.
    std::vector<std::string> shapes = CheckShapes(classes, fonts.fonts, set);
    report->push_back("numbering check: " + std::to_string(violations.size()) + " table violations, " +
                      std::to_string(shapes.size()) + " shape mismatches");
    for (const std::string& v : violations) report->push_back("  " + v);
    for (const std::string& s : shapes) report->push_back("  " + s);
    // Changes set in place, so the set returned below is the reduced one that the fitting and the
    // tuning work on.
    report->push_back("dropped " + std::to_string(DropUnreachable(&set)) +
                      " renders that are empty or of a shape the library never scores as their class");
    return set;
}

// The projection, the class models and the tree; the discriminants are
// encoded with provisional parameters until the tuning sets them.
ModelTables FitTables(const ClassTable& classes, const SampleSet& set, int32_t threads, std::vector<float>* reduced,
                      std::vector<ClassModel>* main, std::vector<std::string>* report) {
    // The projection comes first because everything after it works on the reduced rows: the
    // samples are projected with its matrix, and the class models are fitted to the result.
    ProjectionFit projection = FitProjection(set, kMainClassCount, kRegularisation, kTargetScale, kMeanLimit, threads);
    char line[256];
    std::snprintf(line, sizeof line, "projection: regularisation %.3g, scale %.6g, largest class mean %.0f", kRegularisation,
                  projection.scale, projection.largestMean);
    report->push_back(line);
    *reduced = ProjectSamples(projection.matrix.data(), set, threads);

    std::fprintf(stderr, "fitting the class models\n");
    *main = FitClassModels(set, *reduced, kMainClassCount, false, kShrinkage, true, threads);
    // The extended classes get no shrinkage. Their models are used for the encoding of means and
    // vectors and then discarded; the tree and the discriminants are built from the main classes.
    std::vector<ClassModel> ext = FitClassModels(set, *reduced, kExtClassCount, true, 0.0, false, threads);
    int32_t absent = 0;
    // A main class has no samples when no training font has its character, when --only excludes it
    // or when its renders were all dropped.
    for (const ClassModel& m : *main) absent += m.count == 0;
    report->push_back("class models: shrinkage " + std::to_string(static_cast<int>(kShrinkage)) + " pseudo samples, " +
                      std::to_string(absent) + " main classes without samples");

    ModelTables tables;
    // The codes are added in table order, so a class index finds its code here as it does in the
    // class table.
    for (const ClassEntry& e : classes.main) tables.classCodes.push_back(e.code);
    for (const ClassEntry& e : classes.ext) tables.extClassCodes.push_back(e.code);
    tables.projection = projection.matrix;
    EncodeMeansAndVectors(*main, ext, &tables);
    // Refine builds the tree again with the same seed and the same last argument; a change here
    // belongs there too.
    tables.tree = BuildClusterTree(*main, kClusterSeed, kMainClassCount - 800);
    report->push_back("clusters: " + std::to_string(kClusters) + ", largest " + std::to_string(tables.tree.largest) +
                      " classes, " + std::to_string(tables.tree.iterations) + " iterations");
    // Tune starts its own parameters from the same alpha, so the tables it receives and the
    // parameters it passes on agree.
    ScoreParameters provisional;
    provisional.alpha = kProvisionalAlpha;
    EncodeDiscriminants(*main, provisional, &tables);
    return tables;
}

// Ratios, residual variance and distance scale from the held-out renders,
// then the simulated library's results on them. The scale puts the right
// class between rightLow and rightHigh.
void Tune(const SampleSet& set, const std::vector<float>& reduced, const std::vector<ClassModel>& main, int32_t threads,
          double rightLow, double rightHigh, ModelTables* tables, std::vector<std::string>* report) {
    // Holds pointers to the samples and the reduced rows, and indices into them, not copies.
    // Neither may change while the tuning runs.
    TuningSet tuning{&set, &reduced, {}, {}};
    size_t extended = 0;
    for (const Sample& s : set.samples) extended += s.extended && s.aspectClass >= 0;
    const size_t stride = std::max<size_t>(1, extended / kStrangers);
    for (size_t i = 0, n = 0; i < set.samples.size(); ++i) {
        const Sample& s = set.samples[i];
        if (!s.extended && s.heldOut && s.aspectClass >= 0) tuning.samples.push_back(i);
        // n counts the extended renders alone and moves on for those that pass the tests before
        // it, so the strangers are spread evenly over the extended inventory, whatever lies
        // between them in the set.
        if (s.extended && s.aspectClass >= 0 && n++ % stride == 0) tuning.strangers.push_back(i);
    }
    ScoreParameters parameters;
    parameters.alpha = kProvisionalAlpha;
    TuningOptions tuningOptions;
    tuningOptions.threads = threads;
    tuningOptions.rightLow = rightLow;
    tuningOptions.rightHigh = rightHigh;
    for (const std::string& l : TuneModel(tuning, main, tuningOptions, &parameters, tables)) report->push_back(l);
    report->push_back("variance codes clamped to 1..255: " + std::to_string(tables->clampedVarianceBytes));
    // Evaluated after TuneModel because it reads the tables which that call has just set.
    report->push_back(FormatEvaluation(Evaluate(tuning, *tables, threads)));
}

// The discriminative refinement of the means on the reference scale; when it
// moves them, the tree follows the new means. The final tuning sets the
// scale the model ships with.
void Refine(const SampleSet& set, const std::vector<float>& reduced, int32_t threads, std::vector<ClassModel>* main,
            ModelTables* tables, std::vector<std::string>* report) {
    // Everything but the number of threads keeps its default; no command line option reaches these
    // settings.
    RefinementOptions refinement;
    refinement.threads = threads;
    // The rivals of each render come from classifying it under the current tables, so the first
    // tuning must have run before this.
    RefinementSet problem = BuildRefinementSet(set, reduced, *tables, refinement.trainingRenders, threads);
    RefinementOutcome outcome = RefineMeans(problem, refinement, tables, main);
    report->push_back(FormatRefinement(outcome));
    // With no epoch kept the means are the ones the tree was built from, and it still fits them.
    if (outcome.epochsKept > 0) tables->tree = BuildClusterTree(*main, kClusterSeed, kMainClassCount - 800);
    std::fprintf(stderr, "tuning the final model\n");
    // Runs even when the means stayed, because the first tuning used the reference distances and
    // the model is written with the final ones.
    Tune(set, reduced, *main, threads, kRightDistanceLow, kRightDistanceHigh, tables, report);
}

// Runs the whole training in order, each step working on what the one before it left in tables,
// main and reduced. Nothing is written to the output directory until the final tuning is done, so
// a failure before that leaves the directory as it was.
int Run(const Options& options) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> report;
    ClassTable classes = LoadClassTable(options.classes);
    // Class indices are used directly as positions in arrays of these sizes and in the fixed shape
    // lists, so a table of another length cannot be used.
    if (classes.main.size() != kMainClassCount || classes.ext.size() != kExtClassCount)
        throw std::runtime_error("the class table needs 3259 main and 3394 extended classes");
    // Comes before the rendering so that a bad font list or a mistyped family name shows up at
    // once and not after the long part.
    FontSet fonts = ResolveFonts(options);
    report.push_back("fonts:");
    for (const std::string& n : options.leaveOut) report.push_back("  left out: family " + n);
    for (const std::string& line : Coverage(classes, fonts)) report.push_back("  " + line);

    SampleSet set = RenderChecked(classes, fonts, options, &report);
    std::fprintf(stderr, "fitting the projection (%.0f s)\n", Seconds(start));
    std::vector<float> reduced;
    std::vector<ClassModel> main;
    ModelTables tables = FitTables(classes, set, options.plan.threads, &reduced, &main, &report);
    std::fprintf(stderr, "tuning (%.0f s)\n", Seconds(start));
    // Puts the distances on the reference scale that the refinement works in; Refine tunes once
    // more for the final scale.
    Tune(set, reduced, main, options.plan.threads, kReferenceRightLow, kReferenceRightHigh, &tables, &report);
    std::fprintf(stderr, "refining the class means (%.0f s)\n", Seconds(start));
    Refine(set, reduced, options.plan.threads, &main, &tables, &report);

    // Does nothing when the directory already exists.
    std::filesystem::create_directories(options.out);
    WriteModelFiles(tables, options.out);
    std::ofstream out(options.out + "/train-report.txt");
    for (const std::string& l : report) out << l << "\n";
    // One test covers a file that could not be opened as well as a write that failed, since the
    // stream keeps its error state.
    if (!out) throw std::runtime_error("cannot write " + options.out + "/train-report.txt");
    for (const std::string& l : report) std::fprintf(stderr, "%s\n", l.c_str());
    std::fprintf(stderr, "wrote the model to %s in %.0f s\n", options.out.c_str(), Seconds(start));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::optional<Options> options = ParseOptions(argc, argv);
        // Help was asked for: the text goes to stdout and the program ends with success, while
        // errors go to stderr with exit code 1.
        if (!options) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        return Run(*options);
    } catch (const std::exception& e) {
        // Errors in the options, the fonts, the fitting and the writing are thrown as exceptions
        // and arrive here, where each becomes one line of text.
        std::fprintf(stderr, "ovilen-train: %s\n", e.what());
        return 1;
    }
}
