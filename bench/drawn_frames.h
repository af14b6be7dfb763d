// Timing drawn frames: each frame is the engine's whole frame plus glFinish, so the driver's work (on
// Mesa's llvmpipe, its rasterizer threads) is inside the figure rather than queued for later. Used by the
// drawing benchmarks; reports the mean, the median and the 95th percentile over the frames of an
// iteration, and the frames a second the mean gives. cpu_ms is the processor time the whole process
// (every thread: ours and the driver's) spent per frame: on a machine busy with other work, wall time
// swells with the waiting while this stays near what the frame costs.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/render/gl.h"

namespace bench {

inline void TimeDrawnFrames(benchmark::State& state, int frames, const std::function<void()>& frame) {
    std::vector<double> ms(static_cast<size_t>(frames));
    std::vector<double> all;
    auto cpuSeconds = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        auto seconds = [](const timeval& t) {
            return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
        };
        return seconds(u.ru_utime) + seconds(u.ru_stime);
    };
    double cpu = 0.0;
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds();
        for (int i = 0; i < frames; ++i) {
            const auto start = std::chrono::steady_clock::now();
            frame();
            glFinish();
            ms[static_cast<size_t>(i)] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        cpu += cpuSeconds() - cpuBefore;
        double total = 0.0;
        for (double m : ms) total += m;
        state.SetIterationTime(total / 1000.0);
        all.insert(all.end(), ms.begin(), ms.end());
    }
    if (all.empty()) return;
    double total = 0.0;
    for (double m : all) total += m;
    const double mean = total / static_cast<double>(all.size());
    std::sort(all.begin(), all.end());
    state.counters["frames"] = static_cast<double>(all.size());
    state.counters["mean_ms"] = mean;
    state.counters["median_ms"] = all[all.size() / 2];
    state.counters["p95_ms"] = all[std::min(all.size() - 1, all.size() * 95 / 100)];
    state.counters["fps"] = 1000.0 / mean;
    state.counters["cpu_ms"] = 1000.0 * cpu / static_cast<double>(all.size());
}

}  // namespace bench
