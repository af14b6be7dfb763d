/*
 * Turns two stage sources into one linked GL program, or into 0 and a one-line reason.
 * BuildProgram has Compile make the vertex stage, then the fragment stage, and links only when
 * both gave a shader; a failing path deletes what was made before it returns. InfoLog needs the
 * failed object to exist still, so it is read ahead of the delete. The error string is written on
 * failure only, so a successful build leaves the caller's text as it was.
 */
#include "platform/render/gl_program.h"

#include <fmt/format.h>

#include "platform/render/gl.h"

namespace platform {

namespace {

// The driver's log without the newlines and NULs it ends with, so it reads inside one line of ours.
std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // One byte at least, so a length of 0 still gives GL a real buffer to end with a NUL.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    GLsizei written = 0;
    if (program)
        glGetProgramInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
    else
        glGetShaderInfoLog(object, static_cast<GLsizei>(log.size()), &written, log.data());
    log.resize(static_cast<size_t>(written > 0 ? written : 0));
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r' || log.back() == ' ' || log.back() == '\0'))
        log.pop_back();
    return log.empty() ? "the driver gave no reason" : log;
}

GLuint Compile(std::string_view program, GLenum kind, const ShaderStage& stage, std::string& error) {
    const char* const stageName = kind == GL_VERTEX_SHADER ? "vertex" : "fragment";
    // Sent with no lengths, so GL reads each string up to its NUL; a null body or defines becomes
    // "" for that reason. The version line has to stay first, since GLSL allows only blanks and
    // comments ahead of it.
    const char* sources[] = {"#version 300 es\n", stage.defines ? stage.defines : "", stage.body ? stage.body : ""};
    const GLuint shader = glCreateShader(kind);
    if (!shader) {
        error = fmt::format("GL made no {} shader for the \"{}\" program", stageName, program);
        return 0;
    }
    glShaderSource(shader, 3, sources, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = fmt::format("the \"{}\" program's {} shader did not compile: {}", program, stageName,
                            InfoLog(shader, false));
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

unsigned BuildProgram(std::string_view name, const ShaderStage& vertex, const ShaderStage& fragment,
                      std::string& error) {
    const GLuint vs = Compile(name, GL_VERTEX_SHADER, vertex, error);
    if (!vs) return 0;
    const GLuint fs = Compile(name, GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    if (program) {
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
    }
    // Attached shaders live on with the program; ours are let go now either way.
    glDeleteShader(vs);
    glDeleteShader(fs);
    if (!program) {
        error = fmt::format("GL made no \"{}\" program", name);
        return 0;
    }
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = fmt::format("the \"{}\" program did not link: {}", name, InfoLog(program, true));
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace platform
