// The settings reader on arbitrary settings.json files. What must hold for every file:
// - a JSON object of 32-bit integers loads as exactly those values and is left as it is;
// - anything else is set aside byte for byte as settings.json.corrupt-<time>, the store keeps exactly the
//   object's integer entries (none when the file is not an object), and the file written in its place
//   reads back as those values.
// The store is made in its synchronous mode so no writer thread outlives an input. Files live in a folder
// of this process, on /dev/shm where there is one: the set-aside file is synced, and a disk would make
// every damaged input cost milliseconds.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <system_error>

#include "platform/core/log.h"
#include "platform/services/settings.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Values = std::map<std::string, int, std::less<>>;

namespace {

fs::path folder;

[[noreturn]] void Broken(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// What a sound reader keeps of a file: its integer entries, and whether that is the whole file.
Values Expected(std::string_view text, bool& whole) {
    Values kept;
    whole = false;
    Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return kept;
    whole = true;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const Json& v = it.value();
        bool fits = v.is_number_unsigned()  ? v.get<uint64_t>() <= uint64_t{std::numeric_limits<int32_t>::max()}
                    : v.is_number_integer() ? v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                                  v.get<int64_t>() <= std::numeric_limits<int32_t>::max()
                                            : false;
        if (fits)
            kept[it.key()] = static_cast<int>(v.get<int64_t>());
        else
            whole = false;
    }
    return kept;
}

void Cleanup() {
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::Log::SetConsoleEnabled(false);
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    folder = base / ("flipcrowd-fuzz-settings-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::atexit(Cleanup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fs::path file = folder / "settings.json";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove(entry.path(), ec);
    WriteAll(file, text);

    bool whole = false;
    const Values expected = Expected(text, whole);
    {
        platform::SettingsStore store(file, platform::WriteMode::Synchronous);
        if (store.Values() != expected) Broken("the store did not keep exactly the file's integer entries");
    }

    fs::path aside;
    int asideCount = 0;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().filename().string().starts_with("settings.json.corrupt-")) {
            aside = entry.path();
            ++asideCount;
        }
    if (whole) {
        if (asideCount != 0) Broken("a good file was set aside");
        if (ReadAll(file) != text) Broken("a good file was changed");
        return 0;
    }
    if (asideCount != 1) Broken("a damaged file was not set aside exactly once");
    if (ReadAll(aside) != text) Broken("the set-aside copy differs from the damaged file");
    if (expected.empty()) {
        if (fs::exists(file)) Broken("a file with nothing to keep was written back");
        return 0;
    }
    bool rewrittenWhole = false;
    if (Expected(ReadAll(file), rewrittenWhole) != expected || !rewrittenWhole)
        Broken("the file written in place of a damaged one does not read back as the kept values");
    return 0;
}
