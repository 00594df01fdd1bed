// ovilen-bench-pages: pages per second of reading a page of about 250
// characters, ovilen against Tesseract, side by side in one run on one
// core. Sets the page from an evaluation face (horizontal, and vertical
// with --vertical), writes it as PNG, then times
//   ovilen:    the page reader of `ovilen read` (binarisation, layout, the
//              line reader with the language model) in this process, the
//              model loaded once; and
//              `ovilen read page.png`, one process per page;
//   tesseract: `tesseract page.png - -l jpn --psm 3` (jpn_vert --psm 5
//              when vertical) with one thread, one process per page,
//              as it is run; and the same on a blank image of the same size,
//              its start and model load, which the figure also gives
//              without.
// Both run on the first core this process may use, in rounds that time
// each in turn, so that a change in the load of the machine falls on both;
// the figures are the medians of the rounds.
//
// With --image, the pages given instead (pages of real documents, e.g. those
// tools/eval/eval_docs.py renders), each as processes only: `ovilen read
// --jobs 1 IMAGE` for each --ovilen program (the one built beside this by
// default; give several to set builds side by side in one run) and
// Tesseract as above, the cpu (user and system) of each child in turn,
// round after round on the one core; the figure is the ratio of the sums
// of the medians. Each program reads each image twice a round, before
// Tesseract in the order given and after it in the reverse order, and
// counts the mean of the two: the program read first after Tesseract ran
// about 1.7 % slower than the one read next (one program given twice,
// four 300-dpi pages), which favoured the later of two builds compared.
//
//   ovilen-bench-pages [--model DIR] [--font FILE] [--vertical] [--rounds N] [--seconds S]
//                      [--image FILE]... [--ovilen PROGRAM]...
#include <leptonica/allheaders.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "errors.h"
#include "session/model_session.h"
#include "page_reading.h"
#include "page_setting.h"
#include "tesseract_runs.h"
#include "text/utf8.h"

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf";
// A page of prose: 10 lines of 24 characters, or 12 columns of 20.
constexpr const char* kProse =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
    "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。しかもあとで"
    "聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。この書生というのは時々我々を捕えて煮"
    "て食うという話である。しかしその当時は何という考もなかったから別段恐しいとも思わなかった。ただ彼"
    "の掌に載せられてスーと持ち上げられた時何だかフワフワした感じがあったばかりである。掌の上で少し落";

struct Options {
    std::string model = DefaultModelDirectory();
    std::string font = kDefaultFont;
    bool vertical = false;
    int rounds = 3;
    double seconds = 1.0;  // each figure of each round
    std::vector<std::string> images;
    std::vector<std::string> programs;
};

constexpr const char* kUsage =
    "usage: ovilen-bench-pages [--model DIR] [--font FILE] [--vertical] [--rounds N] [--seconds S] "
    "[--image FILE]... [--ovilen PROGRAM]...";

Options ParseOptions(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool hasValue = i + 1 < argc;
        if (argument == "--model" && hasValue) options.model = argv[++i];
        else if (argument == "--font" && hasValue) options.font = argv[++i];
        else if (argument == "--vertical") options.vertical = true;
        else if (argument == "--rounds" && hasValue) options.rounds = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--seconds" && hasValue) options.seconds = std::max(0.1, std::atof(argv[++i]));
        else if (argument == "--image" && hasValue) options.images.push_back(argv[++i]);
        else if (argument == "--ovilen" && hasValue) options.programs.push_back(argv[++i]);
        else throw UsageError(kUsage);
    }
    if (options.programs.empty()) options.programs.push_back(OVILEN_CLI);
    return options;
}

