# shellcheck shell=bash
# Shared by ./play and ./test (sourced, not run): the Debian packages the build needs, the check that
# installs what is missing, and the configure step both scripts go through.

# The one list of build dependencies. Keep it in sync with the find_package calls in CMakeLists.txt.
# shellcheck disable=SC2034  # used by the scripts that source this file
FLIPCROWD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    nlohmann-json3-dev libfmt-dev libcli11-dev libglm-dev libstb-dev
    libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri
    libgtest-dev libgmock-dev libbenchmark-dev
)

# The web build and its tests: Debian's emscripten (offline, with its own clang and node), and Chromium for
# the browser test. npm comes with Debian's npm package, or with a nodejs that already provides it.
# shellcheck disable=SC2034
FLIPCROWD_WEB_PACKAGES=(emscripten chromium)
command -v npm >/dev/null 2>&1 || FLIPCROWD_WEB_PACKAGES+=(npm)

# The fuzz targets (the `fuzz` preset, scripts/fuzz.sh): Debian's clang with its libFuzzer and sanitizer
# runtimes. ./test installs them too, so CI's bounded fuzz run finds them.
# shellcheck disable=SC2034
FLIPCROWD_FUZZ_PACKAGES=(clang libclang-rt-dev)

say() { printf '==> %s\n' "$*"; }

# Prints, one a line, the packages among "$@" that are not fully installed. One dpkg-query call, so the
# common case (everything present) costs a few milliseconds and no network.
deps_missing() {
    local -A installed=()
    local name status pkg
    # Unknown names make dpkg-query complain and exit non-zero; they simply count as missing.
    while IFS=$'\t' read -r name status; do
        [[ "$status" == "install ok installed" ]] && installed["$name"]=1
    done < <(dpkg-query -W -f='${Package}\t${Status}\n' "$@" 2>/dev/null || true)
    for pkg in "$@"; do
        [[ -n "${installed[$pkg]:-}" ]] || printf '%s\n' "$pkg"
    done
}

# Makes sure every package in "$@" is installed. As root it installs the missing ones; otherwise it prints
# the command to run and fails. Returns non-zero on any failure; callers use `deps_ensure ... || exit 1`.
deps_ensure() {
    if ! command -v dpkg-query >/dev/null 2>&1; then
        printf 'error: dpkg-query not found; this set-up expects Debian 12. Install these yourself:\n  %s\n' \
            "$*" >&2
        return 1
    fi
    local -a missing=()
    mapfile -t missing < <(deps_missing "$@")
    if ((${#missing[@]} == 0)); then
        say "Build packages: all $# present"
        return 0
    fi
    say "Missing Debian packages: ${missing[*]}"
    if [[ "$(id -u)" -ne 0 ]]; then
        printf 'Install them with this command, then run again:\n  sudo apt-get install -y --no-install-recommends %s\n' \
            "${missing[*]}" >&2
        return 1
    fi
    say "Installing them with apt-get (running as root)"
    DEBIAN_FRONTEND=noninteractive apt-get update </dev/null || return 1
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" </dev/null ||
        return 1
    mapfile -t missing < <(deps_missing "$@")
    if ((${#missing[@]} > 0)); then
        printf 'error: still not installed after apt-get: %s\n' "${missing[*]}" >&2
        return 1
    fi
}

# Number of parallel jobs: every core, unless FLIPCROWD_JOBS says otherwise (a shared machine).
build_jobs() {
    if [[ -n "${FLIPCROWD_JOBS:-}" ]]; then
        echo "$FLIPCROWD_JOBS"
        return
    fi
    nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2
}

# Configures the build folder of preset $1 (build/$1, or $2 where the preset puts it elsewhere) unless it
# is already set up. Once configured, Ninja re-runs CMake by itself when a CMakeLists.txt or a globbed
# folder changes; a CMakePresets.json newer than our stamp (CMake leaves an unchanged cache file alone, so
# its date says nothing) configures again.
ensure_configured() {
    local preset="$1" dir="${2:-build/$1}"
    local stamp="$dir/.configured"
    if [[ -f "$dir/build.ninja" && -f "$stamp" && ! "CMakePresets.json" -nt "$stamp" ]]; then
        return 0
    fi
    say "Configuring ($preset preset) in $dir"
    cmake --preset "$preset"
    touch "$stamp"
}

# The browser test's npm packages (package.json, package-lock.json) in the project's own node_modules/,
# installed exactly as locked; only when the lock changed since the last install. playwright-core brings
# no browser of its own: the tests drive Debian's chromium.
deps_node() {
    local stamp="node_modules/.package-lock.json"
    if [[ -f "$stamp" && ! "package-lock.json" -nt "$stamp" ]]; then
        say "npm packages: up to date"
        return 0
    fi
    say "Installing the npm packages of package-lock.json into node_modules/"
    npm ci --no-audit --no-fund --loglevel=error </dev/null || return 1
}
