// ovilen-bench-list: characters per second of `ovilen recognize --list`.
// Renders every upright class of the main inventory from the evaluation
// fonts into PBM files, runs the ovilen program on their list with the
// chosen model, and prints the rate over the whole run (load included) and
// over the recognition alone (the time of a one-image run taken off), with
// the share of files whose best candidate is the rendered character.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "classes/class_table.h"
#include "model_session.h"
#include "render/render.h"
#include "text/utf8.h"

// POSIX leaves this declaration to the program; TimeOvilen passes it on so that the child runs in
// this process's environment.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr const char* kEvaluationFonts[] = {
    "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf",
    "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf",
};

// The bits go out unchanged, so Cell must already hold what raw PBM demands: rows padded to whole
// bytes, the leftmost pixel in the highest bit, 1 for black.
void WritePbm(const std::string& path, const Cell& cell) {
    std::ofstream out(path, std::ios::binary);
    out << "P4\n" << cell.width << " " << cell.height << "\n";
    out.write(reinterpret_cast<const char*>(cell.bits.data()), static_cast<std::streamsize>(cell.bits.size()));
    // One check at the end covers the opening too, as a stream that failed to open stays failed
    // through the writes.
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Runs ovilen with arguments, its output into outPath; returns the seconds.
double TimeOvilen(const std::vector<std::string>& arguments, const std::string& outPath) {
    std::vector<std::string> argv = {OVILEN_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    // Taken only once argv is complete: growing the vector could move the strings and leave these
    // pointers dangling.
    for (std::string& a : argv) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is redirected in the child alone, and O_TRUNC lets the second run replace the
    // first one's answers in the same file.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The clock runs from before the spawn until the child has been waited for, so the time
    // includes process start and model loading.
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

}  // namespace

int main(int argc, char** argv) {
    std::string model = argc > 1 ? argv[1] : DefaultModelDirectory();
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: ovilen-bench-list [MODEL_DIR]\n");
        return 2;
    }
    try {
        ClassTable table = LoadClassTable(OVILEN_CLASSES_TSV);
        std::string directory = (fs::temp_directory_path() / "ovilen-bench-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so directory holds the real name from here on.
        if (mkdtemp(directory.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
        std::vector<std::string> paths;
        std::vector<uint16_t> codes;
        for (const char* fontPath : kEvaluationFonts) {
            Font font(fontPath);
            for (const ClassEntry& entry : table.main) {
                if (entry.rotated || entry.direction == Direction::Vertical) continue;
                std::optional<Cell> cell = RenderCharacter(font, entry.code, RenderOptions{});
                // A character without a picture adds neither a path nor a code, which keeps
                // paths[k] and codes[k] about the same file.
                if (!cell) continue;
                // The number is the count so far and runs on across the fonts, so the second
                // font's files do not overwrite the first's.
                paths.push_back(directory + "/" + std::to_string(paths.size()) + ".pbm");
                codes.push_back(entry.code);
                WritePbm(paths.back(), *cell);
            }
        }
        std::string list = directory + "/list.txt", out = directory + "/out.txt";
        {
            // The inner scope closes the stream, and so flushes the list, before the child opens
            // it.
            std::ofstream listFile(list);
            for (const std::string& path : paths) listFile << path << "\n";
        }
        double one = TimeOvilen({"recognize", "--model", model, paths[0]}, out);
        double all = TimeOvilen({"recognize", "--model", model, "--list", list}, out);
        std::ifstream answers(out);
        size_t right = 0, k = 0;
        // Answer k is compared with codes[k], which relies on one output line per listed file, in
        // list order.
        for (std::string line; std::getline(answers, line) && k < codes.size(); ++k) {
            size_t tab = line.find('\t');
            size_t space = line.find(' ', tab + 1);
            // The best candidate stands between the first tab and the next space: with the tab at
            // 5 and the space at 7, substr(6, 1) takes one byte. A line lacking either counts as
            // wrong.
            if (tab != std::string::npos && space != std::string::npos &&
                line.substr(tab + 1, space - tab - 1) == CodeToText(codes[k]))
                ++right;
        }
        fs::remove_all(directory);
        std::printf("recognize --list: %zu characters of the evaluation fonts at 32 px, model %s\n", paths.size(),
                    model.c_str());
        std::printf("  whole run:   %.3f s, %.0f characters/s\n", all, paths.size() / all);
        // Both runs contain the start-up and one image, so the difference covers one image fewer:
        // 101 files in 3 s with a one-image run of 1 s give 100 / 2 = 50 characters/s.
        std::printf("  recognition: %.3f s, %.0f characters/s (a one-image run, %.3f s, taken off)\n", all - one,
                    (paths.size() - 1) / (all - one), one);
        std::printf("  best candidate right: %.2f %%\n", 100.0 * right / paths.size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ovilen-bench-list: %s\n", error.what());
        return 1;
    }
    return 0;
}
