# The web build's outputs, all in FLIPCROWD_WEB_OUTPUT (build/web/ through the `web` preset):
#   index.html        the page (platform/backend/web/page/), with its loading bar and messages, page.js and
#                     page.css, the web app manifest and its icons (drawn by scripts/make-icons.py)
#   flipcrowd.js/.wasm the game, started by the page (and by tests/web/ under node)
#   flipcrowd.data    content/ packed, appearing at /content in the page's file system
#   flipcrowd-data.js its loader
#   sw.js             the service worker that keeps all of these for offline play, versioned by their hash
#                     (scripts/web-offline.py writes it once everything else is built)
# The content is packed apart from the link, so a changed scene file repacks in a second and relinks nothing.
# Each site's `<target>_page` target builds all of it.
#
# The measuring build (target flipcrowd_measure, outside `all`: scripts/web-build.sh --measure) is the same
# page in FLIPCROWD_WEB_MEASURE_OUTPUT (build/web-measure/) with app/web_measure.cpp's aids exported for
# tests/web/measure.mjs. It shares every object file with the page; only the link and the copies are its own.

if(NOT FLIPCROWD_WEB_OUTPUT)
  set(FLIPCROWD_WEB_OUTPUT "${CMAKE_BINARY_DIR}/site")
endif()
if(NOT FLIPCROWD_WEB_MEASURE_OUTPUT)
  set(FLIPCROWD_WEB_MEASURE_OUTPUT "${FLIPCROWD_WEB_OUTPUT}-measure")
endif()

# The content package. The file list is globbed at configure time and again whenever content/ changes.
file(GLOB_RECURSE FLIPCROWD_CONTENT_FILES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/content/*")
# Debian's python3, the one emscripten itself runs on.
find_program(FLIPCROWD_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(FLIPCROWD_PYTHON NAMES python3 REQUIRED)
set(FLIPCROWD_FILE_PACKAGER "${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py")
set(FLIPCROWD_PAGE_FILES index.html page.js page.css manifest.webmanifest icon-192.png icon-512.png)

# One site: the game linked as `target` into `out` with the extra sources and exported functions, and
# beside it the content package and the page. The site's own target (`target`_site) makes the rest.
function(flipcrowd_web_site target out exports)
  cmake_parse_arguments(S "EXCLUDE_FROM_ALL" "" "SOURCES" ${ARGN})
  file(MAKE_DIRECTORY "${out}")
  set(exclude "")
  if(S_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_executable(${target} ${exclude} app/web_main.cpp ${S_SOURCES})
  target_link_libraries(${target} PRIVATE flipcrowd_app)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME flipcrowd SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${out}")
  target_link_options(
    ${target} PRIVATE
    # WebGL2 is OpenGL ES 3.0: the renderer's calls, nothing emulated.
    -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    # The page, and node for the trace test (the same wasm both ways).
    -sENVIRONMENT=web,node
    # Stored settings live in IndexedDB; the content package is loaded by its own script.
    -lidbfs.js -sFORCE_FILESYSTEM=1 "-sEXPORTED_RUNTIME_METHODS=['FS']"
    # The backend's own exports keep themselves; these are the entry and, in the measuring build, its aids.
    "-sEXPORTED_FUNCTIONS=[${exports}]"
    # The browser side of platform/backend/web.
    --js-library "${CMAKE_CURRENT_SOURCE_DIR}/platform/backend/web/web_library.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/platform/backend/web/web_library.js")

  add_custom_command(
    OUTPUT "${out}/flipcrowd.data" "${out}/flipcrowd-data.js"
    COMMAND "${FLIPCROWD_PYTHON}" "${FLIPCROWD_FILE_PACKAGER}" "${out}/flipcrowd.data"
            --preload "${CMAKE_CURRENT_SOURCE_DIR}/content@/content" --js-output=${out}/flipcrowd-data.js
    DEPENDS ${FLIPCROWD_CONTENT_FILES}
    COMMENT "Packing content/ for the web (${out})"
    VERBATIM)
  set(outputs "${out}/flipcrowd.data")
  foreach(file ${FLIPCROWD_PAGE_FILES})
    add_custom_command(
      OUTPUT "${out}/${file}"
      COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_SOURCE_DIR}/platform/backend/web/page/${file}" "${out}/${file}"
      DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/platform/backend/web/page/${file}"
      VERBATIM)
    list(APPEND outputs "${out}/${file}")
  endforeach()
  add_custom_target(${target}_site DEPENDS ${outputs})
  add_dependencies(${target} ${target}_site)

  set(worker "${CMAKE_CURRENT_SOURCE_DIR}/platform/backend/web/page/sw.js")
  set(offline "${CMAKE_CURRENT_SOURCE_DIR}/scripts/web-offline.py")
  add_custom_command(
    OUTPUT "${out}/sw.js"
    COMMAND "${FLIPCROWD_PYTHON}" "${offline}" "${out}" --template "${worker}"
    DEPENDS ${target} ${outputs} "${worker}" "${offline}"
    COMMENT "Writing the service worker (${out})"
    VERBATIM)
  set(all ALL)
  if(S_EXCLUDE_FROM_ALL)
    set(all "")
  endif()
  add_custom_target(${target}_page ${all} DEPENDS "${out}/sw.js")
endfunction()

flipcrowd_web_site(flipcrowd "${FLIPCROWD_WEB_OUTPUT}" "'_main'")
flipcrowd_web_site(flipcrowd_measure "${FLIPCROWD_WEB_MEASURE_OUTPUT}" "'_main','_flipcrowd_grow_crowd','_flipcrowd_heap_peak','_flipcrowd_world_scale'"
                   EXCLUDE_FROM_ALL SOURCES app/web_measure.cpp)
