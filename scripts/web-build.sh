#!/usr/bin/env bash
# Builds the game for the browser: build/web/ with index.html, flipcrowd.js and .wasm, and the content
# packed into flipcrowd.data. Debian's emscripten, offline; no threads. Only what changed is rebuilt
# (Ninja), so a second run with nothing changed takes a few seconds. Prints the sizes at the end.
#
# Usage: scripts/web-build.sh [-j N]   (./play --web builds and serves it; ./test builds it before testing)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/deps.sh

jobs="$(build_jobs)"
if [[ "${1:-}" == "-j" && -n "${2:-}" ]]; then jobs="$2"; fi

deps_ensure "${FLIPCROWD_PACKAGES[@]}" "${FLIPCROWD_WEB_PACKAGES[@]}" || exit 1

# emcc's JavaScript optimiser (used from -O1 up) needs acorn, which Debian keeps in its own node folder.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

ensure_configured web build/web-build  # build/web/ itself is the site
say "Building the web version (web preset, $jobs jobs)"
cmake --build --preset web --parallel "$jobs"

site="build/web"
for f in index.html flipcrowd.js flipcrowd.wasm flipcrowd.data flipcrowd-data.js; do
    [[ -f "$site/$f" ]] || { printf 'error: the web build did not make %s\n' "$site/$f" >&2; exit 1; }
done
size() { stat -c %s "$1"; }
gz() { gzip -9c "$1" | wc -c; }
say "Web build in $site/:"
for f in flipcrowd.wasm flipcrowd.data flipcrowd.js; do
    printf '    %-16s %9d bytes (%d gzipped)\n' "$f" "$(size "$site/$f")" "$(gz "$site/$f")"
done
