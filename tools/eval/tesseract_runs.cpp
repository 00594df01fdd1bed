/*
 * Runs external programs as child processes and collects their exit status, processor time or
 * text. Every run goes through one spawn helper that sends standard output to a file, and the
 * caller then waits for the child. Where the output matters, it is read back from a temporary file
 * after the child ends, and the file is removed.
 */
#include "tesseract_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace {

// Starts the program with its output into outputPath and its messages
// dropped; -1 when it cannot start.
pid_t Start(const std::vector<std::string>& arguments, const std::string& outputPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // One thread, as the benchmark compares one core with one core.
    std::vector<std::string> environment{"OMP_THREAD_LIMIT=1"};
    for (char** e = environ; *e; ++e) environment.push_back(*e);
    // Pointers are taken only once environment is complete, since a growing vector may move its
    // strings. Both lists end in a null pointer, as the spawn call requires.
    std::vector<char*> envp;
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    // The call returns an error number on failure and may leave pid unspecified, so it is set to
    // -1 again.
    if (posix_spawnp(&pid, arguments[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

bool RunQuietly(const std::vector<std::string>& arguments) {
    pid_t pid = Start(arguments, "/dev/null");
    int status = 0;
    // The pid test comes first because waitpid with -1 would wait for any child.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double CpuSecondsOfRun(const std::vector<std::string>& arguments) {
    pid_t pid = Start(arguments, "/dev/null");
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this child, not a running total over all children as getrusage
    // would.
    if (pid <= 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::vector<std::string> TesseractArguments(const TesseractJob& job) {
    // The lone "-" makes Tesseract write its text to standard output, which the spawn helper sends
    // to the file.
    return {"tesseract", job.image, "-", "-l", job.vertical ? "jpn_vert" : "jpn", "--psm",
            job.vertical && !job.mixed ? "5" : "3"};
}

bool TesseractAvailable() {
    std::string listing = "/tmp/ovilen-tesseract-langs." + std::to_string(getpid());
    pid_t pid = Start({"tesseract", "--list-langs"}, listing);
    int status = 0;
    bool ran = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string langs = Slurp(listing);
    std::remove(listing.c_str());
    // The newlines on both sides match whole lines, so jpn_vert alone does not pass for jpn.
    return ran && langs.find("\njpn\n") != std::string::npos && langs.find("\njpn_vert\n") != std::string::npos;
}

std::vector<std::string> RunTesseract(const std::vector<TesseractJob>& jobs, int parallel) {
    // Filled by job index, so the texts keep the order of jobs whichever ends first.
    std::vector<std::string> texts(jobs.size());
    std::map<pid_t, size_t> running;
    auto output = [](size_t k) { return "/tmp/ovilen-tesseract." + std::to_string(getpid()) + "." + std::to_string(k); };
    auto finishOne = [&] {
        int status = 0;
        // Takes whichever child ends first; the map leads from its pid back to its job.
        pid_t pid = wait(&status);
        auto it = running.find(pid);
        if (it == running.end()) return;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) texts[it->second] = Slurp(output(it->second));
        std::remove(output(it->second).c_str());
        running.erase(it);
    };
    // parallel must be at least 1. With 2, the third job starts only after one of the first two
    // has ended.
    for (size_t k = 0; k < jobs.size(); ++k) {
        while (static_cast<int>(running.size()) >= parallel) finishOne();
        pid_t pid = Start(TesseractArguments(jobs[k]), output(k));
        if (pid > 0) running[pid] = k;
    }
    while (!running.empty()) finishOne();
    return texts;
}
