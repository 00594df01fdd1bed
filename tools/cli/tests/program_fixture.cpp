/*
 * Prepares the files the program tests need and runs ovilen on them. One test model is written
 * before the first test of a suite and removed after the last, while each test gets a work
 * directory of its own. Tests may therefore write freely in the work directory but must leave the
 * shared model as it is. The free functions help to check results: they split and match printed
 * lines, list directories and run shell commands.
 */
#include "program_fixture.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "support/model_files.h"

namespace fs = std::filesystem;

// Null outside the suite's lifetime, so ModelDir(), which dereferences it, may be called only
// between SetUpTestSuite and TearDownTestSuite.
std::string* Program::modelDir_ = nullptr;

void WriteCliModel(const std::string& directory) {
    TestModel model = MakeTestModel();
    // The matrix is stored flat with a stride of 256, so its diagonal entry j sits at 257 * j: 0,
    // 257, 514 and so on up to 24,415 for j = 95.
    for (int j = 0; j < 96; ++j) model.projectionMatrix[256 * j + j] = 1.0f;
    WriteModelFiles(model, directory);
}

void Program::SetUpTestSuite() {
    modelDir_ = new std::string(MakeTempDirectory());
    WriteCliModel(*modelDir_);
}

void Program::TearDownTestSuite() {
    fs::remove_all(*modelDir_);
    delete modelDir_;
    modelDir_ = nullptr;
}

void Program::SetUp() { work_ = MakeTempDirectory(); }

void Program::TearDown() { fs::remove_all(work_); }

std::string Program::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    WriteBytes(Path(name), bytes);
    return Path(name);
}

std::string Program::Write(const std::string& name, const Picture& picture) const {
    return Write(name, EncodeRawPbm(picture));
}

ProgramRun Program::Run(std::vector<std::string> arguments, const std::vector<std::string>& environment) const {
    // The option goes in right after the command word: {"read", "a.pbm"} runs as read --model DIR
    // a.pbm. A test that wants another model directory calls RunOvilen directly.
    if (!arguments.empty() && (arguments[0] == "recognize" || arguments[0] == "read"))
        arguments.insert(arguments.begin() + 1, {"--model", ModelDir()});
    // Here two words name the command, so the option goes in at index 2. The size test must come
    // first, as arguments[1] may not exist.
    if (arguments.size() >= 2 && arguments[0] == "userdict" && arguments[1] == "add")
        arguments.insert(arguments.begin() + 2, {"--model", ModelDir()});
    return RunOvilen(arguments, environment);
}

std::vector<std::string> Listing(const std::string& directory) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    // directory_iterator promises no order; sorting makes two listings of the same directory
    // compare equal.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string CommandOutput(const std::string& command) {
    // pclose runs as the deleter when the function ends. If popen fails the pointer is null, the
    // loop does not start, and the result is an empty string.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

std::string CheckPages(const std::string& form, const std::vector<std::string>& paths) {
    std::string command = "/usr/bin/python3 " + std::string(OVILEN_CHECK_PAGES) + " " + form;
    for (const std::string& path : paths) command += " '" + path + "'";
    return CommandOutput(command);
}

std::string RegexQuote(const std::string& text) {
    // The replacement is a backslash followed by $&, the matched character, so a.pbm becomes
    // a\.pbm.
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\/])"), R"(\$&)");
}

std::regex AnswerLine(const std::string& file) {
    // Each field begins with a tab. The group of candidates may repeat zero times, so a line with
    // no candidates matches as well, but both flags must be there.
    return std::regex(RegexQuote(file) + R"((\t[^\t ]+ \d+)*\tclearOfFourth [01]\tclearOfSecond [01])");
}
