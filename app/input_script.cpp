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
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> seconds;
    return !in.fail() && in.eof() && std::isfinite(seconds) && seconds >= 0;
}
}  // namespace

std::optional<std::vector<ScriptCommand>> ParseInputScript(const std::string& text, const std::string& fileName,
                                                           std::string& error) {
    std::vector<ScriptCommand> commands;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = fmt::format("{}:{}: {}", fileName, number, what);
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string timeText, verb, argument, extra;
        if (!(words >> timeText) || timeText[0] == '#') continue;
        ScriptCommand c;
        c.line = number;
        if (!ParseSeconds(timeText, c.time)) return fail(fmt::format("'{}' is not a time in seconds", timeText));
        if (!(words >> verb)) return fail("a command is missing after the time");
        words >> argument;
        if (verb == "button") {
            // Object names may hold spaces: the rest of the line is the name.
            std::string rest;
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
    std::stable_sort(commands.begin(), commands.end(),
                     [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
    return commands;
}

std::optional<std::vector<ScriptCommand>> LoadInputScript(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = fmt::format("{}: cannot read the input script", path);
        return std::nullopt;
    }
    std::stringstream buffer;
    buffer << file.rdbuf();
    return ParseInputScript(buffer.str(), path, error);
}

}  // namespace app
