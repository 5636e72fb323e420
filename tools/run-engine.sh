#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and starts it in runtime/, where it
# finds Tolvane.ini and its book files.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target tolvane >/dev/null
cd runtime
exec ../build/tolvane "$@"
