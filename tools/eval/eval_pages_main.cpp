// ovilen-eval-pages: how well `ovilen read` reads whole pages. Sets pages
// of the corpus's held-out prose (never used to train or tune anything;
// --sentences gives other text, a sentence a line) from each evaluation
// face (never trained on either), horizontal and
// vertical, clean, degraded (blur and grain) and turned by 2 degrees (or
// each --turn) either way, and mixed pages (vertical body with ruby, a horizontal caption and a
// page number); reads each with no direction given through the layout and
// the line reader (with the language model, as `ovilen read` reads, unless
// --no-context), reads the same lines one by one from the boxes the
// setting knows (a turned page turned back by its known turn first; what
// the layout loses is the difference), and runs
// Tesseract on the same page images. Prints per face, direction and
// condition the character accuracy of each and, for turned pages, what
// they lose against the same text read straight (the clean pages), then
// the worst pages, those that lose most to the layout and those that lose
// most to the turn.
//
//   ovilen-eval-pages [--model DIR] [--sentences FILE] [--font FILE]...
//                     [--held-out-faces] [--size PX] [--pages N] [--grain LEVELS]
//                     [--turn DEGREES]... [--worst N] [--lost N] [--keep DIR]
//                     [--no-tesseract] [--no-context]
//
// --font replaces the evaluation faces; --held-out-faces adds the faces of
// tools/eval/held_out_faces.txt (read with the model given, which may have
// been trained on them: what the layout loses against the lines read one
// by one is the figure that counts there). Each --turn (up to 7 degrees)
// sets a group of pages turned by that many degrees, alternately either
// way, in place of the 2 degrees.
// --size sets the em in pixels (32); --grain the standard deviation of the
// degraded pages' grain in grey levels (24); --pages the pages of each face,
// direction and condition (8); --worst the worst pages printed, --lost the
// pages printed that lose most to the layout and most to the turn; --keep
// keeps the page images in DIR.
#include <leptonica/allheaders.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "lookalike_groups.h"
#include "session/model_session.h"
#include "page_reading.h"
#include "page_score.h"
#include "page_setting.h"
#include "render/random.h"
#include "tesseract_runs.h"
#include "text/utf8.h"

namespace {

constexpr const char* kDefaultFonts[] = {
    "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf",
    "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf",
};
// Degraded pages: a Gaussian blur of this sigma in pixels, then grain of
// this standard deviation in grey levels unless --grain gives another.
constexpr float kBlurSigma = 0.7f;
constexpr double kGrainLevels = 24.0;
constexpr float kTurnDegrees = 2.0f;
constexpr int kTesseractParallel = 6;

enum class Condition { Clean, Degraded, Turned, Mixed };
const char* Name(Condition c) {
    switch (c) {
    case Condition::Clean: return "clean";
    case Condition::Degraded: return "degraded";
    case Condition::Turned: return "turned";
    case Condition::Mixed: return "mixed";
    }
    return "";
}

struct Options {
    std::string model = DefaultModelDirectory();
    std::string sentences = OVILEN_EVAL_PROSE;
    std::vector<std::string> fonts;
    std::vector<float> turns;
    int32_t pages = 8;
    int32_t em = 32;
    double grain = kGrainLevels;
    int32_t worst = 5;
    int32_t lost = 3;
    std::string keep;
    bool tesseract = true;
    bool context = true;
};

// The faces of a list of held-out families: each line a family's name,
// then its faces, tab-separated; # starts a comment.
std::vector<std::string> HeldOutFaces(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw InputError(path, "cannot open");
    std::vector<std::string> faces;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        for (size_t tab = line.find('\t'); tab != std::string::npos;) {
            size_t next = line.find('\t', tab + 1);
            faces.push_back(line.substr(tab + 1, next == std::string::npos ? std::string::npos : next - tab - 1));
            tab = next;
        }
    }
    return faces;
}

