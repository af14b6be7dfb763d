#pragma once

#include "app/options.h"

namespace app {

// Plays the scene with no window on the virtual clock, feeding the --input script, until --seconds of
// unscaled time have passed or the script says quit. Returns the process exit status.
int RunHeadless(const Options& options);

// The plain-words account of a run, built from its trace lines.
std::string Narrate(const std::vector<std::string>& traceLines);

}  // namespace app
