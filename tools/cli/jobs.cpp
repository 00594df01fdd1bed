#include "jobs.h"

#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "errors.h"

namespace {

// What one item gives: its standard output, its error message, whether it failed.
struct Outcome {
    std::string out;
    std::string err;
    bool failed = false;
};

void PrintOutcome(Outcome& outcome, size_t index, const Finish& finish, const Watch& watch) {
    if (watch) watch(index, false);
    if (finish) finish(outcome.out);
    std::fwrite(outcome.out.data(), 1, outcome.out.size(), stdout);
    if (!outcome.err.empty()) {
        // What came before the error is shown before it.
        std::fflush(stdout);
        std::fwrite(outcome.err.data(), 1, outcome.err.size(), stderr);
    }
    if (watch) watch(index, true);
}

[[noreturn]] void PoolFailure(const std::string& what) {
    throw InputError("worker processes", what + ": " + std::strerror(errno));
}

Outcome RunOne(const Job& job, size_t index) {
    Outcome outcome;
    try {
        job(index, outcome.out);
    } catch (const std::runtime_error& error) {
        outcome.err = std::string("ovilen: ") + error.what() + "\n";
        outcome.failed = true;
    } catch (const std::bad_alloc&) {
        outcome.err = "ovilen: out of memory\n";
        outcome.failed = true;
    }
    return outcome;
}

// Passes all size bytes through transfer (read or write), retrying short
// and interrupted calls; false at the end of the stream or on an error.
template <typename Byte, typename Transfer>
bool TransferAll(Transfer transfer, int fd, Byte* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = transfer(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const void* data, size_t size) {
    return TransferAll(::write, fd, static_cast<const char*>(data), size);
}

bool ReadAll(int fd, void* data, size_t size) { return TransferAll(::read, fd, static_cast<char*>(data), size); }

// A result on the wire: index, flags, the two lengths, then the texts.
struct ResultHeader {
    uint32_t index;
    uint32_t flags;
    uint64_t outSize;
    uint64_t errSize;
};
constexpr uint32_t kFailed = 1;     // the item failed
constexpr uint32_t kMoreSent = 2;   // more outcomes follow in the same write

// Appends an outcome marked as followed by more; the batch's last one is
// unmarked by SendBatch.
void AppendOutcome(std::string& batch, uint32_t index, const Outcome& outcome) {
    ResultHeader header{index, (outcome.failed ? kFailed : 0) | kMoreSent, outcome.out.size(), outcome.err.size()};
    batch.append(reinterpret_cast<const char*>(&header), sizeof header);
    batch += outcome.out;
    batch += outcome.err;
}

bool SendBatch(int fd, std::string& batch, size_t lastHeader) {
    ResultHeader header;
    std::memcpy(&header, batch.data() + lastHeader, sizeof header);
    header.flags &= ~kMoreSent;
    std::memcpy(batch.data() + lastHeader, &header, sizeof header);
    bool sent = WriteAll(fd, batch.data(), batch.size());
    batch.clear();
    return sent;
}

struct Received {
    uint32_t index;
    Outcome outcome;
    bool moreSent;
};

std::optional<Received> ReceiveOutcome(int fd) {
    ResultHeader header;
    if (!ReadAll(fd, &header, sizeof header)) return std::nullopt;
    Received received{header.index, Outcome{}, (header.flags & kMoreSent) != 0};
    received.outcome.failed = (header.flags & kFailed) != 0;
    received.outcome.out.resize(header.outSize);
    received.outcome.err.resize(header.errSize);
    if (!ReadAll(fd, received.outcome.out.data(), received.outcome.out.size()) ||
        !ReadAll(fd, received.outcome.err.data(), received.outcome.err.size()))
        return std::nullopt;
    return received;
}

// A run of consecutive items handed to one worker; none (count 0) tells it to stop.
struct Chunk {
    uint32_t first = 0;
    uint32_t count = 0;
};

// Outcomes go back in batches of this many (or at the end of a chunk), so
// that the parent wakes once for several small items.
constexpr uint32_t kBatchItems = 16;
constexpr size_t kBatchBytes = size_t{1} << 16;

// The loop of a worker: take a chunk, send the outcomes of its items in
// batches, until told to stop.
[[noreturn]] void ServeItems(const Job& job, int tasks, int results) {
    Chunk chunk;
    while (ReadAll(tasks, &chunk, sizeof chunk) && chunk.count > 0) {
        std::string batch;
        uint32_t batched = 0;
        for (uint32_t index = chunk.first; index < chunk.first + chunk.count; ++index) {
            size_t header = batch.size();
            AppendOutcome(batch, index, RunOne(job, index));
            bool lastOfChunk = index + 1 == chunk.first + chunk.count;
            if (++batched < kBatchItems && batch.size() < kBatchBytes && !lastOfChunk) continue;
            if (!SendBatch(results, batch, header)) ::_exit(0);
            batched = 0;
        }
    }
    ::_exit(0);
}

struct Worker {
    pid_t pid = -1;
    int tasks = -1;    // items to the worker
    int results = -1;  // outcomes from it
    Chunk busyWith;         // the items handed to it
    uint32_t done = 0;      // how many of them it has answered
    bool retired = false;   // told to stop
};

void CloseEnds(Worker& worker) {
    ::close(worker.tasks);
    ::close(worker.results);
    worker.tasks = worker.results = -1;
}

// others: the workers started before, whose pipe ends the new one must not hold.
Worker StartWorker(const Job& job, std::vector<Worker>& others) {
    int down[2], up[2];
    if (::pipe(down) != 0) PoolFailure("cannot create a pipe");
    if (::pipe(up) != 0) {
        ::close(down[0]);
        ::close(down[1]);
        PoolFailure("cannot create a pipe");
    }
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) PoolFailure("cannot start a worker process");
    if (pid == 0) {
        for (Worker& other : others)
            if (other.tasks >= 0) CloseEnds(other);
        ::close(down[1]);
        ::close(up[0]);
        ServeItems(job, down[0], up[1]);
    }
    ::close(down[0]);
    ::close(up[1]);
    return Worker{pid, down[1], up[0], Chunk{}, 0, false};
}

void StopWorker(Worker& worker) {
    CloseEnds(worker);
    int status;
    while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker.pid = -1;
}

std::string DeathOf(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) return "the worker process died of signal " + std::to_string(WTERMSIG(status));
    return "the worker process stopped before finishing";
}

