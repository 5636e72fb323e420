#!/usr/bin/env bash
# Tests that need more than GoogleTest: the match under a real xboard and the
# fuzzers, each for a short bounded time. Called by tools/run-tests.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x tools/xboard-match.sh ]; then
  tools/xboard-match.sh --ci
fi
if [ -x tools/fuzz.sh ]; then
  tools/fuzz.sh --ci
fi
