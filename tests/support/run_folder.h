// A run of the game in a folder of its own: the folder is made fresh for each test and removed after it,
// holds the stored settings, the input script, an optional copy of the content and whatever the run
// writes, and runs the `flipcrowd` binary from an argument list (no shell, so no path ever needs quoting).
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;
using nlohmann::json;

// How a program ended, and what it printed.
struct Exit {
    int code = -1;    // the exit code; 128 + the signal if a signal ended it; -1 if it never started
    std::string out;  // its stdout
    std::string err;  // its stderr
    bool Ok() const { return code == 0; }
    // Both streams, for a failure message or a search for a line that may go to either.
    std::string Output() const { return out + err; }
};

// Runs `program` with `args` (execvp: no shell), stdout and stderr into the given files, the named
// environment variables set on top of this process's own; waits for it.
Exit RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& out,
                const fs::path& err, const std::map<std::string, std::string>& env = {});

// The game binary this build made.
const char* BinaryPath();
// The source tree's content folder, the one the binary ships with.
fs::path ContentDir();
// A script kept under content/demo.
fs::path DemoScript(std::string_view name);

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, std::string_view text);  // makes the folders it needs

// A trace read back: one JSON event a line. A line that is not JSON fails the test that reads it.
std::vector<json> ReadTrace(const fs::path& path);
std::vector<json> EventsOf(const std::vector<json>& trace, std::string_view ev);
// The first event `ev` whose fields include every one of `match`'s; null if none.
const json* FindEvent(const std::vector<json>& trace, std::string_view ev, const json& match = json::object());
// The state a run first ended in ("Completed" or "Failed"), or "never".
std::string FirstEndState(const std::vector<json>& trace);

class RunFolder {
public:
    // The folder's name carries `tag`, the running test's name and the process id, so parallel test
    // programs (ctest -j) never share one.
    explicit RunFolder(std::string_view tag);
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const fs::path& Path() const { return dir_; }
    fs::path operator/(const fs::path& rel) const { return dir_ / rel; }
    // Empties the folder, so one test can play several runs that start from nothing.
    void Clear();

    // The stored settings a run starts from: `data`/settings.json (`data` is the run's data folder).
    void WriteSettings(const json& settings, const fs::path& data = "data");
    void WriteSettingsText(std::string_view text, const fs::path& data = "data");
    // Copies the shipped content folder into `rel` (for tests that change it); returns the copy's path.
    fs::path CopyContent(const fs::path& rel = "content");
    // The input script, one line each; returns its path.
    fs::path WriteInput(std::string_view script, const fs::path& rel = "input.txt");
    fs::path Write(const fs::path& rel, std::string_view text);
    std::string Read(const fs::path& rel) const;

    // Runs the game binary with `args`; stdout and stderr go to files in the folder and come back in
    // the Exit.
    Exit Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) const;
    // The usual headless play: data folder `data`, the input script (if written), trace into `trace`,
    // for `seconds`; `extra` goes on the end (a seed, say).
    Exit Play(double seconds, const std::vector<std::string>& extra = {}) const;
    // The trace Play wrote.
    std::vector<json> Trace(const fs::path& rel = "trace.jsonl") const;

private:
    fs::path dir_;
};

}  // namespace testsupport
