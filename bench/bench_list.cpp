// ovilen-bench-list: characters per second of `ovilen recognize --list`,
// in one worker process and in several.
// Renders every upright class of the main inventory from the evaluation
// fonts into PBM files, runs the ovilen program on their list (four times
// over) with the chosen model, and prints the rate over the whole run (load
// included) and over the recognition alone (the time of a one-image run
// taken off), with the share of files whose best candidate is the rendered
// character; then the rate with --jobs N for N = 2, 4, 8, ... up to the
// cores (or --max-jobs), its speed-up over one process and that speed-up
// divided by N. Every figure is the fastest of three runs, and every run
// must print the same answers.
//
//   ovilen-bench-list [--max-jobs N] [MODEL_DIR]
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "classes/class_table.h"
#include "session/file_io.h"
#include "session/model_session.h"
#include "render/render.h"
#include "text/utf8.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kEvaluationFonts[] = {
    "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf",
    "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf",
};

void WritePbm(const std::string& path, const Cell& cell) {
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << cell.width << " " << cell.height << "\n";
    out.write(reinterpret_cast<const char*>(cell.bits.data()), static_cast<std::streamsize>(cell.bits.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Runs ovilen with arguments, its output into outPath; returns the seconds.
double TimeOvilen(const std::vector<std::string>& arguments, const std::string& outPath) {
    std::vector<std::string> argv = {OVILEN_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawn(&pid, OVILEN_CLI, &actions, nullptr, pointers.data(), environ) != 0)
        throw std::runtime_error("cannot run " OVILEN_CLI);
    int status = 0;
    waitpid(pid, &status, 0);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("ovilen recognize failed");
    return seconds;
}

constexpr int kRepeats = 4;
constexpr int kRuns = 3;  // each figure is the fastest of this many runs

double FastestOf(const std::vector<std::string>& arguments, const std::string& outPath) {
    double fastest = TimeOvilen(arguments, outPath);
    for (int run = 1; run < kRuns; ++run) fastest = std::min(fastest, TimeOvilen(arguments, outPath));
    return fastest;
}

int Cores() {
    cpu_set_t cores;
    return sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
}

std::string ReadText(const std::string& path) {
    std::vector<uint8_t> bytes = ReadWholeFile(path, size_t{1} << 30);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

int main(int argc, char** argv) {
    std::string model = DefaultModelDirectory();
    int maxJobs = Cores();
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--max-jobs" && i + 1 < argc) {
            maxJobs = std::max(1, std::atoi(argv[++i]));
        } else if (!argument.empty() && argument[0] != '-') {
            model = argument;
        } else {
            std::fprintf(stderr, "usage: ovilen-bench-list [--max-jobs N] [MODEL_DIR]\n");
            return 2;
        }
    }
    try {
        ClassTable table = LoadClassTable(OVILEN_CLASSES_TSV);
        std::string directory = (fs::temp_directory_path() / "ovilen-bench-XXXXXX").string();
        if (mkdtemp(directory.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
        std::vector<std::string> paths;
        std::vector<uint16_t> codes;
        for (const char* fontPath : kEvaluationFonts) {
            Font font(fontPath);
            for (const ClassEntry& entry : table.main) {
                if (entry.rotated || entry.direction == Direction::Vertical) continue;
                std::optional<Cell> cell = RenderCharacter(font, entry.code, RenderOptions{});
                if (!cell) continue;
                paths.push_back(directory + "/" + std::to_string(paths.size()) + ".pbm");
                codes.push_back(entry.code);
                WritePbm(paths.back(), *cell);
            }
        }
        std::string list = directory + "/list.txt", out = directory + "/out.txt";
        {
            std::ofstream listFile(list);
            for (int r = 0; r < kRepeats; ++r)
                for (const std::string& path : paths) listFile << path << "\n";
        }
        size_t count = paths.size() * kRepeats;
        double one = FastestOf({"recognize", "--jobs", "1", "--model", model, paths[0]}, out);
        double all = FastestOf({"recognize", "--jobs", "1", "--model", model, "--list", list}, out);
        std::string answersOfOne = ReadText(out);
        std::ifstream answers(out);
        size_t right = 0, k = 0;
        for (std::string line; std::getline(answers, line) && k < codes.size(); ++k) {
            size_t tab = line.find('\t');
            size_t space = line.find(' ', tab + 1);
            if (tab != std::string::npos && space != std::string::npos &&
                line.substr(tab + 1, space - tab - 1) == CodeToText(codes[k]))
                ++right;
        }
        std::printf("recognize --list: %zu characters (%zu of the evaluation fonts at 32 px, %d times), model %s\n",
                    count, paths.size(), kRepeats, model.c_str());
        std::printf("  whole run:   %.3f s, %.0f characters/s\n", all, count / all);
        std::printf("  recognition: %.3f s, %.0f characters/s (a one-image run, %.3f s, taken off)\n", all - one,
                    (count - 1) / (all - one), one);
        std::printf("  best candidate right: %.2f %%\n", 100.0 * right / paths.size());
        std::printf("  --jobs N: whole run, characters/s, speed-up over --jobs 1, speed-up / N\n");
        std::printf("  %8d %8.3f s %10.0f %8.2f %8.2f\n", 1, all, count / all, 1.0, 1.0);
        std::vector<int> counts;
        for (int n = 2; n < maxJobs; n *= 2) counts.push_back(n);
        if (maxJobs > 1) counts.push_back(maxJobs);
        for (int n : counts) {
            double seconds = FastestOf({"recognize", "--jobs", std::to_string(n), "--model", model, "--list", list}, out);
            if (ReadText(out) != answersOfOne) throw std::runtime_error("--jobs " + std::to_string(n) + " answered differently");
            std::printf("  %8d %8.3f s %10.0f %8.2f %8.2f\n", n, seconds, count / seconds, all / seconds,
                        all / seconds / n);
        }
        fs::remove_all(directory);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ovilen-bench-list: %s\n", error.what());
        return 1;
    }
    return 0;
}
