#!/usr/bin/env bash
# Builds the game for the browser: build/web/ with index.html, flipcrowd.js and .wasm, the content
# packed into flipcrowd.data, and the manifest and service worker that let it install and play offline.
# Debian's emscripten, offline; no threads. Only what changed is rebuilt (Ninja), so a second run with
# nothing changed takes a few seconds. Prints the sizes at the end.
#
# Usage: scripts/web-build.sh [--measure] [-j N]
#   (./play --web builds and serves build/web/; ./test builds it before testing)
#   --measure builds the measuring page instead, build/web-measure/: the same game with the aids that
#   tests/web/measure.mjs calls (app/web_measure.cpp). It is never served to players.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source scripts/deps.sh

jobs="$(build_jobs)"
target=flipcrowd_page
site="build/web"
while (($#)); do
    case "$1" in
        --measure) target=flipcrowd_measure_page site="build/web-measure"; shift ;;
        -j)
            [[ "${2:-}" =~ ^[0-9]+$ ]] || { printf 'error: -j takes a number of jobs\n' >&2; exit 2; }
            jobs="$2"; shift 2 ;;
        *) printf 'error: unknown argument "%s" (usage: scripts/web-build.sh [--measure] [-j N])\n' "$1" >&2; exit 2 ;;
    esac
done

deps_ensure "${FLIPCROWD_PACKAGES[@]}" "${FLIPCROWD_WEB_PACKAGES[@]}" || exit 1

# emcc's JavaScript optimiser (used from -O1 up) needs acorn, which Debian keeps in its own node folder.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

ensure_configured web build/web-build  # build/web/ itself is the site
say "Building the web version ($target, web preset, $jobs jobs)"
cmake --build --preset web --parallel "$jobs" --target "$target"

for f in index.html flipcrowd.js flipcrowd.wasm flipcrowd.data flipcrowd-data.js manifest.webmanifest sw.js; do
    [[ -f "$site/$f" ]] || { printf 'error: the web build did not make %s\n' "$site/$f" >&2; exit 1; }
done
size() { stat -c %s "$1"; }
gz() { gzip -9c "$1" | wc -c; }
say "Web build in $site/:"
for f in flipcrowd.wasm flipcrowd.data flipcrowd.js; do
    printf '    %-16s %9d bytes (%d gzipped)\n' "$f" "$(size "$site/$f")" "$(gz "$site/$f")"
done
