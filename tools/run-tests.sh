#!/usr/bin/env bash
# Installs what is missing, builds Tolvane and runs every test: the optimised
# build first, then the Debian package's tests, then the whole suite again
# under AddressSanitizer and UndefinedBehaviorSanitizer (with the debug
# build's position checks), the search tests under ThreadSanitizer, the extra
# tests, and the Windows build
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

# The search tests under ThreadSanitizer, with 2 and with 4 search threads:
# any data race between the helpers and the main thread fails the run.
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_TSAN=ON
cmake --build build-tsan -j"$jobs" --target tolvane test_search
for threads in 2 4; do
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 exitcode=66" TOLVANE_TEST_QUICK=1 \
    TOLVANE_TEST_THREADS=$threads ./tests/test_search)
done
# Commands that reach the engine while its helpers search, through its pipes.
tools/tsan-dialogues.sh build-tsan/tolvane

if [ -x tools/extra-tests.sh ]; then
  tools/extra-tests.sh
fi

if [ -x tools/wine-tests.sh ]; then
  tools/wine-tests.sh
fi
