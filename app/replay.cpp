// Contents:
//   1. Keys and event lines
//   2. A line's fields
//   3. Writing and saving
//   4. Parsing, line by line
//   5. Loading and applying

#include "app/replay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/enum_names.h"
#include "platform/services/app.h"

namespace app {

namespace {

using nlohmann::ordered_json;
using platform::InputEvent;
using platform::Key;

// ---------------------------------------------------------------------------------------------------
// Event names and event lines

constexpr const char* kFormat = "flipcrowd-replay";

// What a line's "ev" says happened.
enum class Ev { Down, Move, Up, KeyDown, KeyUp, Button, Quit, End };

}  // namespace
}  // namespace app

// The namespaces close around this because a template of platform cannot be specialized from
// inside app. It has to come before the first use of Ev's names below. The texts are the file
// format itself: changing one makes saved replays with the old word unreadable.
template <>
struct platform::EnumNames<app::Ev> {
    static constexpr EnumName<app::Ev> values[] = {{app::Ev::Down, "down"},    {app::Ev::Move, "move"},
                                                   {app::Ev::Up, "up"},        {app::Ev::KeyDown, "key-down"},
                                                   {app::Ev::KeyUp, "key-up"}, {app::Ev::Button, "button"},
                                                   {app::Ev::Quit, "quit"},    {app::Ev::End, "end"}};
};

namespace app {
namespace {

// "a, b or c": the names a field may take, for its error message.
template <class E>
std::string Expected() {
    std::string list;
    const auto& values = platform::EnumNames<E>::values;
    const size_t n = std::size(values);
    // Each name brings its own separator: of three names the first gets none, the second a comma
    // and the last " or ", and a single name stands alone.
    for (size_t i = 0; i < n; ++i)
        list += fmt::format("{}{}", i == 0 ? "" : i + 1 == n ? " or " : ", ", values[i].name);
    return list;
}

Ev EvOf(InputEvent::Kind kind) {
    switch (kind) {
        case InputEvent::Kind::TouchDown:
            return Ev::Down;
        case InputEvent::Kind::TouchMove:
            return Ev::Move;
        case InputEvent::Kind::TouchUp:
            return Ev::Up;
        case InputEvent::Kind::KeyDown:
            return Ev::KeyDown;
        case InputEvent::Kind::KeyUp:
            return Ev::KeyUp;
    }
    return Ev::Down;
}

// The writing half of ReadEvent: the field names and the fields each kind carries must agree with
// what is read there.
ordered_json EventLine(const ReplayEvent& e) {
    using platform::EnumNameOf;
    // The ordered kind of JSON keeps fields as they are added, so each event line begins with its
    // frame.
    ordered_json line;
    line["frame"] = e.frame;
    switch (e.kind) {
        case ReplayEvent::Kind::Quit:
            line["ev"] = EnumNameOf(Ev::Quit);
            break;
        case ReplayEvent::Kind::Button:
            line["ev"] = EnumNameOf(Ev::Button);
            line["object"] = e.object;
            line["line"] = e.line;
            break;
        case ReplayEvent::Kind::Input:
            line["ev"] = EnumNameOf(EvOf(e.input.kind));
            if (e.input.kind == InputEvent::Kind::KeyDown || e.input.kind == InputEvent::Kind::KeyUp) {
                line["key"] = EnumNameOf(e.input.key, "up");
            } else {
                // As doubles: every float is one, and the shortest text of a double reads back to it.
                line["x"] = static_cast<double>(e.input.position.x);
                line["y"] = static_cast<double>(e.input.position.y);
            }
            break;
    }
    return line;
}

// ---------------------------------------------------------------------------------------------------
// A line's fields

// Reads the fields of one line; each getter records the first fault it finds.
class Fields {
public:
    // Keeps a reference to the line, not a copy, so the parsed line must outlive this object.
    explicit Fields(const ordered_json& line) : line_(line) {}
    const std::string& error() const { return error_; }

