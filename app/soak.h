// The soak: many headless runs in one process, one after another, each from random but legal stored
// settings and with random input chosen every frame from what the screen offers, while the invariant checker
// (app/invariants.h) watches what must always hold. The first run that breaks something is saved as a replay that shows it
// again with `flipcrowd --headless --replay FILE`.
//
//   flipcrowd soak --runs N --seed S [--level L] [--max-seconds X] [--out DIR]
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace app {

// `flipcrowd soak ...`: returns the exit status (0 all runs clean, 1 a broken invariant, 2 bad flags).
int RunSoak(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace app
