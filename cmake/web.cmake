# The web build's stand-ins for the Debian packages the native build finds (included by CMakeLists.txt
# under Emscripten). The libraries are header-only here: nlohmann-json, fmt (in its header-only mode),
# CLI11 and glm come from Debian's own headers, stb's implementations are compiled once for the web
# (Debian ships them as a native library), and GL ES 3.0 / EGL are Emscripten's, over WebGL2.
#
# Pointing em++ at /usr/include itself would put glibc's headers in front of the web sysroot's, so only
# the library folders are linked into a folder of the build tree.

set(FLIPCROWD_WEB_INCLUDE "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${FLIPCROWD_WEB_INCLUDE}")
foreach(lib nlohmann fmt CLI glm stb)
  if(NOT EXISTS "/usr/include/${lib}")
    message(FATAL_ERROR "The web build takes /usr/include/${lib} from Debian's packages; install the native "
                        "build's packages first (scripts/deps.sh lists them)")
  endif()
  if(NOT EXISTS "${FLIPCROWD_WEB_INCLUDE}/${lib}")
    file(CREATE_LINK "/usr/include/${lib}" "${FLIPCROWD_WEB_INCLUDE}/${lib}" SYMBOLIC)
  endif()
endforeach()

function(flipcrowd_web_interface name)
  add_library(${name} INTERFACE IMPORTED)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${FLIPCROWD_WEB_INCLUDE}" ${ARGN})
endfunction()

flipcrowd_web_interface(nlohmann_json::nlohmann_json)
flipcrowd_web_interface(fmt::fmt INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY)
flipcrowd_web_interface(CLI11::CLI11)
flipcrowd_web_interface(glm::glm)
add_library(Threads::Threads INTERFACE IMPORTED)  # the web build runs on the page's one thread
add_library(PkgConfig::GLES INTERFACE IMPORTED)
add_library(PkgConfig::EGL INTERFACE IMPORTED)

add_library(flipcrowd_web_stb STATIC platform/backend/web/stb/stb_implementation.cpp)
target_include_directories(flipcrowd_web_stb SYSTEM PUBLIC "${FLIPCROWD_WEB_INCLUDE}")
flipcrowd_web_interface(PkgConfig::STB INTERFACE_LINK_LIBRARIES flipcrowd_web_stb)

# Scene and settings errors travel as exceptions inside the loaders, so they must be caught on the web too.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The physics sweep combines its bool tests with & on purpose (no branches in the hot loop); clang 14
# warns about that where g++ does not.
add_compile_options(-Wno-bitwise-instead-of-logical)

# Content is packed into flipcrowd.data and appears at /content in the page's file system.
set(FLIPCROWD_CONTENT_DIR "/content")