constexpr size_t kLargestChunk = 64;

// Hands out items, gathers outcomes and prints them in input order.
class Pool {
public:
    Pool(size_t count, int workers, const Job& job, const std::function<std::string(size_t)>& nameOf,
         const Finish& finish, const Watch& watch)
        : job_(job), nameOf_(nameOf), finish_(finish), watch_(watch), outcomes_(count) {
        size_t started = std::min(count, static_cast<size_t>(workers));
        workers_.reserve(started);
        for (size_t k = 0; k < started; ++k) workers_.push_back(StartWorker(job, workers_));
    }
    ~Pool() {
        for (Worker& worker : workers_)
            if (worker.pid > 0) StopWorker(worker);
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    bool Run() {
        for (Worker& worker : workers_) Assign(worker);
        while (printed_ < outcomes_.size()) {
            std::vector<pollfd> fds;
            std::vector<Worker*> polled;
            for (Worker& worker : workers_) {
                if (worker.retired) continue;
                fds.push_back(pollfd{worker.results, POLLIN, 0});
                polled.push_back(&worker);
            }
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR) continue;
                PoolFailure("cannot wait for the workers");
            }
            for (size_t k = 0; k < fds.size(); ++k)
                if (fds[k].revents != 0) Collect(*polled[k]);
            PrintReady();
        }
        return !anyFailed_;
    }