void PinToOneCore() {
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            return;
        }
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Runs read until seconds have passed (at least twice); the seconds per run.
template <typename Read>
double TimePerRun(double seconds, Read read) {
    int32_t runs = 0;
    Clock::time_point start = Clock::now();
    do {
        read();
        ++runs;
    } while (Seconds(start) < seconds || runs < 2);
    return Seconds(start) / runs;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// The cpu seconds of a run of arguments; throws when it fails.
double CpuSeconds(const std::vector<std::string>& arguments) {
    double seconds = CpuSecondsOfRun(arguments);
    if (seconds < 0.0) throw InputError(arguments[0], "failed on " + arguments.back());
    return seconds;
}

// Each image read by each program and by Tesseract, in rounds; the medians
// of each image's cpu seconds and their sums' ratios.
void BenchImages(const Options& options) {
    if (!TesseractAvailable()) throw InputError("tesseract", "not found (tesseract-ocr, tesseract-ocr-jpn, tesseract-ocr-jpn-vert)");
    size_t readers = options.programs.size() + 1;
    // cpu[image][reader]: the seconds of each round; the last reader is Tesseract.
    std::vector<std::vector<std::vector<double>>> cpu(options.images.size(), std::vector<std::vector<double>>(readers));
    auto read = [&](size_t p, size_t i) {
        return CpuSeconds({options.programs[p], "read", "--jobs", "1", "--model", options.model, options.images[i]});
    };
    size_t programs = options.programs.size();
    for (int round = 0; round < options.rounds; ++round)
        for (size_t i = 0; i < options.images.size(); ++i) {
            std::vector<double> seconds(programs, 0.0);
            for (size_t p = 0; p < programs; ++p) seconds[p] += read(p, i);
            cpu[i].back().push_back(CpuSeconds(TesseractArguments(TesseractJob{options.images[i], options.vertical, false})));
            for (size_t p = programs; p-- > 0;) seconds[p] += read(p, i);
            for (size_t p = 0; p < programs; ++p) cpu[i][p].push_back(seconds[p] / 2.0);
        }
    std::vector<double> sums(readers, 0.0);
    std::printf("cpu seconds, medians of %d rounds on one core; ovilen read --jobs 1 / tesseract -l %s --psm %s\n",
                options.rounds, options.vertical ? "jpn_vert" : "jpn", options.vertical ? "5" : "3");
    for (size_t i = 0; i < options.images.size(); ++i) {
        std::printf("%s:", options.images[i].c_str());
        for (size_t r = 0; r < readers; ++r) {
            double median = Median(cpu[i][r]);
            sums[r] += median;
            std::printf(" %.3f", median);
        }
        std::printf("\n");
    }
    for (size_t p = 0; p < options.programs.size(); ++p)
        std::printf("cpu, ovilen / Tesseract: %.3f  (%s: %.3f s, tesseract %.3f s over %zu pages)\n",
                    sums[p] / sums.back(), options.programs[p].c_str(), sums[p], sums.back(), options.images.size());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Options options = ParseOptions(argc, argv);
        PinToOneCore();
        if (!options.images.empty()) {
            BenchImages(options);
            return 0;
        }
        setMsgSeverity(L_SEVERITY_ERROR);
        PageSetter setter(options.font);
        PageForm form;
        form.vertical = options.vertical;
        form.charactersPerLine = options.vertical ? 20 : 24;
        form.lines = options.vertical ? 12 : 10;
        std::vector<char32_t> prose = *DecodeUtf8(kProse);
        size_t position = 0;
        SetPage page = setter.Set(prose, position, form);
        size_t characters = 0;
        for (const SetLine& line : page.lines) characters += line.text.size();

        std::string directory = "/tmp/ovilen-bench-pages." + std::to_string(getpid());
        std::string image = directory + ".png", blank = directory + "-blank.png";
        pixWrite(image.c_str(), page.grey.get(), IFF_PNG);
        OwnedPix paper = Made(pixCreate(pixGetWidth(page.grey.get()), pixGetHeight(page.grey.get()), 8));
        pixSetAll(paper.get());
        pixWrite(blank.c_str(), paper.get(), IFF_PNG);

        ModelOptions modelOptions;
        modelOptions.directory = options.model;
        ModelSession session(modelOptions);
        std::optional<CharLm> lm = LoadLanguageModel(options.model);
        std::optional<LatinModel> latin = LoadLatinModel(options.model);
        LineContext context;
        if (lm) context.lm = &*lm;
        if (latin) context.latinModel = &*latin;
        std::printf("page: %s, %s, %d x %d pixels, %zu characters in %zu lines; one core\n", options.font.c_str(),
                    options.vertical ? "vertical" : "horizontal", pixGetWidth(page.grey.get()),
                    pixGetHeight(page.grey.get()), characters, page.lines.size());
        std::vector<std::string> command{OVILEN_CLI, "read", "--model", options.model, image};
        if (!RunQuietly(command)) throw InputError(OVILEN_CLI, "cannot read the page");
        bool tesseractThere = TesseractAvailable();
        std::vector<TesseractJob> job{TesseractJob{image, options.vertical, false}},
            empty{TesseractJob{blank, options.vertical, false}};
        std::vector<double> ovilen, process, tesseract, start;
        for (int round = 1; round <= options.rounds; ++round) {
            ovilen.push_back(TimePerRun(options.seconds, [&] { ReadSetPage(page.grey, session.mode(), context); }));
            process.push_back(TimePerRun(options.seconds, [&] { RunQuietly(command); }));
            std::printf("round %d: ovilen %.1f ms, ovilen read %.1f ms", round, 1000.0 * ovilen.back(),
                        1000.0 * process.back());
            if (tesseractThere) {
                tesseract.push_back(TimePerRun(options.seconds, [&] { RunTesseract(job, 1); }));
                start.push_back(TimePerRun(options.seconds, [&] { RunTesseract(empty, 1); }));
                std::printf(", tesseract %.1f ms (%.1f ms on a blank page)", 1000.0 * tesseract.back(),
                            1000.0 * start.back());
            }
            std::printf("\n");
            std::fflush(stdout);
        }
        double inProcess = Median(ovilen), asProcess = Median(process);
        std::printf("medians of %d rounds:\n", options.rounds);
        std::printf("ovilen:    %8.2f pages/s  (%.1f ms a page, model loaded once)\n", 1.0 / inProcess, 1000.0 * inProcess);
        std::printf("ovilen read: %6.2f pages/s  (%.1f ms a page, one process per page)\n", 1.0 / asProcess,
                    1000.0 * asProcess);
        if (!tesseractThere) {
            std::printf("tesseract: not found (tesseract-ocr, tesseract-ocr-jpn, tesseract-ocr-jpn-vert)\n");
        } else {
            double peer = Median(tesseract), peerStart = Median(start);
            std::printf("tesseract: %8.2f pages/s  (%.1f ms a page; %.1f ms of it start and model load on a blank page)\n",
                        1.0 / peer, 1000.0 * peer, 1000.0 * peerStart);
            std::printf("ovilen is %.1f times as fast (%.1f times without Tesseract's start); "
                        "ovilen read %.1f times as fast as tesseract, both as processes\n",
                        peer / inProcess, (peer - peerStart) / inProcess, peer / asProcess);
        }
        std::remove(image.c_str());
        std::remove(blank.c_str());
    } catch (const UsageError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ovilen-bench-pages: %s\n", error.what());
        return 1;
    }
    return 0;
}
