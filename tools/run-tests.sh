#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and runs every test: the optimised
# build first, then the Debian package's tests, then the whole suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer (with the debug
# build's position checks), the extra tests, and the Windows build
# cross-built and tested under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh --tests
jobs="$(nproc)"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs")

# The Debian package: built, checked with lintian, unpacked into a scratch root
# and started from elsewhere.
tools/test-package.sh

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DTOLVANE_SANITIZE=ON
cmake --build build-asan -j"$jobs"
# Deep perft and long games shrink in this slower build.
(cd build-asan && TOLVANE_TEST_QUICK=1 ctest --output-on-failure -j"$jobs")

if [ -x tools/extra-tests.sh ]; then
  tools/extra-tests.sh
fi

if [ -x tools/wine-tests.sh ]; then
  tools/wine-tests.sh
fi
