#!/usr/bin/env bash
# Remakes the engine's book files in runtime/ from the sources in tools/books/:
# random1.bin and random2.bin (fixed seed), mainbook.bin (openings.txt with the
# rows of avoid.txt made unplayable) and tourbook.bin (tourbook.txt).
# The output is the same byte for byte on every run; the book tests check it.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target bookbuild -j2 >/dev/null
"$build"/tools/bookbuild all tools/books runtime
