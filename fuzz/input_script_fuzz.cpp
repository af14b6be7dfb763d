// The input-script parser on arbitrary text. What must hold: it never throws; a refusal names the file
// and line; what it accepts is in time order, with finite times, every command's argument of the shape
// the command takes, and written back out as a script it reads the same again. Each accepted command's
// input events stay on the screen and inside the frames a command may take.
#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/input_script.h"

namespace {

using app::ScriptCommand;

// Aborting is what makes the fuzzer record the input as a crash. Since this never returns, callers
// may use a value right after checking it, as with the reread script below.
[[noreturn]] void Broken(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// The words have to be ones the parser accepts, because the round trip writes its script with them
// as well as the failure messages.
const char* Verb(ScriptCommand::Kind kind) {
    switch (kind) {
        case ScriptCommand::Kind::Tap:
            return "tap";
        case ScriptCommand::Kind::Swipe:
            return "swipe";
        case ScriptCommand::Kind::Key:
            return "key";
        case ScriptCommand::Kind::Button:
            return "button";
        case ScriptCommand::Kind::Quit:
            return "quit";
    }
    return "?";
}

bool IsDirection(const std::string& s) { return s == "up" || s == "down" || s == "left" || s == "right"; }

void CheckEvents(const ScriptCommand& c, int width, int height) {
    const auto events = app::InputEventsFor(c, width, height);
    // A tap or key must give 2 events and a swipe 4; a button or quit must give none.
    size_t want = c.kind == ScriptCommand::Kind::Tap || c.kind == ScriptCommand::Kind::Key ? 2
                  : c.kind == ScriptCommand::Kind::Swipe                                   ? 4
                                                                                           : 0;
    if (events.size() != want) Broken("a command gave the wrong number of input events", Verb(c.kind));
    int last = -1;
    for (const auto& e : events) {
        // Several events may share a frame, but none may go back: frames 0, 0, 1 pass and 0, 2, 1
        // fails. Starting last at -1 lets the first event be on frame 0.
        if (e.frame < last || e.frame < 0 || e.frame > 3) Broken("input events out of frame order", Verb(c.kind));
        last = e.frame;
        const auto p = e.event.position;
        // The finite test is needed because every comparison with NaN is false, so NaN would pass
        // the range checks. The far edges count as on the screen: x = 540 passes at width 540.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || p.x < 0 || p.y < 0 || p.x > static_cast<float>(width) ||
            p.y > static_cast<float>(height))
            Broken("an input event off the screen", Verb(c.kind));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input has no terminating zero and may hold zero bytes, so the length is passed
    // explicitly.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto commands = app::ParseInputScript(text, "fuzz.input", error);
    if (!commands) {
        if (!error.starts_with("fuzz.input:")) Broken("a refusal that names no file and line", error);
        return 0;
    }
    std::string again;
    double previous = 0.0;
    for (const ScriptCommand& c : *commands) {
        if (!std::isfinite(c.time) || c.time < 0) Broken("a time that is not a finite number of seconds");
        // Equal times are allowed; only a step backwards fails.
        if (c.time < previous) Broken("commands out of time order");
        previous = c.time;
        switch (c.kind) {
            case ScriptCommand::Kind::Tap:
            case ScriptCommand::Kind::Quit:
                if (!c.argument.empty()) Broken("an argument on a command that takes none", c.argument);
                break;
            case ScriptCommand::Kind::Swipe:
            case ScriptCommand::Kind::Key:
                if (!IsDirection(c.argument)) Broken("a direction that is not one", c.argument);
                break;
            case ScriptCommand::Kind::Button:
                // The empty test comes first because back() and front() need a character. The
                // casts keep bytes above 127 from reaching isspace as negative values, which is
                // undefined.
                if (c.argument.empty() || std::isspace(static_cast<unsigned char>(c.argument.back())) ||
                    std::isspace(static_cast<unsigned char>(c.argument.front())))
                    Broken("a button name with space around it, or none", c.argument);
                break;
        }
        CheckEvents(c, 540, 960);
        // A one-pixel screen catches positions that only fit a large one.
        CheckEvents(c, 1, 1);
        // With {} fmt writes the shortest decimal that reads back as the same double, so times can
        // be compared exactly below. A command without an argument leaves a trailing space, as in
        // "0.5 tap ", which the parser has to accept.
        again += fmt::format("{} {} {}\n", c.time, Verb(c.kind), c.argument);
    }

    std::string againError;
    const auto reread = app::ParseInputScript(again, "again.input", againError);
    if (!reread) Broken("a script written back from what was read does not read", againError + "\n" + again);
    // Equal sizes also keep the indexing of both lists below in range.
    if (reread->size() != commands->size()) Broken("a script written back reads as another number of commands");
    for (size_t i = 0; i < commands->size(); ++i) {
        const ScriptCommand &a = (*commands)[i], &b = (*reread)[i];
        if (a.time != b.time || a.kind != b.kind || a.argument != b.argument)
            Broken("a script written back reads differently", again);
    }
    return 0;
}
