#!/usr/bin/env bash
# Builds Tolvane for the browser with Debian's Emscripten into dist/web/: the
# engine (tolvane.js + tolvane.wasm, run in a Web Worker) and the page built
# from web/ with its pinned npm packages. build-web/ keeps the objects, and
# build-web/tolvane_node.js is the same engine in one file for Node (bench).
#
#   tools/build-web.sh [--engine-only]
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's Emscripten finds its own JavaScript modules only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
command -v emcmake >/dev/null || { echo "emcmake not found: install it with tools/install-deps.sh --web" >&2; exit 1; }
# emcmake names the cmake command it runs on standard error; only errors are kept.
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DTOLVANE_TESTS=OFF 2>&1 >/dev/null | { grep -v '^configure: ' >&2 || true; }
cmake --build build-web -j"$(nproc)" --target tolvane tolvane_node
mkdir -p dist/web
cp build-web/tolvane.js build-web/tolvane.wasm dist/web/
[ "${1:-}" = "--engine-only" ] && exit 0
(cd web && { [ -d node_modules ] || npm ci --no-audit --no-fund; } && node build.mjs ../dist/web)
