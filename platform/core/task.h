// BackgroundTask: run one job off the main thread, where threads exist.
//
// Contract: Start runs `job` on a new thread and returns at once; where threads are unavailable (the
// web build) or none can be started, it runs the job to completion inside Start. Done() is safe to poll from the
// owner's thread; Wait() blocks until the job has finished. The destructor waits, so a job never outlives its task.
#pragma once

#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

namespace platform {

#if defined(FLIPCROWD_NO_THREADS)
inline constexpr bool kHasThreads = false;
#else
inline constexpr bool kHasThreads = true;
#endif

class BackgroundTask {
public:
    BackgroundTask() = default;
    ~BackgroundTask() { Wait(); }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    void Start(std::function<void()> job) {
        Wait();
        done_ = false;
        if constexpr (kHasThreads) {
            try {
                thread_ = std::thread([this, job] {
                    job();
                    done_ = true;
                });
                return;
            } catch (const std::system_error&) {
                // No thread to be had (resource limits): do the job here rather than never.
            }
            job();
            done_ = true;
        } else {
            job();
            done_ = true;
        }
    }
    bool Done() const { return done_; }
    void Wait() {
        if constexpr (kHasThreads) {
            if (thread_.joinable()) thread_.join();
        }
    }

private:
    std::atomic<bool> done_{true};
    std::thread thread_;
};

}  // namespace platform
