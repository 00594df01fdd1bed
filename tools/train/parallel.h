// Runs body(i) for i in [0, count) on a few threads. Every i is computed
// by exactly one call, so results that each i writes on its own are the
// same whatever the number of threads.
#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

template <typename Body>
void ParallelFor(int64_t count, int32_t threads, Body body) {
    std::atomic<int64_t> next{0};
    std::exception_ptr failure;
    std::mutex failing;
    auto worker = [&]() {
        try {
            for (int64_t i = next++; i < count; i = next++) body(i);
        } catch (...) {
            std::lock_guard<std::mutex> lock(failing);
            if (!failure) failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> pool;
    for (int32_t t = 0; t < std::max(1, threads); ++t) pool.emplace_back(worker);
    for (std::thread& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
}
