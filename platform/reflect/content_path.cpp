/*
 * Decides which content names are acceptable, part by part, and words the message for a refused
 * one.
 */
#include "platform/reflect/content_path.h"

#include <fmt/format.h>

namespace platform {

bool ValidContentName(std::string_view name) {
    if (name.empty()) return false;
    return ForEachPathPart(name, [](std::string_view part) {
        // The character list below lets '.' through, so "." and ".." need their own test; "a//b"
        // fails here on its empty middle part.
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                      c == '-' || c == '.' || c == ' ';
            if (!ok) return false;
        }
        return true;
    });
}

std::string BadContentNameMessage(std::string_view kind, std::string_view name) {
    return fmt::format("\"{}\" is not a valid {} name (letters, digits, '_', '-', '.', ' ', and '/' between folders)",
                       name, kind);
}

}  // namespace platform
