#!/usr/bin/env bash
# Checks that the engine and the game still compile for the web: every platform/ and game/ source, and
# every header on its own, through Debian's em++ (clang 14, libc++ 13, no threads) with warnings as errors.
# Nothing is linked; quicker than scripts/web-build.sh at showing what the web toolchain's older library
# lacks, header by header.
#
# Usage: scripts/web-syntax-check.sh [-j N]      (EMXX=/path/to/em++ picks another compiler driver)
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.." || exit 1
root="$(pwd)"

jobs="$(nproc 2>/dev/null || echo 2)"
if [[ "${1:-}" == "-j" && -n "${2:-}" ]]; then jobs="$2"; fi

emxx="${EMXX:-em++}"
if ! command -v "$emxx" >/dev/null 2>&1; then
    cat >&2 <<'EOF'
em++ not found. On Debian install the packaged toolchain (it works offline):
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends emscripten
EOF
    exit 1
fi

# The libraries are header-only for this check. Pointing em++ at /usr/include itself would pull in glibc's
# headers over the web sysroot's, so only the three library folders are linked into a scratch folder.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/libs" "$work/nosdl/SDL2"
missing=()
for lib in nlohmann:nlohmann-json3-dev fmt:libfmt-dev glm:libglm-dev stb:libstb-dev; do
    dir="/usr/include/${lib%%:*}"
    if [[ -d "$dir" ]]; then ln -s "$dir" "$work/libs/"; else missing+=("${lib#*:}"); fi
done
if ((${#missing[@]})); then
    printf 'missing headers; install: apt-get install -y --no-install-recommends %s\n' "${missing[*]}" >&2
    exit 1
fi

# The web build has no SDL2 (its port needs a download), and em++ would quietly find its own SDL 1 headers.
# These stand-ins turn any unguarded SDL include in engine or game code into a clear error.
for h in "$work/nosdl/SDL.h" "$work/nosdl/SDL2/SDL.h"; do
    echo '#error "SDL is not part of the web build: keep SDL code in platform/backend/sdl/"' >"$h"
done

# The web build runs single-threaded; make sure the thread-free paths are the ones compiled.
cat >"$work/no_threads.cpp" <<'EOF'
#include "platform/core/task.h"
static_assert(!platform::kHasThreads, "the web build must take the thread-free paths");
EOF

# As the web build (cmake/web.cmake): exceptions on, and the physics sweep's deliberate bool & allowed.
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Werror -fexceptions -Wno-bitwise-instead-of-logical -DFMT_HEADER_ONLY
       -DFLIPCROWD_WEB -DFLIPCROWD_NO_THREADS -I"$root" -I"$work/nosdl" -isystem "$work/libs")

# The desktop backend is SDL's by definition, and the headless EGL context is replaced on the web by
# platform/backend/web/headless_gl.cpp; everything else must build for the web.
mapfile -t sources < <(find platform game -name '*.cpp' -not -path 'platform/backend/sdl/*' \
    -not -path 'platform/backend/headless/egl_context.cpp' | sort)
mapfile -t headers < <(find platform game -name '*.h' -not -path 'platform/backend/sdl/*' | sort)
for h in "${headers[@]}"; do
    printf '#include "%s"\n' "$h" >"$work/$(echo "$h" | tr / _).cpp"
done

# One line per unit: "<label>\t<file to compile>".
{
    for s in "${sources[@]}"; do printf '%s\t%s\n' "$s" "$root/$s"; done
    for h in "${headers[@]}"; do printf '%s (alone)\t%s\n' "$h" "$work/$(echo "$h" | tr / _).cpp"; done
    printf '%s\t%s\n' "platform/task.h (no threads)" "$work/no_threads.cpp"
} >"$work/units"
printf '%s\n' "${flags[@]}" >"$work/flags"  # arrays cannot be exported to the workers

# Each worker writes its own result file, so parallel output never interleaves and prints in list order.
mkdir -p "$work/results"
# shellcheck disable=SC2016  # expanded by the worker shell
awk -F '\t' '{ printf "%05d\n%s\n%s\n", NR, $1, $2 }' "$work/units" |
    xargs -d '\n' -n 3 -P "$jobs" bash -c '
        mapfile -t flags <"$0/flags"
        out="$0/results/$2"
        if "$1" "${flags[@]}" "$4" >"$out.log" 2>&1; then
            printf "ok     %s\n" "$3" >"$out"
        else
            { printf "FAILED %s\n" "$3"; grep -v "^em++: error: '"'"'" "$out.log" | head -40 | sed "s/^/    /"; } >"$out"
        fi' "$work" "$emxx"
cat "$work"/results/?????
passed="$(cat "$work"/results/????? | grep -c '^ok ')"
failed="$(cat "$work"/results/????? | grep -c '^FAILED ')"
version="$("$emxx" --version 2>/dev/null | head -1 | grep -o '[0-9][0-9.]*' | tail -1)"
echo "em++ ${version:-?}, ${#sources[@]} sources, ${#headers[@]} headers alone, no threads"
echo "web syntax check: ${passed} passed, ${failed} failed"
((failed == 0))