Options ParseOptions(int argc, char** argv) {
    Options options;
    bool heldOut = false;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--model" && hasValue) options.model = argv[++i];
        else if (argument == "--sentences" && hasValue) options.sentences = argv[++i];
        else if (argument == "--font" && hasValue) options.fonts.push_back(argv[++i]);
        else if (argument == "--held-out-faces") heldOut = true;
        else if (argument == "--turn" && hasValue) options.turns.push_back(std::clamp(std::fabs(std::atof(argv[++i])), 0.0, double{kMaxSkewDegrees}));
        else if (argument == "--size" && hasValue) options.em = std::max(12, std::atoi(argv[++i]));
        else if (argument == "--pages" && hasValue) options.pages = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--grain" && hasValue) options.grain = std::max(0.0, std::atof(argv[++i]));
        else if (argument == "--worst" && hasValue) options.worst = std::max(0, std::atoi(argv[++i]));
        else if (argument == "--lost" && hasValue) options.lost = std::max(0, std::atoi(argv[++i]));
        else if (argument == "--keep" && hasValue) options.keep = argv[++i];
        else if (argument == "--no-tesseract") options.tesseract = false;
        else if (argument == "--no-context") options.context = false;
        else throw UsageError("usage: ovilen-eval-pages [--model DIR] [--sentences FILE] [--font FILE]... [--held-out-faces] "
                              "[--size PX] [--pages N] [--grain LEVELS] [--turn DEGREES]... [--worst N] [--lost N] [--keep DIR] [--no-tesseract] [--no-context]");
    }
    if (options.fonts.empty()) options.fonts.assign(std::begin(kDefaultFonts), std::end(kDefaultFonts));
    if (heldOut)
        for (const std::string& face : HeldOutFaces(OVILEN_HELD_OUT_FACES)) options.fonts.push_back(face);
    if (options.turns.empty()) options.turns.push_back(kTurnDegrees);
    return options;
}

// The prose as one running text: its lines joined, comments left out.
std::vector<char32_t> ReadProse(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw InputError(path, "cannot open");
    std::vector<char32_t> text;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::optional<std::vector<char32_t>> points = DecodeUtf8(line);
        if (!points) throw InputError(path, "a line is not UTF-8");
        for (char32_t c : *points)
            if (c != U' ' && c != U'\u3000' && c != U'\t') text.push_back(c);
    }
    if (text.empty()) throw InputError(path, "holds no text");
    return text;
}

void Blur(OwnedPix& grey) {
    L_KERNEL* kernel = makeGaussianKernel(2, 2, kBlurSigma, 1.0f);
    OwnedPix blurred = Made(pixConvolve(grey.get(), kernel, 8, 1));
    kernelDestroy(&kernel);
    grey = std::move(blurred);
}

void AddGrain(Pix* grey, double levels, uint64_t seed) {
    Random random{seed};
    int32_t width = pixGetWidth(grey), height = pixGetHeight(grey), wpl = pixGetWpl(grey);
    for (int32_t y = 0; y < height; ++y) {
        l_uint32* row = pixGetData(grey) + static_cast<size_t>(wpl) * y;
        for (int32_t x = 0; x < width; ++x) {
            double level = GET_DATA_BYTE(row, x) + levels * random.Normal();
            SET_DATA_BYTE(row, x, static_cast<l_int32>(std::clamp(std::lround(level), 0l, 255l)));
        }
    }
}

