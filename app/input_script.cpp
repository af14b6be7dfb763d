/*
 * Turns the text of an input script into a time-ordered list of commands, and turns one command
 * into the input events of a finger or key. LoadInputScript reads a file and hands its text to
 * ParseInputScript, which stops at the first bad line, so a caller gets the whole script or only
 * an error. InputEventsFor is a separate, later step that takes one parsed command and the screen
 * size. Nothing is kept between calls.
 */
#include "app/input_script.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <locale>
#include <sstream>

namespace app {

namespace {
bool IsDirection(const std::string& s) { return s == "up" || s == "down" || s == "left" || s == "right"; }

// A plain decimal number of seconds, read the same whatever the user's locale. (std::from_chars would
// do, but the web build's standard library has it for integers only.)
bool ParseSeconds(const std::string& text, double& seconds) {
    // The first character is checked by hand because the stream would also take a leading sign.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> seconds;
    // Reaching the end of the text proves that the number was all of it: 1x reads 1, stops at x
    // and is refused.
    return !in.fail() && in.eof() && std::isfinite(seconds) && seconds >= 0;
}
}  // namespace

std::optional<std::vector<ScriptCommand>> ParseInputScript(const std::string& text, const std::string& fileName,
                                                           std::string& error) {
    std::vector<ScriptCommand> commands;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // number is captured by reference, so the message names the line being read at the moment of
    // the call.
    auto fail = [&](const std::string& what) {
        error = fmt::format("{}:{}: {}", fileName, number, what);
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        // The file is read in binary and getline splits at \n alone, so a Windows line ending
        // leaves its \r here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string timeText, verb, argument, extra;
        // A # counts only at the start of the first word: after a command, as in '1 tap #', it is
        // an argument and the line fails.
        if (!(words >> timeText) || timeText[0] == '#') continue;
        ScriptCommand c;
        c.line = number;
        if (!ParseSeconds(timeText, c.time)) return fail(fmt::format("'{}' is not a time in seconds", timeText));
        if (!(words >> verb)) return fail("a command is missing after the time");
        words >> argument;
        if (verb == "button") {
            // Object names may hold spaces: the rest of the line is the name.
            std::string rest;
            // 'button Retry Button ' gives Retry first, then ' Button ' here with its space, and
            // trimming the end leaves 'Retry Button'.
            std::getline(words, rest);
            argument += rest;
            while (!argument.empty() && std::isspace(static_cast<unsigned char>(argument.back()))) argument.pop_back();
        } else if (words >> extra) {
            return fail(fmt::format("unexpected '{}' after the command", extra));
        }
        if (verb == "tap" || verb == "quit") {
            if (!argument.empty()) return fail(fmt::format("'{}' takes no argument", verb));
            c.kind = verb == "tap" ? ScriptCommand::Kind::Tap : ScriptCommand::Kind::Quit;
        } else if (verb == "swipe" || verb == "key") {
            if (!IsDirection(argument)) return fail(fmt::format("'{}' needs up, down, left or right", verb));
            c.kind = verb == "swipe" ? ScriptCommand::Kind::Swipe : ScriptCommand::Kind::Key;
        } else if (verb == "button") {
            if (argument.empty()) return fail("'button' needs the name of the button's object");
            c.kind = ScriptCommand::Kind::Button;
        } else {
            return fail(fmt::format("unknown command '{}' (expected tap, swipe, key, button or quit)", verb));
        }
        c.argument = argument;
        commands.push_back(c);
    }
    // Stable, so two commands at the same time stay in the order they were written.
    std::stable_sort(commands.begin(), commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
    return commands;
}

std::vector<ScriptInput> InputEventsFor(const ScriptCommand& c, int screenWidth, int screenHeight) {
    using platform::InputEvent;
    using platform::Key;
    // A finger or key stays down this many frames, long enough for every phase to be seen on its own.
    constexpr int kHoldFrames = 3;
    // The flick: 0.15 screen widths, well past the 0.1 a swipe needs, over two moves.
    constexpr float kFlickWidths = 0.15f;
    const glm::vec2 centre(screenWidth * 0.5f, screenHeight * 0.5f);
    std::vector<ScriptInput> out;
    auto touch = [&](int frame, InputEvent::Kind kind, glm::vec2 at) {
        InputEvent e{kind, at};
        out.push_back({frame, e});
    };
    switch (c.kind) {
        case ScriptCommand::Kind::Tap:
            touch(0, InputEvent::Kind::TouchDown, centre);
            touch(kHoldFrames, InputEvent::Kind::TouchUp, centre);
            break;
        case ScriptCommand::Kind::Swipe: {
            glm::vec2 dir(0.0f);
            if (c.argument == "up") dir = {0.0f, -1.0f};
            if (c.argument == "down") dir = {0.0f, 1.0f};
            if (c.argument == "left") dir = {-1.0f, 0.0f};
            if (c.argument == "right") dir = {1.0f, 0.0f};
            // Both axes scale by the width: on a 540x960 screen the flick is 81 pixels, so up goes
            // from y 480 to 439.5, then 399.
            const glm::vec2 flick = dir * (kFlickWidths * static_cast<float>(screenWidth));
            touch(0, InputEvent::Kind::TouchDown, centre);
            touch(1, InputEvent::Kind::TouchMove, centre + flick * 0.5f);
            touch(2, InputEvent::Kind::TouchMove, centre + flick);
            touch(3, InputEvent::Kind::TouchUp, centre + flick);
            break;
        }
        case ScriptCommand::Kind::Key: {
            Key key = Key::Right;
            if (c.argument == "up") key = Key::Up;
            if (c.argument == "down") key = Key::Down;
            if (c.argument == "left") key = Key::Left;
            InputEvent down{InputEvent::Kind::KeyDown};
            down.key = key;
            InputEvent up{InputEvent::Kind::KeyUp};
            up.key = key;
            out.push_back({0, down});
            out.push_back({kHoldFrames, up});
            break;
        }
        // Button and Quit have no finger or key, so the list stays empty and the caller has to act
        // on them itself.
        default:
            break;
    }
    return out;
}

std::optional<std::vector<ScriptCommand>> LoadInputScript(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = fmt::format("{}: cannot read the input script", path);
        return std::nullopt;
    }
    std::stringstream buffer;
    // An empty file sets the fail bit of buffer, but str() is still the empty text, which parses
    // to an empty script and not to an error.
    buffer << file.rdbuf();
    return ParseInputScript(buffer.str(), path, error);
}

}  // namespace app
