// A long session's memory: the headless game (the shipped game scene, level 1 with the tutorial done,
// one tap to start, no drawing) writing its trace to a file, for 60 s and for 12,000 s of play. Each run
// is a child process of its own, so the peak resident memory the kernel reports for it (peak_kb) is that
// run's alone; trace_kb is the size of the trace it wrote. Anything kept per trace line, per frame or per
// event shows as a larger peak for the longer run.
//
// BM_SessionMemory/seconds:S: one run per iteration. The target: 12,000 s within 5 % of 60 s.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/options.h"

namespace {

namespace fs = std::filesystem;

void BM_SessionMemory(benchmark::State& state) {
    const std::string seconds = std::to_string(state.range(0));
    const fs::path dir = fs::temp_directory_path() / ("flipcrowd-session-memory-" + std::to_string(getpid()));
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "settings.json") << R"({"Level": 1, "Tutorial": 1})";
    std::ofstream(dir / "in.input") << "0.5 tap\n";
    long peak = 0;
    for (auto _ : state) {
        const pid_t child = fork();
        if (child == 0) {
            std::vector<std::string> args{"flipcrowd",  "--headless",
                                          "--seconds",  seconds,
                                          "--data-dir", (dir / "data").string(),
                                          "--input",    (dir / "in.input").string(),
                                          "--trace",    (dir / "trace.jsonl").string()};
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            app::Options options;
            if (auto exit = app::ParseOptions(static_cast<int>(argv.size()), argv.data(), options)) _exit(*exit);
            _exit(app::RunHeadless(options));
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the headless run failed");
            break;
        }
        peak = usage.ru_maxrss;  // KB on Linux
    }
    state.counters["peak_kb"] = static_cast<double>(peak);
    std::error_code ec;
    state.counters["trace_kb"] = static_cast<double>(fs::file_size(dir / "trace.jsonl", ec)) / 1024.0;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_SessionMemory)->ArgName("seconds")->Arg(60)->Arg(12000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
