/*
 * Runs a program to its end with its output in files, reads back what it wrote, and wraps both in
 * a per-test folder under the system's temporary directory. Play builds the headless command line
 * around the settings and input script left in the folder, then goes through Run to RunProgram,
 * which spawns, waits and returns the exit code with both streams. Settings and input therefore
 * have to be written before Play, and the trace read after it. Runs in one folder share its files,
 * which stay until they are overwritten, cleared or removed by the destructor.
 */
#include "support/run_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testsupport {

Exit RunProgram(const std::string& program, const std::vector<std::string>& args, const fs::path& out,
                const fs::path& err, const std::map<std::string, std::string>& env) {
    std::vector<std::string> argStore;
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    // argv holds pointers into argStore's strings, so it is filled once argStore has stopped
    // growing; a reallocation would leave them dangling. envStore and envp follow the same order.
    std::vector<char*> argv;
    for (std::string& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child's environment: ours, with the asked-for names replaced.
    std::vector<std::string> envStore;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view entry(*e);
        const std::string name(entry.substr(0, entry.find('=')));
        // Inherited entries that `env` overrides are left out, so an overridden name isn't passed
        // twice.
        if (!env.count(name)) envStore.emplace_back(entry);
    }
    for (const auto& [name, value] : env) envStore.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    Exit result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With /dev/null as stdin, a child that reads it gets end of file instead of waiting on the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number rather than setting errno; `code` stays -1.
    if (spawned != 0) {
        result.err = "could not start " + program + ": " + std::strerror(spawned);
        return result;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.err = std::string("could not wait for ") + program + ": " + std::strerror(errno);
            return result;
        }
    }
    // A program that exits with 3 gives 3; one killed by signal 11 gives 128 + 11 = 139.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

const char* BinaryPath() { return FLIPCROWD_BINARY; }

fs::path ContentDir() { return fs::path(FLIPCROWD_SOURCE_DIR) / "content"; }

fs::path DemoScript(std::string_view name) { return ContentDir() / "demo" / name; }

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, std::string_view text) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::vector<json> ReadTrace(const fs::path& path) {
    std::vector<json> events;
    std::ifstream in(path);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Parsing without exceptions marks a bad line as discarded; the failure is recorded and
        // reading goes on, so later events still come back.
        json e = json::parse(line, nullptr, false);
        if (e.is_discarded()) {
            ADD_FAILURE() << path << " line " << number << " is not JSON: " << line;
            continue;
        }
        events.push_back(std::move(e));
    }
    return events;
}

std::vector<json> EventsOf(const std::vector<json>& trace, std::string_view ev) {
    std::vector<json> out;
    for (const json& e : trace)
        if (e.value("ev", "") == ev) out.push_back(e);
    return out;
}

// The result points into `trace` and is good as long as that vector lives unchanged. An empty
// `match` accepts the first event of that name.
const json* FindEvent(const std::vector<json>& trace, std::string_view ev, const json& match) {
    for (const json& e : trace) {
        if (e.value("ev", "") != ev) continue;
        // contains() is asked first because operator[] on a const object requires the key to
        // exist.
        bool all = true;
        for (auto it = match.begin(); it != match.end() && all; ++it) all = e.contains(it.key()) && e[it.key()] == *it;
        if (all) return &e;
    }
    return nullptr;
}

std::string FirstEndState(const std::vector<json>& trace) {
    for (const json& e : trace) {
        if (e.value("ev", "") != "state") continue;
        const std::string state = e.value("state", "");
        if (state == "Completed" || state == "Failed") return state;
    }
    return "never";
}

RunFolder::RunFolder(std::string_view tag) {
    std::string name = "flipcrowd-" + std::string(tag);
    // Outside a running test there is no test info, and the name is just the tag and process id.
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
        name += std::string("-") + info->test_suite_name() + "-" + info->name();
    }
    for (char& c : name)
        if (c == '/') c = '_';  // parameterised tests' names hold slashes
    dir_ = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder from an earlier run may carry the same name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

RunFolder::~RunFolder() {
    std::error_code ignored;  // a destructor must not throw; a folder left behind is only clutter
    fs::remove_all(dir_, ignored);
}

void RunFolder::Clear() {
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

void RunFolder::WriteSettings(const json& settings, const fs::path& data) { WriteSettingsText(settings.dump(), data); }

void RunFolder::WriteSettingsText(std::string_view text, const fs::path& data) {
    WriteFile(dir_ / data / "settings.json", text);
}

fs::path RunFolder::CopyContent(const fs::path& rel) {
    const fs::path to = dir_ / rel;
    // Clearing first keeps files from an older copy out of this one. Just the parent is made next,
    // since the recursive copy creates `to` itself.
    fs::remove_all(to);
    fs::create_directories(to.parent_path());
    fs::copy(ContentDir(), to, fs::copy_options::recursive);
    return to;
}

fs::path RunFolder::WriteInput(std::string_view script, const fs::path& rel) { return Write(rel, script); }

// `rel` has to be relative: joining an absolute path to dir_ would drop dir_.
fs::path RunFolder::Write(const fs::path& rel, std::string_view text) {
    WriteFile(dir_ / rel, text);
    return dir_ / rel;
}

std::string RunFolder::Read(const fs::path& rel) const { return ReadFile(dir_ / rel); }

Exit RunFolder::Run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env) const {
    return RunProgram(BinaryPath(), args, dir_ / "stdout", dir_ / "stderr", env);
}

Exit RunFolder::Play(double seconds, const std::vector<std::string>& extra) const {
    fs::create_directories(dir_ / "data");
    std::ostringstream secs;
    secs << seconds;
    std::vector<std::string> args = {"--headless", "--data-dir", (dir_ / "data").string()};
    // A script from an earlier Play is used again unless Clear or a new WriteInput came between.
    if (fs::exists(dir_ / "input.txt")) {
        args.push_back("--input");
        args.push_back((dir_ / "input.txt").string());
    }
    args.insert(args.end(), {"--trace", (dir_ / "trace.jsonl").string(), "--seconds", secs.str()});
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
}

std::vector<json> RunFolder::Trace(const fs::path& rel) const { return ReadTrace(dir_ / rel); }

}  // namespace testsupport