OwnedPix Turn(Pix* grey, float degrees) {
    // Leptonica turns clockwise for a positive angle.
    return Made(pixRotate(grey, -degrees * 3.14159265f / 180.0f, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
}


std::string TruthOf(const SetPage& page) {
    std::string truth;
    for (const SetLine& line : page.lines) {
        for (char32_t c : line.text) AppendUtf8(truth, c);
        truth += "\n";
    }
    return truth;
}

struct Tally {
    size_t characters = 0, pageErrors = 0, lineErrors = 0, tesseractErrors = 0;
    int32_t pages = 0, linesSet = 0, linesFound = 0, directionRight = 0;

    static double Accuracy(size_t errors, size_t characters) {
        return characters ? 100.0 * (1.0 - double(errors) / characters) : 0.0;
    }
};

struct PageOutcome {
    std::string name, truth, read, lines, image;
    double accuracy;
    double lost;  // the accuracy of the lines read one by one less the page's
    std::optional<size_t> straight;  // a turned page's text set straight: its clean page in the outcomes
};

struct PendingPage {
    std::string truth;
    size_t tally;
    bool vertical;
};

class Evaluation {
public:
    Evaluation(const Options& options, const PageScorer& scorer, int32_t mode, const LineContext& context,
               const std::string& directory)
        : options_(options), scorer_(scorer), mode_(mode), context_(context), directory_(directory) {}

    void Run(const std::string& font, const std::vector<char32_t>& prose) {
        PageSetter setter(font);
        size_t position = 0;
        std::string face = font.substr(font.find_last_of('/') + 1);
        face = face.substr(0, face.find('.'));
        for (bool vertical : {false, true}) {
            // The same text clean, degraded and turned.
            for (Condition condition : {Condition::Clean, Condition::Degraded}) {
                position = 0;
                RunGroup(setter, prose, position, face, vertical, condition, 0.0f);
            }
            for (float turn : options_.turns) {
                position = 0;
                RunGroup(setter, prose, position, face, vertical, Condition::Turned, turn);
            }
        }
        position = 0;
        RunGroup(setter, prose, position, face, true, Condition::Mixed, 0.0f);
    }

    void Report() {
        if (options_.tesseract) ScoreTesseract();
        std::printf("%-26s %-10s %-11s %5s %6s %9s %9s %6s %7s %9s %s\n", "face", "direction", "condition", "pages",
                    "chars", "page", "lines", "lost", "to turn", "tesseract", "lines found / set, direction right");
        for (const Group& g : groups_) {
            const Tally& t = g.tally;
            double page = Tally::Accuracy(t.pageErrors, t.characters), lines = Tally::Accuracy(t.lineErrors, t.characters);
            std::string tesseract = options_.tesseract ? Format(Tally::Accuracy(t.tesseractErrors, t.characters)) : "-";
            std::string toTurn = "-";
            if (const Group* straight = StraightOf(g)) {
                const Tally& s = straight->tally;
                char figure[32];
                std::snprintf(figure, sizeof figure, "%.2f", Tally::Accuracy(s.pageErrors, s.characters) - page);
                toTurn = figure;
            }
            std::printf("%-26s %-10s %-11s %5d %6zu %8.2f%% %8.2f%% %6.2f %7s %9s %d / %d, %d\n", g.face.c_str(),
                        g.vertical ? "vertical" : "horizontal", g.Label().c_str(), t.pages, t.characters, page, lines,
                        lines - page, toTurn.c_str(), tesseract.c_str(), t.linesFound, t.linesSet, t.directionRight);
        }
        PrintPages("worst", options_.worst, [](const PageOutcome& a, const PageOutcome& b) { return a.accuracy < b.accuracy; }, false);
        PrintPages("most lost to the layout", options_.lost,
                   [](const PageOutcome& a, const PageOutcome& b) { return a.lost > b.lost; }, true);
        PrintTurnLosses(options_.lost);
    }

private:
    struct Group {
        std::string face;
        bool vertical;
        Condition condition;
        float turn;  // degrees, turned pages
        Tally tally;

        // The condition, with the turn of turned pages ("turned 2.5").
        std::string Label() const {
            if (condition != Condition::Turned) return Name(condition);
            char label[32];
            std::snprintf(label, sizeof label, "turned %g", turn);
            return label;
        }
    };

    // The clean group of g's face and direction when g is turned: the same
    // text set straight.
    const Group* StraightOf(const Group& g) const {
        if (g.condition != Condition::Turned) return nullptr;
        for (const Group& other : groups_)
            if (other.face == g.face && other.vertical == g.vertical && other.condition == Condition::Clean) return &other;
        return nullptr;
    }

    // The count turned pages that read worst against their text set
    // straight, each with both readings.
    void PrintTurnLosses(int32_t count) {
        auto toTurn = [&](const PageOutcome* o) { return outcomes_[*o->straight].accuracy - o->accuracy; };
        std::vector<const PageOutcome*> order;
        for (const PageOutcome& o : outcomes_)
            if (o.straight && toTurn(&o) > 0.0) order.push_back(&o);
        std::stable_sort(order.begin(), order.end(),
                         [&](const PageOutcome* a, const PageOutcome* b) { return toTurn(a) > toTurn(b); });
        for (int32_t k = 0; k < count && k < static_cast<int32_t>(order.size()); ++k) {
            const PageOutcome& o = *order[k];
            std::printf("\nmost lost to the turn %d: %s, %.2f %%, %.2f lost (%s)\n--- truth\n%s--- read straight\n%s"
                        "--- read turned\n%s",
                        k + 1, o.name.c_str(), o.accuracy, toTurn(&o), o.image.c_str(), o.truth.c_str(),
                        outcomes_[*o.straight].read.c_str(), o.read.c_str());
        }
    }

    // The first count pages in the order of before; with lostOnly, only
    // pages where the layout lost something.
    template <typename Before>
    void PrintPages(const char* list, int32_t count, Before before, bool lostOnly) {
        std::vector<const PageOutcome*> order;
        for (const PageOutcome& o : outcomes_) order.push_back(&o);
        std::stable_sort(order.begin(), order.end(), [&](const PageOutcome* a, const PageOutcome* b) { return before(*a, *b); });
        for (int32_t k = 0; k < count && k < static_cast<int32_t>(order.size()); ++k) {
            const PageOutcome& o = *order[k];
            if (lostOnly && o.lost <= 0.0) break;
            std::printf("\n%s %d: %s, %.2f %%, %.2f lost (%s)\n--- truth\n%s--- read\n%s--- read line by line\n%s", list,
                        k + 1, o.name.c_str(), o.accuracy, o.lost, o.image.c_str(), o.truth.c_str(), o.read.c_str(),
                        o.lines.c_str());
        }
    }

    static std::string Format(double percent) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f%%", percent);
        return text;
    }

    void RunGroup(PageSetter& setter, const std::vector<char32_t>& prose, size_t& position, const std::string& face,
                  bool vertical, Condition condition, float turnDegrees) {
        groups_.push_back(Group{face, vertical, condition, turnDegrees, {}});
        firstOutcome_.push_back(outcomes_.size());
        for (int32_t p = 0; p < options_.pages; ++p) {
            PageForm form;
            form.vertical = vertical;
            form.em = options_.em;
            form.mixed = condition == Condition::Mixed;
            form.charactersPerLine = vertical ? (form.mixed ? 18 : 20) : 24;
            form.lines = vertical ? (form.mixed ? 10 : 12) : 10;
            form.pageNumber = p + 1;
            SetPage set = setter.Set(prose, position, form);
            uint64_t seed = MixSeed(7, groups_.size(), p, 0);
            if (condition == Condition::Degraded) {
                Blur(set.grey);
                AddGrain(set.grey.get(), options_.grain, seed);
            }
            float turn = p % 2 ? -turnDegrees : turnDegrees;
            OwnedPix shown = turn != 0.0f ? Turn(set.grey.get(), turn) : Made(pixClone(set.grey.get()));
            std::string truth = TruthOf(set);
            PageRead read = ReadSetPage(shown, mode_, context_);
            // The lines of a turned page are cut from it turned back by the
            // turn it was given, the way the page reader turns it back by
            // the turn it finds: what is left is what the layout loses.
            // What turning the picture twice does to small print is what
            // the clean page's reading gives over it.
            std::string lines = ReadSetLines(shown, turn, set.lines, mode_, context_);
            TextScore pageScore = scorer_.Score(truth, read.text), lineScore = scorer_.Score(truth, lines);

            Tally& t = groups_.back().tally;
            ++t.pages;
            t.characters += pageScore.characters;
            t.pageErrors += pageScore.errors;
            t.lineErrors += lineScore.errors;
            t.linesSet += static_cast<int32_t>(set.lines.size());
            t.linesFound += read.lines;
            int32_t verticalSet = static_cast<int32_t>(
                std::count_if(set.lines.begin(), set.lines.end(), [](const SetLine& l) { return l.vertical; }));
            t.directionRight += std::min(read.verticalLines, verticalSet) +
                                std::min(read.lines - read.verticalLines, static_cast<int32_t>(set.lines.size()) - verticalSet);

            std::string label = groups_.back().Label();
            std::string name = face + " " + (vertical ? "vertical" : "horizontal") + " " + label + " " + std::to_string(p + 1);
            std::replace(label.begin(), label.end(), ' ', '-');
            std::string image = directory_ + "/" + face + "-" + (vertical ? "v" : "h") + "-" + label + "-" +
                                std::to_string(p + 1) + ".png";
            if (options_.tesseract || !options_.keep.empty()) pixWrite(image.c_str(), shown.get(), IFF_PNG);
            if (options_.tesseract) {
                jobs_.push_back(TesseractJob{image, vertical, form.mixed});
                pending_.push_back(PendingPage{truth, groups_.size() - 1, vertical});
            }
            double accuracy = Tally::Accuracy(pageScore.errors, pageScore.characters);
            double lost = Tally::Accuracy(lineScore.errors, pageScore.characters) - accuracy;
            outcomes_.push_back(PageOutcome{name, truth, read.text, lines, image, accuracy, lost, StraightPage(p)});
        }
    }

    // Page p of the clean group of the last group's face and direction
    // when that group is turned.
    std::optional<size_t> StraightPage(int32_t p) const {
        const Group* straight = StraightOf(groups_.back());
        if (!straight) return std::nullopt;
        return firstOutcome_[straight - groups_.data()] + p;
    }

    void ScoreTesseract() {
        std::vector<std::string> texts = RunTesseract(jobs_, kTesseractParallel);
        for (size_t k = 0; k < texts.size(); ++k)
            groups_[pending_[k].tally].tally.tesseractErrors += scorer_.Score(pending_[k].truth, texts[k]).errors;
        if (options_.keep.empty())
            for (const TesseractJob& job : jobs_) std::remove(job.image.c_str());
    }

    const Options& options_;
    const PageScorer& scorer_;
    int32_t mode_;
    LineContext context_;
    std::string directory_;
    std::vector<Group> groups_;
    std::vector<PageOutcome> outcomes_;
    std::vector<size_t> firstOutcome_;   // each group's first page in outcomes_
    std::vector<TesseractJob> jobs_;
    std::vector<PendingPage> pending_;
};

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options = ParseOptions(argc, argv);
        if (options.tesseract && !TesseractAvailable()) {
            std::fprintf(stderr, "ovilen-eval-pages: tesseract with jpn and jpn_vert not found; reading without it\n");
            options.tesseract = false;
        }
        std::vector<char32_t> prose = ReadProse(options.sentences);
        PageScorer scorer(LoadLookAlikeGroups(OVILEN_LOOKALIKE_GROUPS));
        ModelOptions modelOptions;
        modelOptions.directory = options.model;
        ModelSession session(modelOptions);
        std::string directory = options.keep;
        char scratch[] = "/tmp/ovilen-pages-XXXXXX";
        if (directory.empty()) {
            if (!mkdtemp(scratch)) throw InputError(scratch, "cannot make a scratch directory");
            directory = scratch;
        } else {
            mkdir(directory.c_str(), 0755);
        }
        setMsgSeverity(L_SEVERITY_ERROR);
        std::optional<CharLm> lm;
        if (options.context) lm = LoadLanguageModel(options.model);
        std::optional<LatinModel> latin = LoadLatinModel(options.model);
        LineContext context;
        if (lm) context.lm = &*lm;
        if (latin) context.latinModel = &*latin;
        Evaluation evaluation(options, scorer, session.mode(), context, directory);
        for (const std::string& font : options.fonts) evaluation.Run(font, prose);
        evaluation.Report();
        if (options.keep.empty()) rmdir(directory.c_str());
    } catch (const UsageError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ovilen-eval-pages: %s\n", error.what());
        return 1;
    }
    return 0;
}
