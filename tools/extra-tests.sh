#!/usr/bin/env bash
# Tests that need more than GoogleTest: a short game under valgrind, the match
# under a real xboard and the fuzzers, each for a short bounded time. Called by
# tools/run-tests.sh after the optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x tools/valgrind-game.sh ]; then
  tools/valgrind-game.sh build/tolvane
fi
if [ -x tools/xboard-match.sh ]; then
  tools/xboard-match.sh --ci
  # The UCI front end under a real UCI client: polyglot between xboard and Tolvane.
  tools/xboard-match.sh --ci-uci
  # A clock shorter than its increment, from the first move (about 30 s).
  tools/xboard-match.sh --ci-clock
fi
if [ -x tools/xboard-retract.sh ]; then
  # Retract Move at xboard's keyboard, then the game played out.
  tools/xboard-retract.sh
fi
if [ -x tools/fuzz.sh ]; then
  tools/fuzz.sh --ci
fi
# Speed figures, printed only (timings are never asserted): the benchmark with
# its node count, and start-up and perft against stockfish, a few seconds each.
(cd runtime && ../build/tolvane bench | tail -2)
if [ -x /usr/games/stockfish ]; then
  tools/bench-perft-vs.sh 3
fi