    // A missing or bad field gives `min`, so the caller can read on with a value in range and look
    // at error() once at the end.
    long Whole(const char* key, long min, long max) {
        const ordered_json* v = Find(key);
        if (!v) return min;
        // The type is tested before the value is taken. 60 passes as a whole number, while 60.0 is
        // a float in JSON and is refused.
        if (!v->is_number_integer() || v->get<long long>() < min || v->get<long long>() > max) {
            Fail(fmt::format("'{}' must be a whole number from {} to {}", key, min, max));
            return min;
        }
        return static_cast<long>(v->get<long long>());
    }
    double Number(const char* key) {
        const ordered_json* v = Find(key);
        if (!v) return 0.0;
        // Whole numbers count too: "x":270 reads as 270.0.
        if (!v->is_number() || !std::isfinite(v->get<double>())) {
            Fail(fmt::format("'{}' must be a number", key));
            return 0.0;
        }
        return v->get<double>();
    }
    // An empty text can be a real value or the sign of a fault; only error() tells them apart.
    std::string Text(const char* key, bool optional = false) {
        const ordered_json* v = Find(key, optional);
        if (!v) return "";
        if (!v->is_string()) {
            Fail(fmt::format("'{}' must be a text", key));
            return "";
        }
        return v->get<std::string>();
    }
    // The pointer leads into the line itself and is null when the field is absent. An absent field
    // is a fault unless it is optional.
    const ordered_json* Find(const char* key, bool optional = false) {
        auto it = line_.find(key);
        if (it == line_.end()) {
            if (!optional) Fail(fmt::format("'{}' is missing", key));
            return nullptr;
        }
        return &*it;
    }
    void Fail(const std::string& what) {
        // Only the first fault is kept, so one that merely follows from a fallback value cannot
        // hide its cause.
        if (error_.empty()) error_ = what;
    }

private:
    const ordered_json& line_;
    std::string error_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Writing and saving

std::string WriteReplay(const Replay& r) {
    ordered_json header;
    header["format"] = kFormat;
    header["version"] = Replay::kVersion;
    header["seed"] = r.seed;
    header["fps"] = r.fps;
    header["seconds"] = r.seconds;
    // Two numbers make an array here; a pair that began with a text could be taken for a key and
    // its value.
    header["screen"] = {r.width, r.height};
    header["scene"] = r.scene;
    header["content"] = r.content;
    header["platform"] = r.platform;
    // Made even when there are no settings: the reader insists on the field, and the loop alone
    // would never create it.
    header["settings"] = ordered_json::object();
    for (auto& [key, value] : r.settings) header["settings"][key] = value;
    // Left out when false, which is how ReadHeader takes its absence.
    if (r.checks) header["checks"] = true;
    // Object names and settings keys are outside text: bad bytes are replaced rather than thrown on.
    auto dump = [](const ordered_json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); };
    // The dump has no indentation and escapes line breaks inside texts, so each object stays on
    // one line and the parser can split the file at line ends.
    std::string out = dump(header) + "\n";
    for (const ReplayEvent& e : r.events) out += dump(EventLine(e)) + "\n";
    // The end line carries the frame count and proves the file whole; a text cut before it is
    // refused by ReplayParser::Finish.
    out += dump(ordered_json{{"ev", platform::EnumNameOf(Ev::End)}, {"frames", r.frames}}) + "\n";
    return out;
}

bool SaveReplay(const std::string& path, const Replay& replay, std::string& error) {
    // Binary mode keeps the line ends as written on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << WriteReplay(replay);
    // Flushed before the check, so that a full disk shows up here; an error met only when the
    // destructor closes the file would go unseen. A failed open ends at the same check, since
    // writing to a failed stream does nothing.
    out.flush();
    if (!out) {
        error = fmt::format("{}: cannot write the replay file", path);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Parsing, line by line

namespace {

// The limit of int also fits a long on platforms where long has 32 bits.
constexpr long kMaxFrame = std::numeric_limits<int>::max();

void ReadScreen(Fields& f, Replay& r) {
    const ordered_json* screen = f.Find("screen");
    if (!screen) return;
    // The order matters: the array and its size are checked before indexing, and each type before
    // its value is read. [540,960] passes; [540], [540.5,960] and [0,960] do not.
    if (!screen->is_array() || screen->size() != 2 || !(*screen)[0].is_number_integer() ||
        !(*screen)[1].is_number_integer() || (*screen)[0].get<long long>() < 1 || (*screen)[1].get<long long>() < 1 ||
        (*screen)[0].get<long long>() > 8192 || (*screen)[1].get<long long>() > 8192) {
        f.Fail("'screen' must be [width, height] in pixels, each 1 to 8192");
        return;
    }
    r.width = (*screen)[0].get<int>();
    r.height = (*screen)[1].get<int>();
}

void ReadSettings(Fields& f, Replay& r) {
    const ordered_json* settings = f.Find("settings");
    if (!settings) return;
    if (!settings->is_object()) f.Fail("'settings' must be an object of whole numbers");
    // The object test is repeated in the condition because the iterator has a key only for an
    // object; anything else has had its fault recorded and skips the loop.
    for (auto it = settings->begin(); settings->is_object() && it != settings->end(); ++it) {
        const auto& v = it.value();
        if (!v.is_number_integer() || v.get<long long>() < std::numeric_limits<int>::min() ||
            v.get<long long>() > std::numeric_limits<int>::max()) {
            f.Fail(fmt::format("the setting '{}' must be a 32-bit whole number", it.key()));
            // Settings read before the bad one stay in `r`, but the recorded fault makes
            // ParseReplay return no replay at all.
            break;
        }
        r.settings[it.key()] = v.get<int>();
    }
}

// The first line; empty when it reads, else what is wrong with it.
std::string ReadHeader(Fields& f, Replay& r) {
    // Checked first and on its own, so a file of another sort is called that instead of being
    // blamed for some missing field.
    if (f.Text("format") != kFormat) return "not a flipcrowd replay (its first line must name the format)";
    const long version = f.Whole("version", 0, 1000);
    // Judged before the remaining fields, which another version might not share. When the version
    // itself is missing or malformed, the 0 that Whole returns is not reported as a version; the
    // getter's own message comes out at the end.
    if (f.error().empty() && version != Replay::kVersion)
        return fmt::format("replay version {} is not known here (this build reads version {})", version,
                           Replay::kVersion);
    r.seed = static_cast<uint32_t>(f.Whole("seed", 0, std::numeric_limits<uint32_t>::max()));
    // At least 1, because ApplyReplay divides by it.
    r.fps = static_cast<int>(f.Whole("fps", 1, 1000));
    r.seconds = f.Number("seconds");
    if (f.error().empty() && (r.seconds < 0 || r.seconds > 24.0 * 3600.0)) f.Fail("'seconds' must be from 0 to 86400");
    ReadScreen(f, r);
    r.scene = f.Text("scene");
    r.content = f.Text("content");
    r.platform = f.Text("platform");
    ReadSettings(f, r);
    if (const ordered_json* checks = f.Find("checks", true)) {
        if (!checks->is_boolean())
            f.Fail("'checks' must be true or false");
        else
            r.checks = checks->get<bool>();
    }
    return f.error();
}

void ReadKey(Fields& f, ReplayEvent& e) {
    const std::string key = f.Text("key");
    const std::optional<Key> known = platform::EnumValueOf<Key>(key);
    if (known) e.input.key = *known;
    // A missing or non-text "key" keeps its own message; the list of names is given only for a
    // text that matches no key.
    if (f.error().empty() && !known) f.Fail(fmt::format("unknown key '{}' (expected {})", key, Expected<Key>()));
}

// An event line of kind `ev` (not the end line).
void ReadEvent(Fields& f, Ev ev, ReplayEvent& e) {
    // `e` arrives newly made, with kind Input, so the touch and key cases leave e.kind alone while
    // Button and Quit must set it.
    e.frame = f.Whole("frame", 1, kMaxFrame);
    switch (ev) {
        case Ev::Down:
        case Ev::Move:
        case Ev::Up:
            e.input.kind = ev == Ev::Down   ? InputEvent::Kind::TouchDown
                           : ev == Ev::Move ? InputEvent::Kind::TouchMove
                                            : InputEvent::Kind::TouchUp;
            // Narrowing to float loses nothing for positions EventLine wrote, since they were
            // floats before they were widened.
            e.input.position = {static_cast<float>(f.Number("x")), static_cast<float>(f.Number("y"))};
            break;
        case Ev::KeyDown:
        case Ev::KeyUp:
            e.input.kind = ev == Ev::KeyDown ? InputEvent::Kind::KeyDown : InputEvent::Kind::KeyUp;
            ReadKey(f, e);
            break;
        case Ev::Button:
            e.kind = ReplayEvent::Kind::Button;
            e.object = f.Text("object");
            // Required even for a press that came from no script line; such a press carries 0.
            e.line = static_cast<int>(f.Whole("line", 0, std::numeric_limits<int>::max()));
            if (f.error().empty() && e.object.empty()) f.Fail("'object' must name the button's object");
            break;
        case Ev::Quit:
            e.kind = ReplayEvent::Kind::Quit;
            break;
        // ReplayParser::Line hands the end line to End, so this case only completes the switch.
        case Ev::End:
            break;
    }
}

// Reads a replay line by line, keeping the number of the line at fault for the message.
class ReplayParser {
public:
    // Empty when the line reads.
    std::string Line(const std::string& raw) {
        // The parser moves one way: header, events, end. Blank lines never get here, so they may
        // still follow the end line.
        if (ended_) return "nothing may follow the end line";
        // The last argument turns exceptions off: broken JSON comes back as a discarded value.
        const auto line = ordered_json::parse(raw, nullptr, false);
        if (line.is_discarded()) return "not a JSON line (the file may have been cut short)";
        if (!line.is_object()) return "each line must be a JSON object";
        Fields f(line);
        if (!header_) {
            header_ = true;
            return ReadHeader(f, replay_);
        }
        const std::string ev = f.Text("ev");
        if (!f.error().empty()) return f.error();
        const std::optional<Ev> kind = platform::EnumValueOf<Ev>(ev);
        if (!kind) return fmt::format("unknown event '{}' (expected {})", ev, Expected<Ev>());
        return *kind == Ev::End ? End(f) : Event(f, *kind);
    }

    // Empty when the whole file was a replay.
    std::string Finish(int& number) const {
        if (!header_) {
            number = std::max(number, 1);
            return "empty: a replay starts with its header line";
        }
        if (!ended_) {
            ++number;
            return "the end line is missing: the file was cut short, or the recorded run did not finish";
        }
        return "";
    }

    Replay& replay() { return replay_; }

private:
    std::string End(Fields& f) {
        replay_.frames = f.Whole("frames", 0, kMaxFrame);
        if (!f.error().empty()) return f.error();
        // Events are in frame order, so checking the last one covers them all. One frame past the
        // end is allowed, as input and a quit are noted before their frame runs: with 900 frames,
        // 901 passes and 902 does not.
        if (!replay_.events.empty() && replay_.events.back().frame > replay_.frames + 1)
            return fmt::format("the run ended after {} frames, before its last event", replay_.frames);
        ended_ = true;
        return "";
    }

    std::string Event(Fields& f, Ev ev) {
        ReplayEvent e;
        ReadEvent(f, ev, e);
        if (!f.error().empty()) return f.error();
        // Equal frames are fine and keep their order in the file. Comparing with the last event
        // alone keeps the whole list sorted, which End relies on.
        if (!replay_.events.empty() && e.frame < replay_.events.back().frame)
            return fmt::format("frame {} comes after frame {}: events must be in frame order", e.frame,
                               replay_.events.back().frame);
        replay_.events.push_back(std::move(e));
        return "";
    }

    Replay replay_;
    bool header_ = false, ended_ = false;
};

}  // namespace

std::optional<Replay> ParseReplay(const std::string& text, const std::string& fileName, std::string& error) {
    ReplayParser parser;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    std::string fault;
    // Stops at the first fault, which leaves `number` on the line to blame.
    while (fault.empty() && std::getline(in, raw)) {
        ++number;
        // For files with Windows line ends: without this, an otherwise blank line would hold a
        // carriage return, pass the blank test below and be refused as broken JSON.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.find_first_not_of(" \t") == std::string::npos) continue;
        fault = parser.Line(raw);
    }
    if (fault.empty()) fault = parser.Finish(number);
    if (!fault.empty()) {
        error = fmt::format("{}:{}: {}", fileName, number, fault);
        return std::nullopt;
    }
    // The accessor returns a reference, so without the move the whole event list would be copied.
    return std::move(parser.replay());
}

// ---------------------------------------------------------------------------------------------------
// Loading and applying

std::optional<Replay> LoadReplay(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = fmt::format("{}: cannot read the replay file", path);
        return std::nullopt;
    }
    std::stringstream buffer;
    // An empty file puts `buffer` in a failed state, but its text is still the empty string, and
    // ParseReplay then reports the file as empty.
    buffer << file.rdbuf();
    return ParseReplay(buffer.str(), path, error);
}

// Fills only what is known before the run; events, frames and checks keep their defaults. A run
// without a seed is noted as seed 0.
Replay ReplayOf(const Options& options, const std::map<std::string, int, std::less<>>& settings) {
    Replay r;
    r.seed = options.seed.value_or(0);
    r.fps = options.fps;
    r.seconds = options.seconds;
    r.width = options.pictureWidth;
    r.height = options.pictureHeight;
    r.scene = options.scene;
    r.content = options.contentDir;
    r.platform = options.platformName;
    // Copied as a range because the two maps have different comparators and so are different
    // types, which cannot be assigned to each other.
    r.settings.insert(settings.begin(), settings.end());
    return r;
}

bool ApplyReplay(const Replay& replay, Options& options, std::string& error) {
    options.seed = replay.seed;
    options.fps = replay.fps;
    // The length comes from the frames that ran, not from the stored seconds: 900 frames at 60 a
    // second give 15. The cast avoids whole-number division, which would turn 100 frames at 60
    // into 1 second instead of about 1.67.
    if (!options.secondsGiven) options.seconds = replay.frames / static_cast<double>(replay.fps);
    options.pictureWidth = replay.width;
    options.pictureHeight = replay.height;
    options.scene = replay.scene;
    options.contentDir = replay.content;
    // Cleared first, so that an empty platform in the replay means the default and not one chosen
    // earlier.
    options.platform.reset();
    if (!replay.platform.empty()) {
        options.platform = platform::Application::ParsePlatform(replay.platform);
        if (!options.platform) {
            error = "unknown platform '" + replay.platform + "'";
            // The options above have already been changed by now, so after a failure the caller
            // should not run with them.
            return false;
        }
    }
    options.platformName = replay.platform;
    // Filled even when the replay has no settings: GameSession takes the mere presence of this
    // value as the order to keep settings in memory, so the player's stored settings are neither
    // read nor written.
    options.startSettings.emplace(replay.settings.begin(), replay.settings.end());
    return true;
}

}  // namespace app
