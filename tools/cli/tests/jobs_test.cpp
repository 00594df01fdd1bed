// The worker pool: output in input order whatever finishes first, a failed
// or dying item reported in its place while the others go on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <set>
#include <thread>

#include "errors.h"
#include "jobs.h"

namespace {

struct Captured {
    std::string out;
    std::string err;
    bool allDone;
};

Captured Capture(size_t count, int workers, const Job& job) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool allDone = RunJobs(count, workers, job, [](size_t i) { return "item " + std::to_string(i); });
    std::string out = testing::internal::GetCapturedStdout();
    return Captured{out, testing::internal::GetCapturedStderr(), allDone};
}

TEST(Jobs, OutputKeepsInputOrderAndFailuresTheirPlace) {
    constexpr size_t kCount = 9;
    // Later items finish first; item 3 fails.
    Job job = [](size_t i, std::string& out) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * (kCount - i)));
        out += std::to_string(i);
        if (i == 3) throw InputError("item3", "unreadable");
        out += "\n";
    };
    for (int workers : {1, 2, 4, 16}) {
        Captured run = Capture(kCount, workers, job);
        EXPECT_EQ(run.out, "0\n1\n2\n34\n5\n6\n7\n8\n") << workers;  // 3: its output before the error
        EXPECT_EQ(run.err, "ovilen: item3: unreadable\n") << workers;
        EXPECT_FALSE(run.allDone);
    }
    EXPECT_TRUE(Capture(0, 4, job).allDone);
    EXPECT_EQ(Capture(1, 4, job).out, "0\n");
}

TEST(Jobs, ItemsRunInSeveralWorkerProcesses) {
    pid_t self = ::getpid();
    Captured run = Capture(24, 4, [](size_t, std::string& out) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        out += std::to_string(::getpid()) + "\n";
    });
    EXPECT_TRUE(run.allDone);
    std::set<std::string> pids;
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
        pids.insert(run.out.substr(start, end - start));
    EXPECT_GT(pids.size(), 1u);
    EXPECT_LE(pids.size(), 4u);
    EXPECT_EQ(pids.count(std::to_string(self)), 0u);
}

TEST(Jobs, AWorkerThatDiesFailsItsItemAndIsReplaced) {
    // Items go out in runs and come back in batches: item 2 dies before the
    // first batch of its run is sent, item 130 after one was; the rest of
    // each run is still done.
    Captured run = Capture(400, 2, [](size_t i, std::string& out) {
        if (i == 2 || i == 130) ::raise(SIGKILL);
        out += std::to_string(i) + "\n";
    });
    std::string expected;
    for (int i = 0; i < 400; ++i)
        if (i != 2 && i != 130) expected += std::to_string(i) + "\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err,
              "ovilen: item 2: the worker process died of signal 9\n"
              "ovilen: item 130: the worker process died of signal 9\n");
    EXPECT_FALSE(run.allDone);
}

TEST(Jobs, JobsOptionTakesACountOfProcesses) {
    auto parse = [](const std::string& value) {
        ParsedArguments arguments;
        arguments.values["jobs"] = value;
        return ParseJobs(arguments);
    };
    EXPECT_EQ(parse("3"), 3);
    for (const char* bad : {"0", "-2", "", "2x", "99999999999999999999", "1025"})
        EXPECT_THROW(parse(bad), UsageError) << bad;
    EXPECT_GE(ParseJobs(ParsedArguments{}), 1);
}

}  // namespace
