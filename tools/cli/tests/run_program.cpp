/*
 * Starts the program as a child process with its standard output and error sent to two files,
 * waits for it, and returns its exit status with what the files hold. The files are read only
 * after the wait, when the child has finished writing. Every run in a test process truncates and
 * reuses the same two files, so runs must follow one another and never overlap.
 */
#include "run_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/model_files.h"

extern char** environ;

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool replaced = false;
        // Names are compared with their '=' included, so TMPDIR=/a replaces TMPDIR=/b but leaves
        // TMPDIR2=/b alone.
        for (const std::string& x : extra)
            if (entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1)) replaced = true;
        if (!replaced) entries.push_back(entry);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    // The pointers lead into the strings, which must stay alive and unchanged until the spawn call
    // is over; the null marks the end of the array.
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Where the runs' output goes, removed when the tests end.
struct OutputDirectory {
    std::string path = MakeTempDirectory();
    ~OutputDirectory() { std::filesystem::remove_all(path); }
};

}  // namespace

ProgramRun RunOvilen(const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnvironment) {
    // Created on the first run and destroyed at normal process exit.
    static const OutputDirectory directory;
    const std::string& outputs = directory.path;
    std::string outPath = outputs + "/out", errPath = outputs + "/err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> argv = {OVILEN_CLI};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = Environment(extraEnvironment);
    std::vector<char*> argvPointers = Pointers(argv), envPointers = Pointers(envp);
    pid_t pid;
    int spawned = posix_spawn(&pid, OVILEN_CLI, &actions, nullptr, argvPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // A program that cannot be started throws, so it is not mistaken for one that ran and failed.
    if (spawned != 0) throw std::runtime_error("cannot run " OVILEN_CLI);
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramRun run;
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(outPath);
    run.err = Slurp(errPath);
    return run;
}
