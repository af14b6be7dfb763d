// Shader programs built by the one helper every renderer uses (skipped where no GL context can be
// made): a program that builds is usable, the variant's defines reach the shader, and a broken one says
// which program and which stage, with the driver's reason.
#include "platform/render/gl_program.h"

#include <gtest/gtest.h>

#include "platform/render/gl.h"
#include "render_support.h"

namespace platform {
namespace {

const char* const kVertex = R"(
out vec2 vUv;
void main() {
    vUv = vec2(0.0);
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
}
)";

const char* const kFragment = R"(
precision highp float;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = vec4(vUv, 0.0, 1.0); }
)";

// Compiles only in the variant that defines WANTED.
const char* const kFragmentNeedingADefine = R"(
precision highp float;
in vec2 vUv;
out vec4 fragColor;
void main() {
#ifdef WANTED
    fragColor = vec4(vUv, 0.0, 1.0);
#else
    fragColor = notDeclaredAnywhere;
#endif
}
)";

// Reads a varying of a type the vertex shader does not write: each stage compiles, the pair cannot link.
const char* const kFragmentOfAnotherType = R"(
precision highp float;
in vec3 vUv;
out vec4 fragColor;
void main() { fragColor = vec4(vUv, 1.0); }
)";

TEST(GlProgram, BuildsWorkingProgramsAndABrokenOneNamesItselfAndItsStage) {
    REQUIRE_GL_CONTEXT();
    struct Case {
        const char* name;
        ShaderStage vertex, fragment;
        const char* wantInError;  // null: the program builds
    };
    const Case cases[] = {
        {"plain", {kVertex}, {kFragment}, nullptr},
        {"mesh (posed, lit)", {kVertex}, {kFragmentNeedingADefine, "#define WANTED 1\n"}, nullptr},
        {"mesh (lit)",
         {kVertex},
         {kFragmentNeedingADefine},
         "the \"mesh (lit)\" program's fragment shader did not compile: "},
        {"sky",
         {"void main() { gl_Position = nothingHere; }"},
         {kFragment},
         "the \"sky\" program's vertex shader did not compile: "},
        {"interface (pie)", {kVertex}, {kFragmentOfAnotherType}, "the \"interface (pie)\" program did not link: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (glGetError() != GL_NO_ERROR) {
        }
        std::string error;
        const unsigned program = BuildProgram(c.name, c.vertex, c.fragment, error);
        if (!c.wantInError) {
            ASSERT_NE(program, 0u) << error;
            EXPECT_TRUE(error.empty()) << error;
            EXPECT_TRUE(glIsProgram(program));
            glUseProgram(program);
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            glUseProgram(0);
            glDeleteProgram(program);
            continue;
        }
        EXPECT_EQ(program, 0u);
        ASSERT_EQ(error.rfind(c.wantInError, 0), 0u) << error;
        EXPECT_GT(error.size(), std::string(c.wantInError).size()) << "and the driver's reason";
    }
}

}  // namespace
}  // namespace platform
