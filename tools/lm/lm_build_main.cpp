// ovilen-lm-build: fits the character language model to a text file of
// one sentence a line and writes the model file.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lm/lm_build.h"
#include "text/utf8.h"

// Returns 2 for a wrong call, 1 when reading, fitting or saving throws, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: ovilen-lm-build TEXT MODEL\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) throw std::runtime_error(std::string(argv[1]) + ": cannot open");
        std::vector<std::u32string> lines;
        size_t characters = 0;
        for (std::string line; std::getline(in, line);) {
            std::optional<std::vector<char32_t>> points = DecodeUtf8(line);
            // One undecodable line ends the whole run, so a model is never fitted to part of the
            // text.
            if (!points) throw std::runtime_error(std::string(argv[1]) + ": a line is not UTF-8");
            lines.emplace_back(points->begin(), points->end());
            // Counts code points, not bytes.
            characters += points->size();
        }
        CharLm lm = BuildCharLm(lines, LmBuildOptions{});
        // The output is opened only here, after reading and fitting are done, so a failure in
        // either leaves an existing model file as it was.
        lm.Save(argv[2]);
        std::printf("language model: %zu lines, %zu characters, %zu in the vocabulary, order %d -> %s\n",
                    lines.size(), characters, lm.VocabularySize(), lm.order(), argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ovilen-lm-build: %s\n", error.what());
        return 1;
    }
    return 0;
}