private:
    // Chunks shrink as the items run out, so that the workers finish together.
    Chunk NextChunk() {
        if (!returned_.empty()) {
            Chunk chunk = returned_.back();
            returned_.pop_back();
            return chunk;
        }
        size_t left = outcomes_.size() - next_;
        size_t size = std::clamp<size_t>(left / (4 * workers_.size()), 1, kLargestChunk);
        Chunk chunk{static_cast<uint32_t>(next_), static_cast<uint32_t>(std::min(size, left))};
        next_ += chunk.count;
        return chunk;
    }

    // The next chunk, or the order to stop when none is left.
    void Assign(Worker& worker) {
        Chunk chunk = next_ < outcomes_.size() || !returned_.empty() ? NextChunk() : Chunk{};
        worker.busyWith = Chunk{};
        worker.done = 0;
        if (!WriteAll(worker.tasks, &chunk, sizeof chunk)) {
            if (chunk.count > 0) returned_.push_back(chunk);  // dead: poll will tell
            return;
        }
        worker.busyWith = chunk;
        worker.retired = chunk.count == 0;
    }

    // Takes one batch of outcomes; when the worker has died instead, the
    // items of its chunk not yet answered go back one by one (which of them
    // it died on is not known), unless it was on a single item, which fails.
    void Collect(Worker& worker) {
        Chunk& chunk = worker.busyWith;
        for (;;) {
            std::optional<Received> received = ReceiveOutcome(worker.results);
            if (!received || worker.done >= chunk.count || received->index != chunk.first + worker.done) break;
            outcomes_[received->index] = std::move(received->outcome);
            if (++worker.done == chunk.count) Assign(worker);
            if (!received->moreSent) return;
        }
        CloseEnds(worker);
        std::string cause = DeathOf(worker.pid);
        uint32_t left = chunk.count - std::min(worker.done, chunk.count);
        uint32_t next = chunk.first + worker.done;
        if (left == 1 && chunk.count == 1) {
            outcomes_[next] = Outcome{"", "ovilen: " + nameOf_(next) + ": " + cause + "\n", true};
        } else {
            for (uint32_t k = 0; k < left; ++k) returned_.push_back(Chunk{next + left - 1 - k, 1});
        }
        worker = StartWorker(job_, workers_);
        Assign(worker);
    }

    void PrintReady() {
        while (printed_ < outcomes_.size() && outcomes_[printed_]) {
            PrintOutcome(*outcomes_[printed_], printed_, finish_, watch_);
            anyFailed_ = anyFailed_ || outcomes_[printed_]->failed;
            outcomes_[printed_].reset();
            ++printed_;
        }
        std::fflush(stdout);
    }

    const Job& job_;
    const std::function<std::string(size_t)>& nameOf_;
    const Finish& finish_;
    const Watch& watch_;
    std::vector<std::optional<Outcome>> outcomes_;
    std::vector<Worker> workers_;
    std::vector<Chunk> returned_;  // items of dead workers' chunks, not yet run
    size_t next_ = 0;
    size_t printed_ = 0;
    bool anyFailed_ = false;
};

}  // namespace

int ParseJobs(const ParsedArguments& arguments) {
    if (auto value = arguments.Value("jobs")) {
        char* end = nullptr;
        errno = 0;
        long jobs = std::strtol(value->c_str(), &end, 10);
        if (value->empty() || *end != '\0' || errno != 0 || jobs < 1 || jobs > 1024)
            throw UsageError("--jobs takes a number of processes from 1 to 1024, not '" + *value + "'");
        return static_cast<int>(jobs);
    }
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
    return 1;
}

std::string JobsOptionHelp() {
    return "  --jobs N         run N worker processes, output in input order (default: the cores)\n";
}

bool RunJobs(size_t count, int workers, const Job& job, const std::function<std::string(size_t)>& nameOf,
             const Finish& finish, const Watch& watch) {
    if (workers <= 1 || count <= 1) {
        bool allDone = true;
        for (size_t i = 0; i < count; ++i) {
            Outcome outcome = RunOne(job, i);
            PrintOutcome(outcome, i, finish, watch);
            allDone = allDone && !outcome.failed;
        }
        std::fflush(stdout);
        return allDone;
    }
    // A worker that dies mid-write must not end the pool.
    std::signal(SIGPIPE, SIG_IGN);
    Pool pool(count, workers, job, nameOf, finish, watch);
    return pool.Run();
}
