#!/usr/bin/env bash
# Tests that need more than GoogleTest: a short game under valgrind, the match
# under a real xboard, the page in a browser and the fuzzers, each for a short
# bounded time. Called by tools/run-tests.sh after the optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -x tools/valgrind-game.sh ]; then
  tools/valgrind-game.sh build/tolvane
fi
if [ -x tools/xboard-match.sh ]; then
  tools/xboard-match.sh --ci
  # The UCI front end under a real UCI client: polyglot between xboard and
  # Tolvane, which shows three lines and opens from a Polyglot book built here.
  tools/xboard-match.sh --ci-uci
  # A clock shorter than its increment, from the first move (about 30 s).
  tools/xboard-match.sh --ci-clock
  # Chess960 from a random start: one game in xboard's variant fischerandom,
  # one through polyglot with UCI_Chess960 (about 30 s each).
  tools/xboard-match.sh --ci-960
  tools/xboard-match.sh --ci-960-uci
fi
# The Syzygy reference positions the probing tests compare with, asked of
# Debian's fathom command again (a sample: each asks costs a process start).
if [ -x /usr/games/fathom ] && command -v python3 >/dev/null; then
  python3 tools/syzygy-reference.py --check tests/data/syzygy-fathom.txt --sample 100
fi
if [ -x tools/xboard-retract.sh ]; then
  # Retract Move at xboard's keyboard, then the game played out.
  tools/xboard-retract.sh
fi
# The measurement tools: the Elo fit on synthetic games, and a match that is
# resumed (one game, then the same command for two, which must give the
# second game to the other engine as White) and then fitted; one side plays
# with time odds.
if [ -x tools/match.sh ] && command -v python3 >/dev/null; then
  python3 tools/test_elo_fit.py
  smoke=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-match-smoke-XXXXXX")
  for games in 1 2; do
    tools/match.sh --pgn "$smoke/games.pgn" --games "$games" --tc 5 --inc 0.1 --max-moves 40 \
      --engine tolvane --engine tolvane-uci name="Tolvane UCI" odds=2
  done
  [ "$(grep -c '^\[White "Tolvane"\]' "$smoke/games.pgn")" = 1 ] &&
    [ "$(grep -c '^\[White "Tolvane UCI"\]' "$smoke/games.pgn")" = 1 ] ||
    { echo "match.sh: the resumed match did not alternate colours" >&2; exit 1; }
  python3 tools/elo-fit.py --prior 1 --anchor "Tolvane=0" "$smoke/games.pgn"
  rm -rf "$smoke"
  # The strength levels' calibration: two fast games between the lowest and
  # the full level, then the fitted table (well under a minute).
  tools/calibrate.sh --smoke
fi
if [ -x tools/web-tests.sh ]; then
  # The WebAssembly build and its page in headless Chromium (a few minutes,
  # most of them the build).
  tools/web-tests.sh
fi
if [ -x tools/fuzz.sh ]; then
  tools/fuzz.sh --ci
fi
# The top-level Makefile as distributed testers call it (make EXE=... CXX=...),
# here into the tree built above, so nothing is compiled again: the engine
# lands under the name asked for, and its bench ends with the two lines the
# testers read.
if [ -f Makefile ] && command -v make >/dev/null; then
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-make-XXXXXX")
  # The tree's own compiler (a FILEPATH, or a STRING once named on a command line).
  cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' build/CMakeCache.txt)
  make --no-print-directory EXE="$scratch/tolvane-make" CXX="$cxx" BUILD_DIR=build TESTS=ON >/dev/null
  (cd runtime && "$scratch/tolvane-make" bench 2 | tail -2) >"$scratch/bench.txt"
  grep -qx 'Total nodes: [0-9][0-9]*' <(sed -n 1p "$scratch/bench.txt") &&
    grep -qx 'Nodes/second: [0-9][0-9]*' <(sed -n 2p "$scratch/bench.txt") ||
    { echo "make EXE=: no engine whose bench ends as testers read it" >&2; cat "$scratch/bench.txt" >&2; exit 1; }
  rm -rf "$scratch"
fi
# Speed figures, printed only (timings are never asserted): the benchmark with
# its node count, and start-up and perft against stockfish, a few seconds each.
(cd runtime && ../build/tolvane bench | tail -2)
if [ -x /usr/games/stockfish ]; then
  tools/bench-perft-vs.sh 3
fi
