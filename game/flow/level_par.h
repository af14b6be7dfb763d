// LevelPar: the par of each level template, the best reward `flipcrowd solve --all --write-par` found from a
// fresh install at upgrade level 0 (score x final tile multiplier), kept in <content>/levels.par.json:
//
//   {"format": "flipcrowd-par", "version": 1, "levels": {"1": 482, "2": 383, "3": 399}}
//
// and the stars a completed level earns against it: the player's score x tile multiplier (the reward
// without the bought reward factor) at half of par or more earns one, at 80 % two, at par or above three.
//
// Contract: Of(n) is the par of template n (1 for the first of the level manager's list), or nothing when
// the file is missing, the template has none, or the file is not one (a warning names it, once per
// content root and file change). The file is read again only when the content root changes.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace game {

class LevelPar {
public:
    static constexpr const char* kFile = "levels.par.json";

    static std::optional<int> Of(int templateNumber);
    // Reads the file now if Of would (the level screen calls it when it loads, so the end of a level
    // reads no file).
    static void Load();
    // 0 to 3; 0 without a par (or a par below 1).
    static int StarsFor(int reward, std::optional<int> par);

    // The file's text as levels -> par; false with `error` when it is not a par file.
    static bool Parse(const std::string& text, std::map<int, int>& out, std::string& error);
};

}  // namespace game
