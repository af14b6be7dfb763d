// The trace writer's text on arbitrary strings. The input is split at NUL bytes: an event name, then key
// and value pairs; the values also go in once more inside a list and a nested object, since fields nest.
// What must hold: nothing throws, the text is one line of JSON that parses, and every string that was
// valid UTF-8 reads back exactly; one that was not still reads back as a string (valid UTF-8, as the
// parser checks: each bad byte is written as U+FFFD).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/trace.h"

namespace {

using Json = nlohmann::json;

[[noreturn]] void Broken(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// Strict UTF-8 as JSON needs it: shortest forms only, no surrogates, nothing past U+10FFFF.
bool ValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        size_t n;
        uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            n = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            n = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            n = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = cp << 6 | (c & 0x3F);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// A string as it went in against what came back: equal when it was valid, a string either way.
void Compare(const std::string& in, const nlohmann::ordered_json& out, const char* where) {
    if (!out.is_string()) Broken("a string came back as something else", where);
    if (ValidUtf8(in) && out.get_ref<const std::string&>() != in) Broken("valid UTF-8 came back changed", where);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    const std::string& ev = parts[0];
    // The fields, later keys winning as they do in a JSON object; the line's own keys come first and are
    // not the caller's to set.
    std::map<std::string, std::string> fields;
    Json object = Json::object(), list = Json::array(), nested = Json::object();
    for (size_t i = 1; i + 1 < parts.size(); i += 2) {
        const std::string &key = parts[i], &value = parts[i + 1];
        if (key == "t" || key == "frame" || key == "ev" || key == "list" || key == "nested") continue;
        fields[key] = value;
        object[key] = value;
        list.push_back(value);
        nested[key] = value;
    }
    object["list"] = list;
    object["nested"] = Json::object({{"inner", nested}});

    std::vector<std::string> lines;
    platform::Trace::SetSink([&](const platform::Trace::Line& line) { lines.push_back(platform::Trace::Text(line)); });
    platform::Trace::Emit(ev, object);
    platform::Trace::SetSink(nullptr);
    if (lines.size() != 1) Broken("one Emit did not give one line");
    const std::string& text = lines[0];
    if (text.find('\n') != std::string::npos || text.find('\r') != std::string::npos)
        Broken("a trace line that spans lines", text);

    // Parsed in order: the line's own keys must come first.
    const auto back = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (back.is_discarded() || !back.is_object()) Broken("a trace line that does not parse", text);
    auto it = back.begin();
    if (it == back.end() || it.key() != "t" || !(++it != back.end() && it.key() == "frame") ||
        !(++it != back.end() && it.key() == "ev"))
        Broken("a trace line that does not start with t, frame and ev", text);
    Compare(ev, back.at("ev"), "ev");

    // Keys that were valid UTF-8 are found under the same name; a bad key comes back as another, valid one,
    // which may be one of the valid keys too (that line then holds the key twice, and either may win).
    bool badKey = false;
    for (const auto& [key, value] : fields) badKey = badKey || !ValidUtf8(key);
    if (!back.contains("list") || !back.contains("nested") || !back.at("nested").contains("inner"))
        Broken("nested fields went missing", text);
    const auto& backList = back.at("list");
    const auto& backNested = back.at("nested").at("inner");
    if (!backList.is_array() || !backNested.is_object()) Broken("nested fields lost their shape", text);
    for (const auto& [key, value] : fields) {
        if (badKey) break;
        if (!back.contains(key) || !backNested.contains(key)) Broken("a valid key went missing", key);
        Compare(value, back.at(key), "field");
        Compare(value, backNested.at(key), "nested field");
    }
    if (backList.size() != list.size()) Broken("a list changed length", text);
    for (size_t i = 0; i < list.size(); ++i) Compare(list[i].get_ref<const std::string&>(), backList[i], "list item");
    return 0;
}
