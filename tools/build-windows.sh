#!/usr/bin/env bash
# Cross-builds Tolvane for 64-bit Windows with Debian's MinGW-w64 into
# build-win/ (tolvane.exe, and the test programs unless --engine-only).
# The Gaviota and Syzygy probing libraries are built from Debian's source
# packages, which tools/debian-source.sh fetches once into build-deps/.
#
#   tools/build-windows.sh [--engine-only]
set -euo pipefail
cd "$(dirname "$0")/.."
tests=ON target=()
if [ "${1:-}" = "--engine-only" ]; then
  tests=OFF target=(--target tolvane)
fi
gaviota=$(tools/debian-source.sh gaviotatb)
fathom=$(tools/debian-source.sh fathom)
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DGAVIOTA_SOURCE_DIR="$gaviota" -DFATHOM_SOURCE_DIR="$fathom" -DTOLVANE_TESTS="$tests" >/dev/null
cmake --build build-win -j"$(nproc)" "${target[@]}"
