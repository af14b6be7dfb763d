// Shader programs: every shader in render/ is compiled and linked here, so the world and the interface
// build theirs the same way and a broken one is reported the same way whoever draws with it.
//
// Contract:
// - BuildProgram(name, vertex, fragment, error) compiles each stage as "#version 300 es", then its
//   defines, then its body, and links the two. It returns the program, or 0 with `error` naming the
//   program (`name`, e.g. "sky" or "mesh (posed, lit)") and the stage that did not compile, or saying
//   the program did not link, followed by the driver's log; nothing it made is left behind on failure.
// - Needs a current GL ES 3.0 context. The program is the caller's to glDeleteProgram while that
//   context is current.
#pragma once

#include <string>
#include <string_view>

namespace platform {

struct ShaderStage {
    const char* body;
    const char* defines = "";  // "#define NAME 1\n" lines picking a variant
};

unsigned BuildProgram(std::string_view name, const ShaderStage& vertex, const ShaderStage& fragment,
                      std::string& error);

}  // namespace platform
