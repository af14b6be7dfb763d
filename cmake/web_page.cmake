# The web build's outputs, all in FLIPCROWD_WEB_OUTPUT (build/web/ through the `web` preset):
#   index.html        the page (platform/backend/web/page/), with its loading bar and messages
#   flipcrowd.js/.wasm the game, started by the page (and by tests/web/ under node)
#   flipcrowd.data    content/ packed, appearing at /content in the page's file system
#   flipcrowd-data.js its loader
# The content is packed apart from the link, so a changed scene file repacks in a second and relinks nothing.

if(NOT FLIPCROWD_WEB_OUTPUT)
  set(FLIPCROWD_WEB_OUTPUT "${CMAKE_BINARY_DIR}/site")
endif()
file(MAKE_DIRECTORY "${FLIPCROWD_WEB_OUTPUT}")

add_executable(flipcrowd app/web_main.cpp)
target_link_libraries(flipcrowd PRIVATE flipcrowd_app)
set_target_properties(flipcrowd PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${FLIPCROWD_WEB_OUTPUT}")
target_link_options(
  flipcrowd PRIVATE
  # WebGL2 is OpenGL ES 3.0: the renderer's calls, nothing emulated.
  -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  # The page, and node for the trace test (the same wasm both ways).
  -sENVIRONMENT=web,node
  # Stored settings live in IndexedDB; the content package is loaded by its own script.
  -lidbfs.js -sFORCE_FILESYSTEM=1 "-sEXPORTED_RUNTIME_METHODS=['FS']"
  # main, and app/web.cpp's measuring aid for the console (the backend's own exports keep themselves).
  "-sEXPORTED_FUNCTIONS=['_main','_flipcrowd_grow_crowd']"
  # The browser side of platform/backend/web.
  --js-library "${CMAKE_CURRENT_SOURCE_DIR}/platform/backend/web/web_library.js")
set_property(TARGET flipcrowd APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/platform/backend/web/web_library.js")

# The content package. The file list is globbed at configure time and again whenever content/ changes.
file(GLOB_RECURSE FLIPCROWD_CONTENT_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/content/*")
# Debian's python3, the one emscripten itself runs on.
find_program(FLIPCROWD_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(FLIPCROWD_PYTHON NAMES python3 REQUIRED)
set(FLIPCROWD_FILE_PACKAGER "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py")
add_custom_command(
  OUTPUT "${FLIPCROWD_WEB_OUTPUT}/flipcrowd.data" "${FLIPCROWD_WEB_OUTPUT}/flipcrowd-data.js"
  COMMAND "${FLIPCROWD_PYTHON}" "${FLIPCROWD_FILE_PACKAGER}" "${FLIPCROWD_WEB_OUTPUT}/flipcrowd.data"
          --preload "${CMAKE_CURRENT_SOURCE_DIR}/content@/content"
          --js-output=${FLIPCROWD_WEB_OUTPUT}/flipcrowd-data.js
  DEPENDS ${FLIPCROWD_CONTENT_FILES}
  COMMENT "Packing content/ for the web"
  VERBATIM)

set(FLIPCROWD_PAGE_FILES index.html page.js page.css)
set(FLIPCROWD_PAGE_OUTPUTS "")
foreach(file ${FLIPCROWD_PAGE_FILES})
  add_custom_command(
    OUTPUT "${FLIPCROWD_WEB_OUTPUT}/${file}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_SOURCE_DIR}/platform/backend/web/page/${file}"
            "${FLIPCROWD_WEB_OUTPUT}/${file}"
    DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/platform/backend/web/page/${file}"
    VERBATIM)
  list(APPEND FLIPCROWD_PAGE_OUTPUTS "${FLIPCROWD_WEB_OUTPUT}/${file}")
endforeach()
add_custom_target(flipcrowd_site ALL DEPENDS "${FLIPCROWD_WEB_OUTPUT}/flipcrowd.data" ${FLIPCROWD_PAGE_OUTPUTS})
